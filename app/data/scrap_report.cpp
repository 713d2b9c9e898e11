/*
 * Sets scrap sums against the production of the same machine and part, and totals them per reason.
 * loadScrapReport reads the shift rows first, because the scrap query takes them as input, then
 * hands both to computeScrapReport, which touches no database.
 */
#include "data/scrap_report.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Sort key of a reason. Sums in different units cannot be compared, so a reason with 12 of one
// unit and 3 of another counts as 0.0 and sorts below one with 5 of a single unit.
double sizeOf(const UnitTotals& totals)
{
    return totals.entries().size() == 1 ? totals.entries().front().sum : 0.0;
}

} // namespace

ScrapReport computeScrapReport(const ShiftRows& shiftRows, const QList<ScrapSum>& scrap)
{
    QHash<QString, QString> names;
    // The first name of an id wins. The map is also the filter: rows and scrap of a machine not in
    // it are skipped below.
    for (const ActiveMachine& m : shiftRows.machines)
        if (!names.contains(m.id))
            names.insert(m.id, m.name);

    // Production per (machine id, part id).
    using Key = std::pair<QString, QString>;
    QHash<Key, ScrapPartLine> production;
    for (const MachineSummaryRow& row : shiftRows.rows) {
        if (!row.partId || !row.count || !names.contains(row.machineId))
            continue;
        const Key key{row.machineId, *row.partId};
        auto it = production.find(key);
        // Part text and format come from the pair's first row; later rows only add to the count.
        if (it == production.end())
            it = production.insert(key, {names.value(row.machineId), *row.partId, row.partText, row.format, 0, 0});
        it->produced += *row.count;
    }

    QHash<Key, ScrapPartLine> scrapLines;
    QList<std::pair<QString, UnitTotals>> reasons;
    for (const ScrapSum& s : scrap) {
        if (!names.contains(s.machineId))
            continue;
        const Key key{s.machineId, s.partId};
        auto it = scrapLines.find(key);
        if (it == scrapLines.end()) {
            // Starts from a copy of the production line, whose scrap is still 0. A pair without
            // production takes the scrap's own format and produced 0.
            const auto made = production.constFind(key);
            it = scrapLines.insert(key,
                                   made != production.cend()
                                       ? *made
                                       : ScrapPartLine{names.value(s.machineId), s.partId, QString(), s.format, 0, 0});
        }
        it->scrap += s.count;
        const QString reason = s.reason.value_or(kNoReason);
        auto r = std::find_if(reasons.begin(), reasons.end(), [&](const auto& p) { return p.first == reason; });
        if (r == reasons.end()) {
            reasons.append({reason, UnitTotals()});
            // The append may move the list's storage, so the iterator is taken anew.
            r = reasons.end() - 1;
        }
        r->second.add(s.format, s.count);
    }

    ScrapReport report;
    // QHash gives its values in no fixed order; the sort makes the list repeatable.
    report.parts = scrapLines.values();
    std::sort(report.parts.begin(), report.parts.end(), [](const ScrapPartLine& a, const ScrapPartLine& b) {
        const int byName = a.machineName.compare(b.machineName);
        return byName != 0 ? byName < 0 : a.partId.compare(b.partId) < 0;
    });
    // Stable, so that reasons of equal size stay in the order they first appeared in the scrap.
    std::stable_sort(reasons.begin(), reasons.end(),
                     [](const auto& a, const auto& b) { return sizeOf(a.second) > sizeOf(b.second); });
    report.reasons = std::move(reasons);
    report.summary = computeMachineSummary(shiftRows.machines, shiftRows.rows, scrap);
    return report;
}

std::optional<double> scrapRate(const UnitTotals& produced, const UnitTotals& scrap)
{
    const std::optional<std::pair<double, int>> p = produced.single();
    const std::optional<std::pair<double, int>> s = scrap.single();
    // Written as !(x > 0) so that NaN is refused too. 5 scrapped of 200 produced gives 0.025, a
    // fraction and not a percentage.
    if (!p || !s || produced.singleUnit() != scrap.singleUnit() || !(p->first > 0))
        return std::nullopt;
    return s->first / p->first;
}

QCoro::Task<ScrapReport> loadScrapReport(ReportRepository repository, QStringList types, QDate start, QDate end)
{
    const ShiftRows shiftRows = co_await loadShiftRows(repository, types, start, end);
    const QList<ScrapSum> scrap = co_await loadScrapOfShiftRows(repository.database(), shiftRows, start, end);
    co_return computeScrapReport(shiftRows, scrap);
}

} // namespace talvoro
