#pragma once

#include <functional>

namespace talvoro::test {

// Processes events until the predicate holds or the limit passes; returns the predicate.
bool spinUntil(const std::function<bool()>& done, int limitMs = 10000);

} // namespace talvoro::test
