#include "data/scrap_repository.h"

#include "data/lookup_repository.h"
#include "data/report_repository.h"
#include "data/row_read.h"
#include "data/sql_params.h"
#include "data/transaction_helpers.h"
#include "core/calendar.h"
#include "core/errors.h"

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// "06:00:00" for minute 360.
QString shiftClock(int minute)
{
    return two(minute / 60) + u':' + two(minute % 60) + u":00"_s;
}

} // namespace

ScrapEntry ScrapEntry::fromRow(const RowValues& row)
{
    // The day is not kept, but a broken one fails the read like any other date column.
    dateTimeOf(row, u"TARIH"_s);
    ScrapEntry e;
    e.id = row.intOf(u"ID"_s);
    e.machineId = row.str(u"MACHINEID"_s);
    e.partId = row.str(u"PARTID"_s);
    e.shiftName = row.str(u"VARDIYA_NAME"_s);
    e.quantity = row.dbl(u"ADET"_s);
    e.reason = optionalStr(row, u"REASON"_s);
    e.note = optionalStr(row, u"NOTE"_s);
    e.userName = row.str(u"USERNAME"_s);
    return e;
}

QCoro::Task<QList<ScrapEntry>> ScrapRepository::forDay(QDate day)
{
    const QVariantMap p{{u"TARIH"_s, sqlDate(day)}};
    const Rows rows =
        co_await m_db.query(u"SELECT * FROM scrap WHERE TARIH = :TARIH ORDER BY MACHINEID, PARTID, ID"_s, p);
    co_return recordsOf<ScrapEntry>(rows);
}

QCoro::Task<QList<ShiftProductionRow>> ScrapRepository::shiftProduction(QDate day, Shift shift)
{
    const QVariantMap p{{u"STARTDATE"_s, sqlDate(day)},
                        {u"ENDDATE"_s, sqlDate(day)},
                        {u"STARTTIME"_s, shiftClock(shift.startMinute)},
                        {u"ENDTIME"_s, shiftClock(shift.endMinute)}};
    const Rows rows = co_await m_db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, p);
    QList<ShiftProductionRow> out;
    for (const RowValues& row : rows) {
        if (row.isNull(u"PARTID"_s) || row.isNull(u"ADET2"_s))
            continue;
        out.append({row.str(u"MACHINEID"_s), row.str(u"PARTID"_s), row.str(u"PARCA"_s), row.dbl(u"ADET2"_s)});
    }
    co_return out;
}

bool isNoDataError(const std::exception& e)
{
    const auto* server = dynamic_cast<const DbServerError*>(&e);
    return server && server->message().contains(kNoDataMarker);
}

QCoro::Task<QStringList> ScrapRepository::reasons()
{
    const Rows rows = co_await m_db.query(u"SELECT REASON FROM scrap_reasons ORDER BY SIRA, REASON"_s);
    QStringList out;
    for (const RowValues& row : rows)
        out << row.str(u"REASON"_s);
    co_return out;
}

QCoro::Task<void> ScrapRepository::insert(ShiftQuantities perShift, QDate day, QString machineId, QString partId,
                                          std::optional<QString> reason, std::optional<QString> note, QString user)
{
    // The shares of one entry go in together: a retry after a failure half-way would count the first ones twice.
    // Their reason is held from before the first of them, so that it is still in the list when they are.
    QList<TxStatement> rows;
    if (reason)
        rows.append(holdLookupEntry(LookupList::scrapReasons(), *reason));
    for (const auto& entry : perShift) {
        const QVariantMap p{{u"MACHINEID"_s, machineId}, {u"PARTID"_s, partId},     {u"TARIH"_s, sqlDate(day)},
                            {u"VARDIYA"_s, entry.first}, {u"ADET"_s, entry.second}, {u"REASON"_s, orNull(reason)},
                            {u"NOTE"_s, orNull(note)},   {u"USER"_s, user}};
        rows.append({u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, NOTE, USERNAME) "
                     "VALUES (:MACHINEID, :PARTID, :TARIH, :VARDIYA, :ADET, :REASON, :NOTE, :USER)"_s,
                     p});
    }
    co_await executeTogether(m_db, rows);
}

QCoro::Task<void> ScrapRepository::update(ScrapEntry entry, double quantity, std::optional<QString> reason,
                                          std::optional<QString> note, QString user)
{
    const QVariantMap p{{u"ADET"_s, quantity},
                        {u"REASON"_s, orNull(reason)},
                        {u"NOTE"_s, orNull(note)},
                        {u"USER"_s, user},
                        {u"ID"_s, entry.id}};
    // Another client may have deleted the record since it was listed (an update of no row is no save), or the
    // reason chosen from the list read earlier. A reason left as listed is the record's stored one: another client
    // may have renamed it meanwhile, and the record follows that name.
    const QString gone = u"Fire kaydı bulunamadı; silinmiş olabilir."_s;
    const LookupUser row{u"scrap"_s, u"ID"_s, entry.id, gone, {}, entry.reason};
    const QString setReason = row.keepsStored(reason) ? QString() : u"REASON =:REASON, "_s;
    const QList<TxStatement> change{{u"UPDATE scrap SET ADET =:ADET, "_s + setReason
                                         + u"NOTE =:NOTE, UPDATED_BY =:USER, UPDATED_AT = NOW() WHERE ID =:ID"_s,
                                     p}};
    co_await changeLookupUser(m_db, LookupList::scrapReasons(), row, reason, true, change);
}

QCoro::Task<void> ScrapRepository::deleteOne(qint64 id, QString user)
{
    // The copy and the delete together: a record deleted again after a failure would be logged twice.
    const QVariantMap p{{u"USER"_s, user}, {u"ID"_s, id}};
    const QList<TxStatement> change{
        {u"INSERT INTO scrap_log (ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, NOTE, USERNAME, CREATED_AT, "
         "DELETED_BY) SELECT ID, MACHINEID, PARTID, TARIH, VARDIYA_NAME, ADET, REASON, NOTE, USERNAME, CREATED_AT, "
         ":USER FROM scrap WHERE ID =:ID"_s,
         p},
        {u"DELETE FROM scrap WHERE ID =:ID"_s, p}};
    co_await executeInTransaction(m_db, change);
}

} // namespace talvoro
