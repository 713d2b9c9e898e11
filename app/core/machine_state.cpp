/*
 * Decides from elapsed seconds whether a machine counts as running, waiting or off, and supplies
 * the texts for each state. decideState looks at the age of hello first, then measures the time
 * since the last part against a limit from the target and one from the average. Both limits pick
 * their tier through roundHalfEven.
 */
#include "core/machine_state.h"

#include <cmath>
#include <cstdlib>

namespace talvoro {

QString machineStateLabel(MachineState state)
{
    switch (state) {
    case MachineState::green:
        return QStringLiteral("Çalışıyor");
    case MachineState::red:
        return QStringLiteral("Bekliyor");
    case MachineState::gray:
        return QStringLiteral("Kapalı");
    }
    return {};
}

QString machineStateName(MachineState state)
{
    switch (state) {
    case MachineState::green:
        return QStringLiteral("MachineState.green");
    case MachineState::red:
        return QStringLiteral("MachineState.red");
    case MachineState::gray:
        return QStringLiteral("MachineState.gray");
    }
    return {};
}

double roundHalfEven(double value)
{
    const double f = std::floor(value);
    const double d = value - f;
    if (d > 0.5)
        return f + 1;
    if (d < 0.5)
        return f;
    // Exactly half: an even floor stays and an odd one goes up, so 10.5 gives 10 and 11.5 gives
    // 12.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

namespace {

// The tiers are picked by the rounded value, the tolerance computed from the exact one.
double targetTolerance(double t)
{
    // Whole numbers leave no gap between the tiers: 10.5 rounds to 10 and allows 21 s, 10.6 rounds
    // to 11 and allows 15.9 s.
    const double r = roundHalfEven(t);
    if (r >= 0 && r <= 10)
        return t * 2;
    if (r >= 11 && r <= 20)
        return t * 1.5;
    if (r >= 21 && r <= 30)
        return t * 1.3;
    if (r >= 31 && r <= 60)
        return t + 10;
    return t * 1.1;
}

double averageTolerance(double a)
{
    const double r = roundHalfEven(a);
    if (r >= 0 && r <= 10)
        return a * 2;
    if (r >= 11 && r <= 60)
        return a + 20;
    return a * 1.1;
}

} // namespace

MachineState decideState(qint64 hello, qint64 lastPart, qint64 now, double average, double target)
{
    if (std::llabs(now - hello) > 60)
        return MachineState::gray;
    const double s = double(std::llabs(now - lastPart));
    if (target > 0 && s > target && s > targetTolerance(target))
        return MachineState::red;
    // Applies without a target too; an average of 0 tolerates 0 s, so one second since the last
    // part gives red.
    if (s > averageTolerance(average))
        return MachineState::red;
    return MachineState::green;
}

double activeCoeffOfText(const std::optional<QString>& text)
{
    bool ok = false;
    const double value = text.value_or(QString()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0)
        return 1.0;
    return value;
}

} // namespace talvoro
