/*
 * Turns operations of the assignment log into the texts of the history list and decides whether
 * one of them may still be undone. Nothing is kept between calls: each function works from the
 * operation or history passed in. The description, the tooltip and the range text read the same
 * rows, split into time ranges and the active part, and share the old → new notation of
 * assignPair().
 */
#include "ui/assign/assign_history_text.h"

#include "core/count_coeff.h"
#include "data/part_runs.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QString dt(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm:ss"_s);
}

QString dtShort(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm"_s);
}

void addDistinct(QStringList& list, const QString& text)
{
    if (!list.contains(text))
        list.append(text);
}

QString rowPair(const AssignLogRow& r)
{
    return assignPair(withCoeff(r.oldPartId, r.oldCoeff), withCoeff(r.partId, r.coeff));
}

} // namespace

QString assignPair(const QString& oldLabel, const QString& newLabel)
{
    if (oldLabel.isEmpty())
        return u"→ "_s + newLabel;
    return oldLabel + u" → "_s + newLabel;
}

QString describeAssignOp(const AssignOp& op)
{
    QStringList pieces;
    const QList<AssignLogRow> ranges = op.rangeRows();
    if (!ranges.isEmpty()) {
        // The lists drop duplicates but keep row order. If all ranges got the same new label, the
        // old ones are merged: A→C and B→C give "Kayıtlar A, B → C". With different new labels the
        // pairs stay apart: "Kayıtlar A → C, B → D".
        QStringList news, olds, pairs;
        for (const AssignLogRow& r : ranges) {
            addDistinct(news, withCoeff(r.partId, r.coeff));
            if (!r.oldPartId.isEmpty())
                addDistinct(olds, withCoeff(r.oldPartId, r.oldCoeff));
            addDistinct(pairs, rowPair(r));
        }
        if (news.size() == 1)
            pieces.append(u"Kayıtlar "_s + assignPair(olds.join(u", "_s), news.first()));
        else
            pieces.append(u"Kayıtlar "_s + pairs.join(u", "_s));
    }
    if (const std::optional<AssignLogRow> a = op.activePartRow())
        pieces.append(u"Aktif iş "_s + rowPair(*a));
    return pieces.join(u" · "_s);
}

QString assignOpDetails(const AssignOp& op)
{
    QStringList lines;
    // A row that isn't the active part must carry a start, because it is dereferenced here. A
    // missing end leaves the place after the dash empty.
    for (const AssignLogRow& r : op.rows) {
        if (r.isActivePart())
            lines.append(u"Aktif iş: "_s + rowPair(r));
        else
            lines.append(dt(*r.start) + u" – "_s + (r.end ? dt(*r.end) : QString()) + u": "_s + rowPair(r));
    }
    return lines.join(u'\n');
}

QString assignOpRange(const AssignOp& op)
{
    const QList<AssignLogRow> ranges = op.rangeRows();
    if (ranges.isEmpty())
        return u"Şu andan itibaren"_s;
    // Rows may come in any order, so the earliest start and the latest end are searched for. A
    // range without an end counts with its start.
    QDateTime first = *ranges.first().start;
    QDateTime last = ranges.first().end.value_or(first);
    for (const AssignLogRow& r : ranges) {
        first = std::min(first, *r.start);
        last = std::max(last, r.end.value_or(*r.start));
    }
    return dtShort(first) + u" – "_s + dtShort(last);
}

std::optional<QString> assignUndoBlock(const AssignOp& op, const UndoRules& rules)
{
    // The first reason that applies is the one shown. The last check compares rules.oldest by
    // address, so op must be the object from the history itself, not a copy.
    if (op.undoneBy)
        return undoneNotice(op.undoneBy->stamp);
    if (op.rows.isEmpty()
        || std::any_of(op.rows.cbegin(), op.rows.cend(), [](const AssignLogRow& r) { return r.oldPartId.isEmpty(); }))
        return u"Bu atamada eski iş kodu kayıtlı değil."_s;
    if (const std::optional<QString> refusal = op.undoRefusal())
        return refusal;
    if (op.userName != rules.me && rules.rightsCode != u"YONETICI"_s)
        return u"Başka kullanıcının ataması."_s;
    const QDateTime minDate = assignMinDate(rules.rightsCode, rules.serverTime);
    for (const AssignLogRow& r : op.rangeRows())
        if (*r.start < minDate)
            return u"Bu tarih yetkinizin izin verdiği aralığın dışında."_s;
    // Reversing only the rows that came back would leave the operation half undone.
    if (rules.truncated && rules.oldest == &op)
        return u"Bu atamanın tüm satırları okunamadı (liste 2000 satırla sınırlı); daha kısa bir dönem seçin."_s;
    return std::nullopt;
}

qsizetype historyRowCount(const AssignHistory& ops)
{
    qsizetype n = 0;
    for (const auto& op : ops)
        n += op->rows.size();
    return n;
}

AssignHistory visibleAssignOps(const AssignHistory& all, bool allUsers, const QString& me)
{
    if (allUsers)
        return all;
    AssignHistory out;
    for (const auto& op : all)
        if (op->userName == me)
            out.push_back(op);
    return out;
}

} // namespace talvoro
