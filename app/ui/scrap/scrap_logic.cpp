/*
 * Turns shift production rows and scrap entries into the sums, splits and texts that the scrap
 * page and its dialog show. Rows enter through addShiftRows(), which nests them by machine, part
 * and shift; the sums and text functions then read that structure back. Nothing here keeps state
 * between calls: what changes is the DayProduction or PartDay that the caller owns.
 */
#include "ui/scrap/scrap_logic.h"

#include "core/calendar.h"

#include <cmath>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

double PartDay::total() const
{
    double sum = 0;
    for (const auto& entry : byShift)
        sum += entry.second;
    return sum;
}

double PartDay::onShift(const QString& shiftName) const
{
    for (const auto& entry : byShift)
        if (entry.first == shiftName)
            return entry.second;
    // A shift on which this part was not made counts as 0, not as an error, so a table may ask for
    // each shift of the day.
    return 0;
}

// Adds to the shift's entry if there is one, else appends, so a name occurs once and the first-met
// order stays: A 4, B 2, A 3 gives A 7, B 2.
void PartDay::add(const QString& shiftName, double quantity)
{
    for (auto& entry : byShift) {
        if (entry.first == shiftName) {
            entry.second += quantity;
            return;
        }
    }
    byShift.append({shiftName, quantity});
}

void addShiftRows(DayProduction& production, const QString& shiftName, const QList<ShiftProductionRow>& rows)
{
    for (const ShiftProductionRow& row : rows) {
        // operator[] makes the empty machine map on first sight. A part keeps the text of its
        // first row; later rows only add quantity.
        MachineProduction& machine = production[row.machineId];
        auto part = machine.find(row.partId);
        if (part == machine.end())
            part = machine.insert(row.partId, PartDay{row.partId, row.partText, {}});
        part->add(shiftName, row.quantity);
    }
}

QList<ScrapEntry> scrapOf(const QList<ScrapEntry>& entries, const QString& machineId)
{
    QList<ScrapEntry> out;
    for (const ScrapEntry& e : entries)
        if (e.machineId == machineId)
            out.append(e);
    return out;
}

double scrapSum(const QList<ScrapEntry>& entries, const QString& machineId, const std::optional<QString>& partId)
{
    double sum = 0;
    for (const ScrapEntry& e : entries)
        if (e.machineId == machineId && (!partId || e.partId == *partId))
            sum += e.quantity;
    return sum;
}

double machineProductionSum(const MachineProduction& production)
{
    double sum = 0;
    for (const PartDay& part : production)
        sum += part.total();
    return sum;
}

QString machineLine(const MachineProduction& production, double scrap, bool loading)
{
    if (loading)
        return u"…"_s;
    QString line = u"Üretim "_s + formatFixed(machineProductionSum(production), 0);
    if (scrap > 0)
        line += u"  •  Fire "_s + formatFixed(scrap, 0);
    return line;
}

QString scrapPercentText(double scrap, double total)
{
    // Negated tests, so that NaN also gives the dash and a total of 0 never becomes a divisor.
    // Scrap 3 of 24 gives 12.5.
    if (!(scrap > 0) || !(total > 0))
        return u"—"_s;
    return u"%"_s + formatFixed(scrap / total * 100.0, 1);
}

QString scrapCellText(double scrap, const CountFormat& format)
{
    return scrap > 0 ? format.format(scrap) : u"—"_s;
}

QString scrapDayText(const QDate& day)
{
    return dayWithName(day);
}

QString shiftSpanText(const Shift& shift)
{
    // Minutes count from midnight: 1320 gives hour 22, minute 0.
    const auto clock = [](int m) {
        return two(m / 60) + u':' + two(m % 60);
    };
    return clock(shift.startMinute) + u" – "_s + clock(shift.endMinute);
}

ShiftQuantities scrapByShift(const PartDay& part, int decimals, std::optional<double> amount,
                             const std::optional<QString>& shift)
{
    if (!amount)
        return {};
    if (shift)
        return {{*shift, *amount}};
    return splitByProduction(part.byShift, decimals, *amount);
}

std::optional<QString> scrapDialogError(const QString& amountText, std::optional<double> amount,
                                        const ShiftQuantities& byShift)
{
    // Blank text without an amount is no error; other text that yielded no amount is.
    if (!amountText.trimmed().isEmpty() && !amount)
        return u"Adet sıfırdan büyük bir sayı olmalı."_s;
    if (amount && byShift.isEmpty())
        return u"Bu iş kodunda üretim olan vardiya yok; vardiya seçin."_s;
    return std::nullopt;
}

QString scrapToWrite(const ShiftQuantities& byShift, int decimals)
{
    QStringList parts;
    for (const auto& entry : byShift)
        parts.append(entry.first + u' ' + formatFixed(entry.second, decimals));
    return u"Yazılacak: "_s + parts.join(u"  •  "_s);
}

QString overProductionText(double total, const CountFormat& format)
{
    return u"Fire, günün üretiminden ("_s + format.withUnit(total) + u") fazla."_s;
}

} // namespace talvoro
