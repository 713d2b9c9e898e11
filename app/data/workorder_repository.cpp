/*
 * Stores and reads work orders, their machines, customers and production rows. Reads build a
 * statement, await its rows and convert them to structs in free functions. Changes to an order
 * prepare their parameters first, then hand a bound step function to inOneTransaction, which
 * supplies the transaction as the last argument. Update, close and remove write the log row before
 * touching the order, because that row is copied from the tables as they stand; update and close
 * also lock the order and require it to be open before that.
 */
#include "data/workorder_repository.h"

#include "core/errors.h"
#include "core/turkish.h"
#include "data/row_time.h"
#include "data/transaction_helpers.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// Ties a status to its stored letter and its displayed label; the label points to a string
// literal, which lives as long as the program.
struct StatusText {
    OrderStatus status;
    char16_t letter;
    const char16_t* label;
};
// Serves the lookups in both directions. The letter of Open must stay the 'A' that the SQL texts
// below compare with.
constexpr StatusText kStatuses[] = {
    {OrderStatus::Open, u'A', u"Açık"},
    {OrderStatus::Completed, u'T', u"Tamamlandı"},
    {OrderStatus::Cancelled, u'I', u"İptal"},
};

// A status missing from the table falls back to the first row, so Open has to stay first.
const StatusText& textOf(OrderStatus status)
{
    for (const auto& s : kStatuses)
        if (s.status == status)
            return s;
    return kStatuses[0];
}
} // namespace

QString statusLetter(OrderStatus status)
{
    return QString(QChar(textOf(status).letter));
}

QString statusLabel(OrderStatus status)
{
    return QString::fromUtf16(textOf(status).label);
}

// The size is tested before at(0), which needs a non-empty text. The match is exact: "T" is
// Completed, while "t", "TT" and an empty text read as Open.
OrderStatus orderStatusOf(const QString& letter)
{
    for (const auto& s : kStatuses)
        if (letter.size() == 1 && letter.at(0) == QChar(s.letter))
            return s.status;
    return OrderStatus::Open;
}

// The comparison is case-sensitive, so "m1" and "M1" are two machines.
void WorkOrder::addMachine(const QString& machineId)
{
    if (!machineIds.contains(machineId))
        machineIds.append(machineId);
}

// Values travel as parameters and only generated placeholder names enter the SQL text. For {Open,
// Completed, Open} the condition is W.STATUS IN (:S0, :S1), with S0 = "A" and S1 = "T".
OrdersStatement ordersStatement(const QList<OrderStatus>& statuses)
{
    OrdersStatement st;
    QStringList names;
    QList<OrderStatus> seen;
    for (const OrderStatus s : statuses) {
        // The number of names gives the next placeholder its index, so a skipped repeat leaves no
        // gap.
        if (seen.contains(s))
            continue;
        seen.append(s);
        const QString name = u"S%1"_s.arg(names.size());
        names.append(u":"_s + name);
        st.params.insert(name, statusLetter(s));
    }
    // The trailing space keeps the condition apart from the ORDER BY that follows; without names
    // there is no WHERE at all.
    const QString condition = names.isEmpty() ? QString() : u"WHERE W.STATUS IN ("_s + names.join(u", "_s) + u") "_s;
    // Only the columns an order is read from: large lists pay for every text of every row.
    st.sql = u"SELECT W.ID, W.ORDERNO, W.CUSTOMERID, W.PARTID, W.HEDEF, W.BASLANGIC, W.TERMIN, W.STATUS, W.NOTE, "
             u"C.NAME AS CUSTOMER, P.PARTTEXT, "
             u"(SELECT GROUP_CONCAT(M.MACHINEID SEPARATOR '\\t') FROM workorder_machines M "
             u"WHERE M.WORKORDERID = W.ID) AS MACHINES "
             u"FROM workorders W LEFT JOIN customers C ON C.ID = W.CUSTOMERID "
             u"LEFT JOIN parts P ON P.PARTID = W.PARTID "_s
        + condition + u"ORDER BY W.TERMIN, W.ID"_s;
    return st;
}

// The nullable columns are tested first so that NULL stays an empty optional and is not confused
// with an empty text or 0.
WorkOrder workOrderOf(const RowValues& row)
{
    WorkOrder o;
    o.id = row.intOf(u"ID"_s);
    o.orderNo = row.str(u"ORDERNO"_s);
    if (!row.isNull(u"CUSTOMERID"_s))
        o.customerId = row.intOf(u"CUSTOMERID"_s);
    if (!row.isNull(u"CUSTOMER"_s))
        o.customerName = row.str(u"CUSTOMER"_s);
    o.partId = row.str(u"PARTID"_s);
    o.partText = row.str(u"PARTTEXT"_s);
    o.target = row.dbl(u"HEDEF"_s);
    o.start = dateTimeOf(row, u"BASLANGIC"_s);
    o.due = dateOf(row, u"TERMIN"_s);
    o.status = orderStatusOf(row.str(u"STATUS"_s));
    if (!row.isNull(u"NOTE"_s))
        o.note = row.str(u"NOTE"_s);
    // The SELECT joins the ids with a tab, so "M1\tM2" gives two machines. Skipping empty parts
    // keeps an order without machine rows from receiving one empty id.
    for (const QString& m : row.str(u"MACHINES"_s).split(u'\t', Qt::SkipEmptyParts))
        o.addMachine(m);
    return o;
}

namespace {

// An empty optional becomes an invalid QVariant, which binds as NULL; an empty text stays a text.
QVariant nullable(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

QVariant nullable(const std::optional<qint64>& number)
{
    return number ? QVariant(*number) : QVariant();
}

// The parameters of INSERT and UPDATE; refuses dates the database would store as zero dates.
QVariantMap orderParams(const WorkOrder& o, const QString& user, OrderStart start = OrderStart::write)
{
    // With keepStored the start is not written, so it may be invalid here.
    if (start == OrderStart::write && !o.start.isValid())
        throw AppError(u"Başlangıç zamanı geçersiz."_s);
    if (!o.due.isValid())
        throw AppError(u"Termin tarihi geçersiz."_s);
    // STATUS is left out on purpose of this map's use: neither the INSERT nor the UPDATE of an
    // order names it, and only closeIn changes it.
    QVariantMap p{{u"ORDERNO"_s, o.orderNo},
                  {u"CUSTOMERID"_s, nullable(o.customerId)},
                  {u"PARTID"_s, o.partId},
                  {u"HEDEF"_s, o.target},
                  {u"TERMIN"_s, sqlDate(o.due)},
                  {u"NOTE"_s, nullable(o.note)},
                  {u"USER"_s, user}};
    // BASLANGIC is bound only when the statement contains its placeholder.
    if (start == OrderStart::write)
        p.insert(u"BASLANGIC"_s, sqlDateTime(o.start));
    return p;
}

// Copies the order and its sorted machine ids as the transaction sees them at that moment, so it
// must run before the change it records. An id without a row selects nothing and logs nothing.
const QString kLogRow =
    u"INSERT INTO workorders_log (ACTION, ID, ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, STATUS, "
    u"KAPANIS, NOTE, MACHINES, USERNAME, CREATED_AT, CHANGED_BY) "
    u"SELECT :ACTION, W.ID, W.ORDERNO, W.CUSTOMERID, W.PARTID, W.HEDEF, W.BASLANGIC, W.TERMIN, W.STATUS, "
    u"W.KAPANIS, W.NOTE, (SELECT GROUP_CONCAT(M.MACHINEID ORDER BY M.MACHINEID SEPARATOR ', ') "
    u"FROM workorder_machines M WHERE M.WORKORDERID = W.ID), W.USERNAME, W.CREATED_AT, :USER "
    u"FROM workorders W WHERE W.ID =:ID"_s;

QCoro::Task<void> writeLogRow(DbTransaction& tx, qint64 id, QString action, QString user)
{
    const QVariantMap p{{u"ACTION"_s, action}, {u"USER"_s, user}, {u"ID"_s, id}};
    co_await tx.execute(kLogRow, p);
}

// All machine rows in one statement: inside the order's transaction every statement is a round trip, and the
// transaction holds the statement queue for all of them.
QCoro::Task<void> writeMachines(DbTransaction& tx, qint64 id, QStringList machineIds)
{
    // The map starts with the id alone for the DELETE and then grows by one name per machine for
    // the INSERT.
    QVariantMap p{{u"ID"_s, id}};
    co_await tx.execute(u"DELETE FROM workorder_machines WHERE WORKORDERID =:ID"_s, p);
    // An empty list would leave VALUES without a row, which is not valid SQL; an order without
    // machine rows stands for every machine.
    if (machineIds.isEmpty())
        co_return;
    QStringList rows;
    // Two machines give the rows (:ID, :M0), (:ID, :M1), with the shared :ID bound once.
    for (qsizetype i = 0; i < machineIds.size(); ++i) {
        const QString name = u"M%1"_s.arg(i);
        p.insert(name, machineIds[i]);
        rows.append(u"(:ID, :"_s + name + u")"_s);
    }
    co_await tx.execute(u"INSERT INTO workorder_machines (WORKORDERID, MACHINEID) VALUES "_s + rows.join(u", "_s), p);
}

// The label is used only for the two known closed letters. orderStatusOf reads an unknown letter
// as Open, so the message would otherwise call the order open while refusing it as not open.
AppError notOpenError(const RowValues& row)
{
    const QString letter = row.str(u"STATUS"_s);
    if (letter == statusLetter(OrderStatus::Completed) || letter == statusLetter(OrderStatus::Cancelled))
        return AppError(u"İş emri "_s + turkishLower(statusLabel(orderStatusOf(letter))) + u"; değiştirilemez."_s);
    return AppError(u"İş emri açık değil; değiştirilemez."_s);
}

// Locks the order's row for the transaction and refuses one that is gone or no longer open. The server
// judges "open" with the same condition as the UPDATE statements, so the two can never disagree.
QCoro::Task<void> requireOpen(DbTransaction& tx, qint64 id)
{
    // The row lock lasts until the transaction ends, so the status judged here still holds when
    // the later UPDATE runs.
    const QVariantMap p{{u"ID"_s, id}};
    const Rows rows =
        co_await tx.query(u"SELECT STATUS, STATUS = 'A' AS ISOPEN FROM workorders WHERE ID =:ID FOR UPDATE"_s, p);
    if (rows.isEmpty())
        throw AppError(u"İş emri bulunamadı; silinmiş olabilir."_s);
    if (rows.first().intOf(u"ISOPEN"_s) != 1)
        throw notOpenError(rows.first());
}

// FIRE is the alias that the scrap query in production() gives to its sum.
DayScrap dayScrapOf(const RowValues& row)
{
    return DayScrap{row.str(u"MACHINEID"_s), row.str(u"PARTID"_s), dateTimeOf(row, u"TARIH"_s), row.dbl(u"FIRE"_s)};
}

// Adds SAAT to the time of day of TARIH and carries whole days over: midnight on the 10th with
// SAAT 25 becomes 01:00 on the 11th.
QDateTime productionHour(const RowValues& row)
{
    const QDateTime day = dateTimeOf(row, u"TARIH"_s);
    const qint64 hours = row.intOf(u"SAAT"_s);
    // Wall-clock hours on calendar days.
    const qint64 ms = qint64(day.time().msecsSinceStartOfDay()) + hours * 3600000;
    // Rounds down for negative values too. Midnight with SAAT -1 gives -3600000 ms and a shift of
    // -1, which leaves 82800000 ms, or 23:00 the day before; plain division would give shift 0 and
    // a negative time of day.
    const qint64 dayShift = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    return QDateTime(day.date().addDays(dayShift), QTime::fromMSecsSinceStartOfDay(int(ms - dayShift * 86400000)));
}

// The hours arrive in time order, every machine of an hour one after another, and a local date-time costs a
// time-zone lookup: each hour is worked out once, for its first row.
class HourCache {
public:
    // The raw day text and the hour form the key, so a hit skips the date conversion as well. The
    // reference points at the member, which a later call may overwrite.
    const QDateTime& of(const RowValues& row)
    {
        QString day = row.str(u"TARIH"_s);
        const qint64 hours = row.intOf(u"SAAT"_s);
        // The validity test covers the first call, when the initial key could equal a row with an
        // empty day and hour 0.
        if (!m_hour.isValid() || hours != m_hours || day != m_day) {
            // The hour is worked out before the key is replaced, so an exception in the conversion
            // leaves the old key with its old hour.
            m_hour = productionHour(row);
            m_day = std::move(day);
            m_hours = hours;
        }
        return m_hour;
    }

private:
    QString m_day;
    qint64 m_hours = 0;
    QDateTime m_hour;
};

// The cache helps only if the same object is passed for all rows of one result.
HourProduction hourProductionOf(const RowValues& row, HourCache& hours)
{
    return HourProduction{row.str(u"MACHINEID"_s), row.str(u"PARTID"_s), hours.of(row), row.dbl(u"ADET2"_s)};
}

// Straight from the rows: no list of every order on the way.
QHash<QString, WorkOrder> byNumber(const Rows& rows)
{
    QHash<QString, WorkOrder> map;
    map.reserve(rows.size());
    for (const auto& r : rows) {
        WorkOrder o = workOrderOf(r);
        // The number is copied first because the order, and its orderNo with it, is moved from in
        // the next statement.
        const QString number = o.orderNo;
        // insert() replaces an existing entry, so among equal numbers the row with the later
        // TERMIN, or the higher ID on the same day, remains.
        map.insert(number, std::move(o));
    }
    return map;
}

QList<WorkOrder> workOrdersOf(const Rows& rows)
{
    QList<WorkOrder> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
        out.append(workOrderOf(r));
    return out;
}

QList<Customer> customersOf(const Rows& rows)
{
    QList<Customer> out;
    for (const auto& r : rows) {
        Customer c;
        c.id = r.intOf(u"ID"_s);
        c.name = r.str(u"NAME"_s);
        if (!r.isNull(u"NOTE"_s))
            c.note = r.str(u"NOTE"_s);
        // Only the value 1 counts as active.
        c.active = r.intOf(u"ACTIVE"_s) == 1;
        out.append(c);
    }
    return out;
}

ProductionRows productionOf(const Rows& hours, const Rows& scrap)
{
    ProductionRows out;
    out.hours.reserve(hours.size());
    // Lives for this one conversion and is shared by all its rows; scrap rows carry whole days and
    // don't need it.
    HourCache hourCache;
    for (const auto& r : hours)
        out.hours.append(hourProductionOf(r, hourCache));
    for (const auto& r : scrap)
        out.scrap.append(dayScrapOf(r));
    return out;
}

} // namespace

QCoro::Task<QList<WorkOrder>> WorkOrderRepository::orders(QList<OrderStatus> statuses)
{
    const OrdersStatement st = ordersStatement(statuses);
    const Rows rows = co_await m_db.query(st.sql, st.params);
    co_return workOrdersOf(rows);
}

// The empty status list drops the WHERE clause, so closed orders are included.
QCoro::Task<QHash<QString, WorkOrder>> WorkOrderRepository::byOrderNo()
{
    const OrdersStatement st = ordersStatement({});
    const Rows rows = co_await m_db.query(st.sql, st.params);
    co_return byNumber(rows);
}

QCoro::Task<QList<Customer>> WorkOrderRepository::customers()
{
    const Rows rows = co_await m_db.query(u"SELECT ID, NAME, NOTE, ACTIVE FROM customers ORDER BY NAME"_s);
    co_return customersOf(rows);
}

// An update writes all three columns. Leaving `note` and `active` at their defaults therefore
// clears the stored note and makes the customer active again.
QCoro::Task<qint64> WorkOrderRepository::saveCustomer(QString name, std::optional<qint64> id,
                                                      std::optional<QString> note, bool active)
{
    QVariantMap p{{u"N"_s, name}, {u"NOTE"_s, nullable(note)}, {u"A"_s, active}};
    if (!id) {
        const ExecResult r =
            co_await executeAlone(m_db, u"INSERT INTO customers (NAME, NOTE, ACTIVE) VALUES (:N, :NOTE, :A)"_s, p);
        co_return qint64(r.insertId);
    }
    // Added only now because the INSERT has no :ID placeholder.
    p.insert(u"ID"_s, *id);
    co_await executeAlone(m_db, u"UPDATE customers SET NAME =:N, NOTE =:NOTE, ACTIVE =:A WHERE ID =:ID"_s, p);
    co_return *id;
}

QCoro::Task<qint64> WorkOrderRepository::addCustomer(QString name)
{
    // The id comes from the insert itself: a lookup by name could find an older customer whose name
    // differs only in letter case.
    const qint64 id = co_await saveCustomer(name);
    co_return id;
}

namespace {

// The transaction comes last so that bind_front can fix the other arguments beforehand; the step
// functions below follow the same pattern.
QCoro::Task<qint64> insertIn(QVariantMap p, QStringList machineIds, DbTransaction& tx)
{
    const ExecResult r = co_await tx.execute(
        u"INSERT INTO workorders (ORDERNO, CUSTOMERID, PARTID, HEDEF, BASLANGIC, TERMIN, NOTE, USERNAME) "
        u"VALUES (:ORDERNO, :CUSTOMERID, :PARTID, :HEDEF, :BASLANGIC, :TERMIN, :NOTE, :USER)"_s,
        p);
    // Never read back by ORDERNO: another order may carry the same number.
    const qint64 id = qint64(r.insertId);
    // Stops before writeMachines, which would otherwise store machine rows under an id that
    // belongs to no order.
    if (id <= 0)
        throw AppError(u"İş emri kaydedilemedi: yeni kaydın numarası alınamadı."_s);
    co_await writeMachines(tx, id, machineIds);
    co_return id;
}

// The order of steps matters: lock and check, log the old state, update the row, then replace the
// machines. The log reads both tables, so it has to precede both writes. `startSet` is spliced
// into the SQL and must stay a fixed fragment or empty, never text from input.
QCoro::Task<void> updateIn(qint64 id, QString user, QString startSet, QVariantMap p, QStringList machineIds,
                           DbTransaction& tx)
{
    co_await requireOpen(tx, id);
    co_await writeLogRow(tx, id, u"U"_s, user);
    co_await tx.execute(u"UPDATE workorders SET ORDERNO =:ORDERNO, CUSTOMERID =:CUSTOMERID, PARTID =:PARTID, "
                        u"HEDEF =:HEDEF, "_s
                            + startSet
                            + u"TERMIN =:TERMIN, NOTE =:NOTE, UPDATED_BY =:USER, "
                              u"UPDATED_AT = NOW() WHERE ID =:ID AND STATUS = 'A'"_s,
                        p);
    // The list replaces all earlier machine rows, so the caller must pass the full set and not
    // just additions.
    co_await writeMachines(tx, id, machineIds);
}

// Logs with "U" like an ordinary update, so the log row shows the order as it was while still
// open. The machine rows stay.
QCoro::Task<void> closeIn(qint64 id, QString user, QVariantMap p, DbTransaction& tx)
{
    co_await requireOpen(tx, id);
    co_await writeLogRow(tx, id, u"U"_s, user);
    co_await tx.execute(u"UPDATE workorders SET STATUS =:S, KAPANIS = NOW(), UPDATED_BY =:USER, UPDATED_AT = NOW() "
                        u"WHERE ID =:ID AND STATUS = 'A'"_s,
                        p);
}

// The log row must come first, as its SELECT finds nothing once the order is deleted. There is no
// open check here, so closed orders can be removed too.
QCoro::Task<void> removeIn(qint64 id, QString user, DbTransaction& tx)
{
    const QVariantMap p{{u"ID"_s, id}};
    co_await writeLogRow(tx, id, u"D"_s, user);
    // The machine rows go with the order even where the database has no cascading key.
    co_await tx.execute(u"DELETE FROM workorder_machines WHERE WORKORDERID =:ID"_s, p);
    co_await tx.execute(u"DELETE FROM workorders WHERE ID =:ID"_s, p);
}

} // namespace

QCoro::Task<qint64> WorkOrderRepository::insert(WorkOrder order, QString user)
{
    // Invalid dates throw here, before any transaction is started.
    const QVariantMap p = orderParams(order, user);
    // bind_front keeps its own copies of the arguments, and the named function object lives in
    // this coroutine until the await has finished.
    const std::function<QCoro::Task<qint64>(DbTransaction&)> change = std::bind_front(insertIn, p, order.machineIds);
    const qint64 id = co_await inOneTransaction<qint64>(m_db, change);
    co_return id;
}

QCoro::Task<void> WorkOrderRepository::update(WorkOrder order, QString user, OrderStart start)
{
    // Without an id there is no row to lock or update, so this fails before reaching the database.
    if (!order.id)
        throw AppError(u"İş emri henüz kaydedilmemiş."_s);
    const qint64 id = *order.id;
    // The same `start` choice decides here whether BASLANGIC is bound and below whether the
    // statement names it; the two must agree.
    QVariantMap p = orderParams(order, user, start);
    p.insert(u"ID"_s, id);
    // Kept in the statement itself: the stored start is the one inside this transaction, never a copy read earlier.
    const QString startSet = start == OrderStart::write ? u"BASLANGIC =:BASLANGIC, "_s : QString();
    const std::function<QCoro::Task<void>(DbTransaction&)> change =
        std::bind_front(updateIn, id, user, startSet, p, order.machineIds);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> WorkOrderRepository::close(qint64 id, OrderStatus status, QString user)
{
    // closeIn always sets KAPANIS, so Open is refused before a closing time could be stored with
    // an open status.
    if (status == OrderStatus::Open)
        throw AppError(u"İş emri yalnızca tamamlanabilir veya iptal edilebilir."_s);
    const QVariantMap p{{u"S"_s, statusLetter(status)}, {u"USER"_s, user}, {u"ID"_s, id}};
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(closeIn, id, user, p);
    co_await inOneTransaction(m_db, change);
}

QCoro::Task<void> WorkOrderRepository::remove(qint64 id, QString user)
{
    const std::function<QCoro::Task<void>(DbTransaction&)> change = std::bind_front(removeIn, id, user);
    co_await inOneTransaction(m_db, change);
}

// Only the date of `from` is used: the 10th at 14:30 asks for everything from the 10th on,
// including the hours before 14:30.
QCoro::Task<ProductionRows> WorkOrderRepository::production(QDateTime from)
{
    const QVariantMap p{{u"D1"_s, sqlDate(from.date())}};
    const Rows hours = co_await m_db.query(u"CALL WORKORDER_HOURS(:D1)"_s, p);
    // One row per day, machine and part: ADET 3 and 2 for the same three arrive as FIRE 5.
    const Rows scrap = co_await m_db.query(
        u"SELECT TARIH, MACHINEID, PARTID, SUM(ADET) AS FIRE FROM scrap WHERE TARIH >= :D1 "
        u"AND PARTID IN (SELECT PARTID FROM workorders WHERE STATUS = 'A') GROUP BY TARIH, MACHINEID, PARTID"_s,
        p);
    co_return productionOf(hours, scrap);
}

} // namespace talvoro
