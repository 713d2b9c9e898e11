#include "data/stop_notes_repository.h"

#include "core/errors.h"
#include "data/lookup_repository.h"
#include "data/row_read.h"
#include "data/row_time.h"
#include "data/transaction_helpers.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

std::optional<QString> optionalText(const RowValues& row, const QString& column)
{
    return row.value(column);
}

QVariant timeOrNull(const std::optional<QDateTime>& t)
{
    return t ? QVariant(sqlDateTime(*t)) : QVariant();
}

QVariant textOrNull(const std::optional<QString>& t)
{
    return t ? QVariant(*t) : QVariant();
}

const QString kNoteGone = u"Açıklama bulunamadı; silinmiş olabilir."_s;

// Who deleted the note first and when, as far as the row tells.
QString alreadyDeletedText(const RowValues& row)
{
    QString text = u"Bu açıklama"_s;
    if (const std::optional<QDateTime> at = optionalDateTimeOf(row, u"UPDATED_AT"_s))
        text += u" "_s + at->toString(u"dd.MM.yyyy HH:mm"_s) + u" tarihinde"_s;
    if (const std::optional<QString> by = optionalStr(row, u"UPDATED_BY"_s); by && !by->isEmpty())
        text += u" "_s + *by + u" tarafından"_s;
    return text + u" silinmiş."_s;
}

} // namespace

StopNote StopNote::fromRow(const RowValues& row)
{
    StopNote n;
    n.id = row.intOf(u"ID"_s);
    n.machineId = row.str(u"MACHINEID"_s);
    n.start = dateTimeOf(row, u"STARTTIME"_s);
    n.end = dateTimeOf(row, u"ENDTIME"_s);
    n.segmentStart = parseSqlDateTime(row.value(u"SEG_START"_s));
    n.segmentEnd = parseSqlDateTime(row.value(u"SEG_END"_s));
    n.reason = optionalText(row, u"REASON"_s);
    n.note = optionalText(row, u"NOTE"_s);
    n.userName = row.str(u"USERNAME"_s);
    n.createdAt = parseSqlDateTime(row.value(u"CREATED_AT"_s));
    n.updatedBy = optionalText(row, u"UPDATED_BY"_s);
    return n;
}

QCoro::Task<QList<StopNote>> StopNotesRepository::forDay(QDateTime dayStart)
{
    const QVariantMap p{{u"DAYSTART"_s, sqlDateTime(dayStart)}, {u"DAYEND"_s, sqlDateTime(dayStart.addSecs(86400))}};
    const Rows rows = co_await m_db.query(
        u"SELECT * FROM stopnotes WHERE DELETED = 0 AND STARTTIME < :DAYEND AND ENDTIME > :DAYSTART ORDER BY STARTTIME"_s,
        p);
    QList<StopNote> out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out.append(StopNote::fromRow(row));
    co_return out;
}

QCoro::Task<void> StopNotesRepository::insert(StopNote note)
{
    const QVariantMap p{{u"MACHINEID"_s, note.machineId},
                        {u"STARTTIME"_s, sqlDateTime(note.start)},
                        {u"ENDTIME"_s, sqlDateTime(note.end)},
                        {u"SEG_START"_s, timeOrNull(note.segmentStart)},
                        {u"SEG_END"_s, timeOrNull(note.segmentEnd)},
                        {u"REASON"_s, textOrNull(note.reason)},
                        {u"NOTE"_s, textOrNull(note.note)},
                        {u"USERNAME"_s, note.userName}};
    const TxStatement insert{u"INSERT INTO stopnotes (MACHINEID, STARTTIME, ENDTIME, SEG_START, SEG_END, REASON, NOTE, "
                             "USERNAME) VALUES (:MACHINEID, :STARTTIME, :ENDTIME, :SEG_START, :SEG_END, :REASON, "
                             ":NOTE, :USERNAME)"_s,
                             p};
    // The reason was chosen from a list read earlier: it is held from before the note is written, so that the note
    // does not name a reason another client deleted meanwhile.
    QList<TxStatement> change;
    if (note.reason)
        change.append(holdLookupEntry(LookupList::stopReasons(), *note.reason));
    change.append(insert);
    co_await executeTogether(m_db, change);
}

QCoro::Task<void> StopNotesRepository::update(StopNote note, QString editedBy)
{
    const QVariantMap p{{u"STARTTIME"_s, sqlDateTime(note.start)},
                        {u"ENDTIME"_s, sqlDateTime(note.end)},
                        {u"REASON"_s, textOrNull(note.reason)},
                        {u"NOTE"_s, textOrNull(note.note)},
                        {u"UPDATED_BY"_s, editedBy},
                        {u"ID"_s, note.id ? QVariant(*note.id) : QVariant()}};
    // Another client may have deleted the note since it was listed: saved into the deleted row, the text would be
    // gone without a word. A reason newly chosen must still be in the list; the note's own may have left it.
    const LookupUser row{u"stopnotes"_s, u"ID"_s, p.value(u"ID"_s), kNoteGone, u"DELETED = 0"_s};
    const QList<TxStatement> change{{u"UPDATE stopnotes SET STARTTIME =:STARTTIME, ENDTIME =:ENDTIME, REASON =:REASON, "
                                     "NOTE =:NOTE, UPDATED_BY =:UPDATED_BY, UPDATED_AT = NOW() WHERE ID =:ID"_s,
                                     p}};
    co_await changeLookupUser(m_db, LookupList::stopReasons(), row, note.reason, true, change);
}

namespace {

QCoro::Task<void> removeIn(qint64 id, QString deletedBy, DbTransaction& tx)
{
    const QVariantMap key{{u"ID"_s, id}};
    const QVariantMap p{{u"UPDATED_BY"_s, deletedBy}, {u"ID"_s, id}};
    // Deleted by another client since the list was read: the first delete keeps its user and time.
    const Rows stored =
        co_await tx.query(u"SELECT DELETED, UPDATED_BY, UPDATED_AT FROM stopnotes WHERE ID =:ID FOR UPDATE"_s, key);
    if (stored.isEmpty())
        throw RowGone(kNoteGone);
    if (isOne(stored[0], u"DELETED"_s))
        throw RowGone(alreadyDeletedText(stored[0]));
    co_await tx.execute(
        u"UPDATE stopnotes SET DELETED = 1, UPDATED_BY =:UPDATED_BY, UPDATED_AT = NOW() WHERE ID =:ID"_s, p);
}

} // namespace

QCoro::Task<void> StopNotesRepository::remove(qint64 id, QString deletedBy)
{
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(removeIn, id, deletedBy);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<QStringList> StopNotesRepository::reasons()
{
    const Rows rows = co_await m_db.query(u"SELECT REASON FROM stop_reasons ORDER BY SIRA, REASON"_s);
    QStringList out;
    for (const RowValues& row : rows)
        out.append(row.str(u"REASON"_s));
    co_return out;
}

} // namespace talvoro
