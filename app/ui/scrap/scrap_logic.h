#pragma once

#include "core/count_coeff.h"
#include "core/count_input.h"
#include "core/scrap_split.h"
#include "core/shift.h"
#include "data/scrap_repository.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace talvoro {

// Plain rules of the scrap page and its dialog, kept apart from the widgets.

// One part's production on one machine and the selected day, per shift name in the order the shifts were met.
struct PartDay {
    QString partId;
    QString partText;
    ShiftQuantities byShift;
    double total() const;
    double onShift(const QString& shiftName) const;
    void add(const QString& shiftName, double quantity);
};

// A machine's parts by part id (plain text order).
using MachineProduction = QMap<QString, PartDay>;
// The day's production of every machine that REPORT_SHIFT reported.
using DayProduction = QMap<QString, MachineProduction>;

// Adds the rows of one shift under its name.
void addShiftRows(DayProduction& production, const QString& shiftName, const QList<ShiftProductionRow>& rows);

// Shifts valid on the day, in definition order.
inline QList<Shift> shiftsOfDay(const QList<DatedShift>& definitions, const QDate& day)
{
    QList<Shift> out;
    for (const DatedShift& d : definitions)
        if (d.from <= day && (!d.to || *d.to >= day))
            out.append(d.shift);
    return out;
}

// The entries of one machine, in order.
QList<ScrapEntry> scrapOf(const QList<ScrapEntry>& entries, const QString& machineId);
double scrapSum(const QList<ScrapEntry>& entries, const QString& machineId,
                const std::optional<QString>& partId = std::nullopt);
double machineProductionSum(const MachineProduction& production);
// "Üretim 12" and, with scrap, "  •  Fire 3"; "…" while loading.
QString machineLine(const MachineProduction& production, double scrap, bool loading);
// "%12,5" for scrap over total, or "—" unless both are above 0.
QString scrapPercentText(double scrap, double total);
// The scrap cell: the quantity in the part's format, or "—" unless above 0.
QString scrapCellText(double scrap, const CountFormat& format);
// "Pazartesi" … for the day row.
QString scrapDayText(const QDate& day);
// "22:00 – 06:00".
QString shiftSpanText(const Shift& shift);

// What would be written: one entry for a chosen shift, else the split by production; empty without an amount.
ShiftQuantities scrapByShift(const PartDay& part, int decimals, std::optional<double> amount,
                             const std::optional<QString>& shift);
// The dialog's error text, or none.
std::optional<QString> scrapDialogError(const QString& amountText, std::optional<double> amount,
                                        const ShiftQuantities& byShift);
// "Yazılacak: A 6  •  B 3".
QString scrapToWrite(const ShiftQuantities& byShift, int decimals);
// "Fire, günün üretiminden (120 adet) fazla."
QString overProductionText(double total, const CountFormat& format);

} // namespace talvoro
