#pragma once

#include <QString>

#include <optional>

namespace talvoro {

// A machine's live state; the positions 0, 1, 2 pick colours and labels.
enum class MachineState { green, red, gray };

// "Çalışıyor", "Bekliyor", "Kapalı".
QString machineStateLabel(MachineState state);
// "MachineState.green" and so on, for diagnostics.
QString machineStateName(MachineState state);

// The nearest whole number; an exact half goes to the even one (2.5 → 2, 3.5 → 4).
double roundHalfEven(double value);

// The one rule for a machine's live state. Times are epoch seconds, cycle times seconds; `target` is the
// part's target already multiplied by the active coefficient. Reads no clock.
MachineState decideState(qint64 hello, qint64 lastPart, qint64 now, double average, double target);

// The coefficient of a KATSAYI text: a point-decimal number above 0, else 1 (missing, null, letters, 0, < 0).
double activeCoeffOfText(const std::optional<QString>& text);

template <typename Row>
double activeCoeff(const Row& row)
{
    return activeCoeffOfText(row.value(QStringLiteral("KATSAYI")));
}

} // namespace talvoro
