#pragma once

// For tests, benchmarks and screenshot tools: an animation clock that stands still.

#include <QAbstractAnimation>

#include <algorithm>

namespace talvoro::test {

// Takes the place of the frame clock of every animation while it lives: animations move only when the clock is
// advanced, so a run sees the motion at the times it chooses, whatever the machine's speed.
class SteppedAnimationClock : public QAnimationDriver {
public:
    SteppedAnimationClock() { install(); }
    ~SteppedAnimationClock() override { uninstall(); }
    SteppedAnimationClock(const SteppedAnimationClock&) = delete;
    SteppedAnimationClock& operator=(const SteppedAnimationClock&) = delete;

    qint64 elapsed() const override { return m_now; }
    qint64 now() const { return m_now; }

    // Moves the clock to `ms` in frames of `frameMs`, as the display's frame clock would.
    void advanceTo(qint64 ms, qint64 frameMs = 16)
    {
        while (m_now < ms) {
            m_now = std::min(ms, m_now + frameMs);
            advance();
        }
    }

private:
    qint64 m_now = 0;
};

} // namespace talvoro::test
