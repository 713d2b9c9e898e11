#pragma once

#include "ui/live/machine_card.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QList>
#include <QPointer>

namespace talvoro {

// Every beating card on one animation of the frame clock: one tick a frame for all of them, not an animation, a
// value and a signal a card. Each card keeps when it began, so each beats from its own start as before.
class BeatClock final : public QAbstractAnimation {
public:
    static constexpr int kBeatMs = 1400;
    // Long before the clock's milliseconds run out of an int, it is set back by whole beats (about every 11 days).
    static constexpr int kRewindAfterMs = kBeatMs * 700'000;

    static int join(MachineCard* card)
    {
        BeatClock& clock = instance();
        if (!clock.m_cards.contains(card))
            clock.m_cards.append(card);
        if (clock.state() != Running)
            clock.start();
        return clock.currentTime() % kBeatMs;
    }

    static void leave(MachineCard* card)
    {
        if (!s_clock)
            return;
        s_clock->m_cards.removeOne(card);
        if (s_clock->m_cards.isEmpty())
            s_clock->stop();
    }

    static double phase(int start)
    {
        if (!s_clock || start < 0)
            return 0;
        // Set back by whole beats, the clock may stand below a card's start: the beat goes on all the same.
        return double(((s_clock->currentTime() - start) % kBeatMs + kBeatMs) % kBeatMs) / kBeatMs;
    }

    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int time) override
    {
        if (time >= kRewindAfterMs) {
            setCurrentTime(time % kBeatMs);
            return;
        }
        // A card's frame only asks for a repaint, so the list cannot change under this loop.
        for (MachineCard* card : std::as_const(m_cards))
            card->onBeatFrame();
    }

private:
    using QAbstractAnimation::QAbstractAnimation;

    static BeatClock& instance()
    {
        if (!s_clock)
            s_clock = new BeatClock(QCoreApplication::instance());
        return *s_clock;
    }

    static inline QPointer<BeatClock> s_clock;
    QList<MachineCard*> m_cards;
};

} // namespace talvoro
