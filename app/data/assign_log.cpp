#include "data/assign_log.h"

#include "core/hour_list.h"
#include "data/row_read.h"
#include "data/row_time.h"

#include <QHash>

#include <algorithm>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QDateTime epochStart()
{
    return QDateTime(QDate(1970, 1, 1), QTime(0, 0));
}

QDateTime startOrEpoch(const AssignLogRow& row)
{
    return row.start.value_or(epochStart());
}

} // namespace

AssignLogRow AssignLogRow::fromRow(const RowValues& row)
{
    AssignLogRow r;
    r.oldPartId = row.str(u"OLDPARTID"_s);
    r.partId = row.str(u"PARTID"_s);
    r.oldCoeff = optionalDbl(row, u"OLDKATSAYI"_s);
    r.coeff = optionalDbl(row, u"KATSAYI"_s);
    r.start = parseSqlDateTime(row.value(u"STARTTIME"_s));
    r.end = parseSqlDateTime(row.value(u"ENDTIME"_s));
    return r;
}

bool AssignLogRow::isActivePart() const
{
    return !start || start->date().year() == 1970;
}

bool AssignLogRow::reverses(const AssignLogRow& earlier) const
{
    if (isActivePart() != earlier.isActivePart())
        return false;
    if (!isActivePart() && (start != earlier.start || end != earlier.end))
        return false;
    return oldPartId == earlier.partId && partId == earlier.oldPartId && oldCoeff == earlier.coeff
        && coeff == earlier.oldCoeff;
}

QList<AssignLogRow> AssignOp::rangeRows() const
{
    QList<AssignLogRow> out;
    for (const auto& r : rows)
        if (r.start && r.start->date().year() != 1970)
            out.append(r);
    return out;
}

std::optional<AssignLogRow> AssignOp::activePartRow() const
{
    for (const auto& r : rows)
        if (r.isActivePart())
            return r;
    return std::nullopt;
}

bool AssignOp::canUndo() const
{
    if (undoneBy || rows.isEmpty())
        return false;
    if (!std::all_of(rows.cbegin(), rows.cend(), [](const AssignLogRow& r) { return !r.oldPartId.isEmpty(); }))
        return false;
    return !undoRefusal();
}

std::optional<QString> AssignOp::undoRefusal() const
{
    // A re-coding that set a coefficient without one before (records whose KATSAYI was NULL, or records of
    // any coefficient) has nothing in the journal to go back to, and the journal has no way to write NULL
    // back: KATSAYI NULL means "coefficient unchanged" there. An undo would change nothing and stay offered.
    const QList<AssignLogRow> ranges = rangeRows();
    const bool lost =
        std::any_of(ranges.cbegin(), ranges.cend(), [](const AssignLogRow& r) { return r.coeff && !r.oldCoeff; });
    if (lost)
        return u"Bu işlem geri alınamaz: kayıtların önceki katsayısı boştu veya kayıtlı değil."_s;
    // A machine without a coefficient (LASTKATSAYI NULL) is read as 0 and logged so; writing that back would
    // make the machine count every piece as nothing.
    const std::optional<AssignLogRow> active = activePartRow();
    if (active && active->coeff && !(active->oldCoeff && *active->oldCoeff > 0))
        return u"Bu işlem geri alınamaz: makinanın önceki katsayısı boştu veya kayıtlı değil."_s;
    return std::nullopt;
}

bool AssignOp::isReversedBy(const AssignOp& later) const
{
    if (later.machineId != machineId || later.rows.isEmpty())
        return false;
    // Every row of the later one must reverse a row of this one: the first row decides most pairs of a long
    // history without building any list.
    const AssignLogRow& first = later.rows.first();
    if (std::none_of(rows.cbegin(), rows.cend(), [&first](const AssignLogRow& e) { return first.reverses(e); }))
        return false;
    const QList<AssignLogRow> mine = rangeRows();
    const QList<AssignLogRow> theirs = later.rangeRows();
    if (mine.size() != theirs.size())
        return false;
    for (const auto& e : mine) {
        if (std::none_of(theirs.cbegin(), theirs.cend(), [&e](const AssignLogRow& l) { return l.reverses(e); }))
            return false;
    }
    for (const auto& l : later.rows) {
        if (std::none_of(rows.cbegin(), rows.cend(), [&l](const AssignLogRow& e) { return l.reverses(e); }))
            return false;
    }
    return true;
}

QString undoneNotice(const QDateTime& undoneAt)
{
    return u"Bu atama "_s + undoneAt.toString(u"dd.MM.yyyy HH:mm"_s) + u" tarihinde geri alındı."_s;
}

QList<QDateTime> hoursOf(const QList<std::pair<QDateTime, QDateTime>>& ranges)
{
    std::set<QDateTime> hours;
    for (const auto& [start, end] : ranges) {
        // By the wall clock, as the summaries are keyed: a local clock would skip an hour in spring.
        const QDateTime last = wallHourOf(end);
        for (QDateTime h = wallHourOf(start); h <= last; h = nextWallHour(h))
            hours.insert(h);
    }
    return QList<QDateTime>(hours.cbegin(), hours.cend());
}

AssignHistory groupAssignLog(const Rows& rows)
{
    AssignHistory ops;
    QHash<QString, AssignOp*> byKey;
    for (const RowValues& row : rows) {
        const QString stampText = row.str(u"ZAMANDAMGASI"_s);
        const QString key = row.str(u"USERNAME"_s) + u'|' + row.str(u"MACHINEID"_s) + u'|' + stampText;
        AssignOp* op = byKey.value(key);
        if (!op) {
            auto made = std::make_shared<AssignOp>();
            made->userName = row.str(u"USERNAME"_s);
            made->machineId = row.str(u"MACHINEID"_s);
            made->machineText = row.str(u"MACHINETEXT"_s);
            if (made->machineText.isEmpty())
                made->machineText = made->machineId;
            made->stamp = parseSqlDateTime(stampText).value_or(epochStart());
            op = made.get();
            byKey.insert(key, op);
            ops.push_back(std::move(made));
        }
        op->rows.append(AssignLogRow::fromRow(row));
    }
    for (auto& op : ops)
        std::stable_sort(op->rows.begin(), op->rows.end(), [](const AssignLogRow& a, const AssignLogRow& b) {
            return startOrEpoch(a) < startOrEpoch(b);
        });
    linkUndos(ops);
    return ops;
}

void linkUndos(AssignHistory& ops)
{
    for (auto& op : ops) {
        op->undoneBy = nullptr;
        op->undoes = nullptr;
    }
    // Oldest to newest; each operation looks back from its nearest predecessor.
    for (qsizetype li = qsizetype(ops.size()) - 1; li >= 0; --li) {
        AssignOp& later = *ops[size_t(li)];
        for (size_t ei = size_t(li) + 1; ei < ops.size(); ++ei) {
            AssignOp& earlier = *ops[ei];
            if (earlier.undoneBy || !earlier.isReversedBy(later))
                continue;
            earlier.undoneBy = &later;
            later.undoes = &earlier;
            // The undone undo puts its own target back in force.
            if (earlier.undoes)
                earlier.undoes->undoneBy = nullptr;
            break;
        }
    }
}

} // namespace talvoro
