// PersonelRepository: the search of intervals, its conditions, sorts and pages.
#include "data/personel_repository.h"

#include "data/row_read.h"
#include "data/sql_params.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The columns and joins of an interval as personel_assignments.cpp reads it, around a page of ids chosen first.
const QString kAssignmentPageSelect =
    u"SELECT A.ID, A.PERSONELID, P.ADSOYAD, A.MACHINEID, M.MACHINETEXT, A.STARTTIME, A.ENDTIME, A.USERNAME, "
    "A.ENDED_BY, A.PLANID, L.VARDIYA_NAME FROM "_s;
const QString kAssignmentJoins =
    u"JOIN personelmachines A ON A.ID = K.ID JOIN personel P ON P.PERSONELID = A.PERSONELID "
    "JOIN machines M ON M.MACHINEID = A.MACHINEID LEFT JOIN personel_plan L ON L.PLANID = A.PLANID"_s;

const QString kTotalsSelect = u"SELECT COUNT(*) AS N, IFNULL(SUM(TIMESTAMPDIFF(SECOND, A.STARTTIME, "
                              "IFNULL(A.ENDTIME, NOW()))), 0) AS S FROM personelmachines A WHERE "_s;

// The condition of a filter; without the machine term where every row's machine is known to pass it.
SqlCondition whereOf(const AssignmentFilter& filter, const QString& alias, bool withMachines)
{
    QStringList terms;
    QVariantMap params;
    if (withMachines && filter.machineIds.isEmpty()) {
        terms << u"1 = 0"_s;
    } else if (withMachines) {
        QStringList names;
        for (qsizetype i = 0; i < filter.machineIds.size(); ++i) {
            names << u":M%1"_s.arg(i);
            params.insert(u"M%1"_s.arg(i), filter.machineIds[i]);
        }
        terms << alias + u".MACHINEID IN ("_s + names.join(u", "_s) + u")"_s;
    }
    if (filter.personelId) {
        terms << alias + u".PERSONELID = :PERSONELID"_s;
        params.insert(u"PERSONELID"_s, *filter.personelId);
    }
    if (filter.from) {
        terms << u"("_s + alias + u".ENDTIME IS NULL OR "_s + alias + u".ENDTIME > :FROM)"_s;
        params.insert(u"FROM"_s, sqlDateTime(*filter.from));
    }
    if (filter.to) {
        terms << alias + u".STARTTIME < :TO"_s;
        params.insert(u"TO"_s, sqlDateTime(*filter.to));
    }
    if (filter.userName) {
        terms << alias + u".USERNAME = :USERNAME"_s;
        params.insert(u"USERNAME"_s, *filter.userName);
    }
    if (alias == u"A"_s) {
        if (filter.source == AssignmentSource::plan)
            terms << u"A.PLANID IS NOT NULL"_s;
        else if (filter.source == AssignmentSource::manual)
            terms << u"A.PLANID IS NULL"_s;
    } else if (filter.source == AssignmentSource::manual) {
        terms << u"1 = 0"_s;
    }
    return {terms.isEmpty() ? u"1 = 1"_s : terms.join(u" AND "_s), params};
}

} // namespace

SqlCondition assignmentWhere(const AssignmentFilter& filter, const QString& alias)
{
    return whereOf(filter, alias, true);
}

QString assignmentOrder(AssignmentSort sort, bool ascending)
{
    QString column;
    switch (sort) {
    case AssignmentSort::start:
        column = u"A.STARTTIME"_s;
        break;
    case AssignmentSort::end:
        column = u"IFNULL(A.ENDTIME, NOW())"_s;
        break;
    case AssignmentSort::person:
        column = u"P.ADSOYAD"_s;
        break;
    case AssignmentSort::machine:
        column = u"M.MACHINETEXT"_s;
        break;
    case AssignmentSort::user:
        column = u"A.USERNAME"_s;
        break;
    case AssignmentSort::duration:
        column = u"TIMESTAMPDIFF(SECOND, A.STARTTIME, IFNULL(A.ENDTIME, NOW()))"_s;
        break;
    }
    const QString d = ascending ? u"ASC"_s : u"DESC"_s;
    return column + u" "_s + d + u", A.STARTTIME "_s + d + u", A.ID "_s + d;
}

std::optional<SqlCondition> assignmentAfter(AssignmentSort sort, bool ascending, const PersonelAssignment& last)
{
    // Start and user are keys that stay put between two pages and have an index to walk; end and duration of
    // running rows move with the server's clock, and the name keys are paged by their groups instead. An empty
    // user name may have been NULL or empty, which sort apart, so such a row is paged by its offset.
    const QString op = ascending ? u">"_s : u"<"_s;
    const QString afterStart = u"(A.STARTTIME %1 :KS OR (A.STARTTIME = :KS AND A.ID %1 :KI))"_s.arg(op);
    QVariantMap params{{u"KS"_s, sqlDateTime(last.start)}, {u"KI"_s, last.id}};
    if (sort == AssignmentSort::start)
        return SqlCondition{afterStart, params};
    if (sort != AssignmentSort::user || last.userName.isEmpty())
        return std::nullopt;
    params.insert(u"KU"_s, last.userName);
    // NULL comes first in ascending order, so last in descending order.
    const QString nulls = ascending ? QString() : u" OR A.USERNAME IS NULL"_s;
    return SqlCondition{u"(A.USERNAME %1 :KU%2 OR (A.USERNAME = :KU AND %3))"_s.arg(op, nulls, afterStart), params};
}

qint64 PersonelRepository::s_reverseWalkFrom = 200000;

void PersonelRepository::setReverseWalkFromForTesting(qint64 offset)
{
    s_reverseWalkFrom = offset;
}

namespace {

// The id a name sort ranks rows by, and the name it orders them by.
struct NameKey {
    QString alias;
    QString id;
    QString name;
};

std::optional<NameKey> nameKeyOf(AssignmentSort sort)
{
    switch (sort) {
    case AssignmentSort::person:
        return NameKey{u"P"_s, u"PERSONELID"_s, u"P.ADSOYAD"_s};
    case AssignmentSort::machine:
        return NameKey{u"M"_s, u"MACHINEID"_s, u"M.MACHINETEXT"_s};
    default:
        return std::nullopt;
    }
}

QString limitOf(qint64 count, qint64 offset)
{
    return u" LIMIT %1 OFFSET %2"_s.arg(count).arg(offset);
}

} // namespace

QCoro::Task<std::optional<PersonelRepository::MatchingRows>> PersonelRepository::matchingRows(AssignmentFilter filter)
{
    if (filter.machineIds.isEmpty())
        co_return std::nullopt;
    // A row of a vanished person or machine is listed by no page. Rather than a join per row, the machines of
    // the filter that exist and the persons that exist stand in the condition as lists (a machine id equals a
    // listed one exactly when it equals the existing machine's id), and a list that every row of the table
    // meets is left out.
    SqlCondition any = assignmentWhere(filter);
    const QString listed = bindList(filter.machineIds, u"M"_s, any.params);
    const Rows existing = co_await m_db.query(
        u"SELECT 'M' AS T, M.MACHINEID AS V FROM machines M WHERE M.MACHINEID IN (%1) "
        "UNION ALL SELECT 'P', P.PERSONELID FROM (SELECT DISTINCT PERSONELID FROM personelmachines) D "
        "JOIN personel P ON P.PERSONELID = D.PERSONELID "
        "UNION ALL SELECT 'm', COUNT(*) FROM (SELECT DISTINCT MACHINEID FROM personelmachines) D LEFT JOIN machines M "
        "ON M.MACHINEID = D.MACHINEID WHERE M.MACHINEID IS NULL OR D.MACHINEID NOT IN (%1) "
        "UNION ALL SELECT 'p', COUNT(*) FROM (SELECT DISTINCT PERSONELID FROM personelmachines) D LEFT JOIN "
        "personel P ON P.PERSONELID = D.PERSONELID WHERE P.PERSONELID IS NULL"_s.arg(listed),
        any.params);
    QStringList machineIds;
    QVariantList personIds;
    bool everyMachine = false;
    bool everyPerson = false;
    for (const RowValues& row : existing) {
        const QString type = row.str(u"T"_s);
        if (type == u"M"_s)
            machineIds << row.str(u"V"_s);
        else if (type == u"P"_s)
            personIds << row.intOf(u"V"_s);
        else if (type == u"m"_s)
            everyMachine = row.intOf(u"V"_s) == 0;
        else
            everyPerson = row.intOf(u"V"_s) == 0;
    }
    if (filter.personelId && !personIds.contains(QVariant(*filter.personelId)))
        co_return std::nullopt;
    if (machineIds.isEmpty() || personIds.isEmpty())
        co_return std::nullopt;
    filter.machineIds = machineIds;
    SqlCondition where = whereOf(filter, u"A"_s, !everyMachine);
    if (!everyPerson && !filter.personelId)
        where.text += u" AND A.PERSONELID IN ("_s + bindList(personIds, u"E"_s, where.params) + u")"_s;
    co_return MatchingRows{where, machineIds, personIds};
}


QCoro::Task<QList<PersonelAssignment>> PersonelRepository::searchAssignments(AssignmentFilter filter, bool ascending,
                                                                             AssignmentSort sort, int offset,
                                                                             std::optional<PersonelAssignment> after)
{
    // The page's ids are chosen on personelmachines alone, walking an index in the sort's order, and only those
    // 200 rows are joined in full.
    const std::optional<MatchingRows> matching = co_await matchingRows(filter);
    if (!matching)
        co_return QList<PersonelAssignment>{};
    SqlCondition where = matching->where;
    const QVariantList& personIds = matching->personIds;
    const QStringList& machineIds = matching->machineIds;
    offset = std::max(offset, 0);
    const QString d = ascending ? u"ASC"_s : u"DESC"_s;

    const QString order = assignmentOrder(sort, ascending);
    const QString fromWhere = u"FROM personelmachines A WHERE "_s + where.text;
    QString page;
    if (const std::optional<NameKey> key = nameKeyOf(sort)) {
        // Persons and machines are ordered by a name that lies in another table. The persons or machines are
        // ranked by name (equal names share a rank), the rows of the first ranks are counted, a few ranks more
        // each time, until the page is reached, and the page takes from each rank it reaches the right stretch
        // of that rank's rows in start order.
        const bool byPerson = sort == AssignmentSort::person;
        QVariantList candidates = byPerson ? personIds : QVariantList(machineIds.begin(), machineIds.end());
        if (filter.personelId && byPerson)
            candidates = {QVariant(*filter.personelId)};
        QVariantMap rankParams;
        const Rows ranked = co_await m_db.query(
            u"SELECT DENSE_RANK() OVER (ORDER BY %1 %2) AS R, %3.%4 AS I FROM %5 %3 WHERE %3.%4 IN (%6) ORDER BY R"_s
                .arg(key->name, d, key->alias, key->id, byPerson ? u"personel"_s : u"machines"_s,
                     bindList(candidates, u"I"_s, rankParams)),
            rankParams);
        struct Rank {
            QVariantList ids;
            qint64 count = 0;
        };
        QList<Rank> ranks;
        qint64 current = -1;
        for (const RowValues& row : ranked) {
            if (row.intOf(u"R"_s) != current) {
                current = row.intOf(u"R"_s);
                ranks.append(Rank{});
            }
            ranks.last().ids << (byPerson ? QVariant(row.intOf(u"I"_s)) : QVariant(row.str(u"I"_s)));
        }
        qint64 counted = 0;
        qsizetype next = 0;
        for (qsizetype chunk = 1; next < ranks.size() && counted < qint64(offset) + kAssignmentPageSize; chunk *= 2) {
            QStringList counts;
            QVariantMap countParams = where.params;
            const qsizetype end = std::min(ranks.size(), next + chunk);
            for (qsizetype r = next; r < end; ++r)
                counts << u"SELECT %1 AS R, COUNT(*) AS N "_s.arg(r) + fromWhere + u" AND A.%1 IN ("_s.arg(key->id)
                        + bindList(ranks[r].ids, u"C%1_"_s.arg(r), countParams) + u")"_s;
            const Rows n = co_await m_db.query(counts.join(u" UNION ALL "_s), countParams);
            for (const RowValues& row : n) {
                const qsizetype r = qsizetype(row.intOf(u"R"_s));
                if (r >= next && r < end) {
                    ranks[r].count = row.intOf(u"N"_s);
                    counted += ranks[r].count;
                }
            }
            next = end;
        }
        ranks.resize(next);
        QStringList pieces;
        qint64 seen = 0;
        qint64 wanted = kAssignmentPageSize;
        for (const Rank& rank : ranks) {
            if (seen + rank.count <= offset) {
                seen += rank.count;
                continue;
            }
            const qint64 skip = std::max<qint64>(offset - seen, 0);
            const qint64 take = std::min(rank.count - skip, wanted);
            pieces << u"(SELECT A.ID "_s + fromWhere + u" AND A.%1 IN ("_s.arg(key->id)
                    + bindList(rank.ids, u"R%1_"_s.arg(pieces.size()), where.params) + u") ORDER BY A.STARTTIME "_s + d
                    + u", A.ID "_s + d + limitOf(take, skip) + u")"_s;
            seen += rank.count;
            wanted -= take;
            if (wanted <= 0)
                break;
        }
        if (pieces.isEmpty())
            co_return QList<PersonelAssignment>{};
        page = pieces.join(u" UNION ALL "_s);
    } else if (sort == AssignmentSort::end || sort == AssignmentSort::duration) {
        // End and duration of a running row are counted to the server's clock, so no index holds them. Ended
        // rows are walked in the order of their stored end or length, running rows (few) are sorted apart, and
        // the page is cut from the two, sorted as the listing sorts.
        const QString ended = sort == AssignmentSort::end ? u"A.ENDTIME"_s : u"A.DURATION_SECONDS"_s;
        // A page in the back half is walked from the other end: its rows, counted from the end, come first in
        // the opposite order (the three keys together order every row, so the opposite order is the exact
        // reverse).
        bool dir = ascending;
        qint64 skip = offset;
        qint64 take = kAssignmentPageSize;
        if (offset >= s_reverseWalkFrom) {
            const Rows n = co_await m_db.query(u"SELECT COUNT(*) AS N "_s + fromWhere, where.params);
            const qint64 total = n.isEmpty() ? 0 : n[0].intOf(u"N"_s);
            if (offset >= total)
                co_return QList<PersonelAssignment>{};
            if (total - offset < offset) {
                dir = !ascending;
                skip = std::max<qint64>(total - offset - kAssignmentPageSize, 0);
                take = total - offset - skip;
            }
        }
        const QString walk = assignmentOrder(sort, dir);
        const QString dw = dir ? u"ASC"_s : u"DESC"_s;
        const QString reach = limitOf(skip + take, 0);
        // The stored length is NULL exactly where the end is.
        page = u"SELECT A.ID FROM ((SELECT A.ID, A.STARTTIME, A.ENDTIME "_s + fromWhere + u" AND "_s + ended
            + u" IS NOT NULL ORDER BY "_s + ended + u" "_s + dw + u", A.STARTTIME "_s + dw + u", A.ID "_s + dw + reach
            + u") UNION ALL (SELECT A.ID, A.STARTTIME, A.ENDTIME "_s + fromWhere + u" AND "_s + ended
            + u" IS NULL ORDER BY "_s + walk + reach + u")) A ORDER BY "_s + walk + limitOf(take, skip);
    } else {
        // Start and user are the table's own columns: an index is walked in their order.
        const std::optional<SqlCondition> keyset = after ? assignmentAfter(sort, ascending, *after) : std::nullopt;
        QString condition = fromWhere;
        if (keyset) {
            condition += u" AND "_s + keyset->text;
            where.params.insert(keyset->params);
            offset = 0;
        }
        page = u"SELECT A.ID "_s + condition + u" ORDER BY "_s + order + limitOf(kAssignmentPageSize, offset);
    }
    const QString sql = kAssignmentPageSelect + u"("_s + page + u") K "_s + kAssignmentJoins + u" ORDER BY "_s + order;
    const Rows rows = co_await m_db.query(sql, where.params);
    co_return recordsOf<PersonelAssignment>(rows);
}

QCoro::Task<AssignmentTotals> PersonelRepository::assignmentTotals(AssignmentFilter filter)
{
    // Over the same rows as the listing, so the total never exceeds what paging can reach.
    AssignmentTotals totals;
    const std::optional<MatchingRows> matching = co_await matchingRows(filter);
    if (!matching)
        co_return totals;
    const Rows rows = co_await m_db.query(kTotalsSelect + matching->where.text, matching->where.params);
    if (!rows.isEmpty()) {
        totals.count = rows[0].intOf(u"N"_s);
        totals.seconds = rows[0].dbl(u"S"_s);
    }
    co_return totals;
}

QCoro::Task<QStringList> PersonelRepository::assignmentUsers()
{
    const Rows rows = co_await m_db.query(
        u"SELECT USERNAME FROM personelmachines UNION SELECT USERNAME FROM personel_plan ORDER BY USERNAME"_s);
    QStringList out;
    out.reserve(rows.size());
    for (const RowValues& row : rows)
        out << row.str(u"USERNAME"_s);
    co_return out;
}

} // namespace talvoro
