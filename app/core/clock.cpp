/*
 * Supplies the current local time: a stored replacement function answers when one is set,
 * otherwise the system clock does.
 */
#include "core/clock.h"

namespace talvoro {

namespace {
Clock::NowFunction& override()
{
    static Clock::NowFunction fn;
    return fn;
}
} // namespace

QDateTime Clock::now()
{
    const auto& fn = override();
    return fn ? fn() : QDateTime::currentDateTime();
}

void Clock::setForTesting(NowFunction now)
{
    override() = std::move(now);
}

void Clock::resetForTesting()
{
    override() = nullptr;
}

} // namespace talvoro
