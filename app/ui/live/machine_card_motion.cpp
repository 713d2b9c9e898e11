// The curves of the machine card's motion over one beat.
#include "ui/live/machine_card.h"
#include "ui/live/machine_card_beat.h"

#include <QEasingCurve>

#include <algorithm>

namespace talvoro {

namespace {

struct Segment {
    double from;
    double to;
    QEasingCurve::Type curve;
    double weight;
};

// One curve object per type: the beat asks for several values on every frame of every card.
const QEasingCurve& easing(QEasingCurve::Type type)
{
    static const QEasingCurve linear(QEasingCurve::Linear), inQuad(QEasingCurve::InQuad),
        outQuad(QEasingCurve::OutQuad), inOutQuad(QEasingCurve::InOutQuad);
    switch (type) {
    case QEasingCurve::InQuad:
        return inQuad;
    case QEasingCurve::OutQuad:
        return outQuad;
    case QEasingCurve::InOutQuad:
        return inOutQuad;
    default:
        Q_ASSERT(type == QEasingCurve::Linear);
        return linear;
    }
}

// Plays the segments one after another, each lasting its weight's share of the sum. With the
// heart's weights, which add up to 100, t = 0.045 lies halfway through the first: OutQuad turns
// 0.5 into 0.75, so the result is 1.0 + 0.7 * 0.75 = 1.525.
double sequenceAt(const std::initializer_list<Segment>& segments, double t)
{
    double total = 0;
    for (const Segment& s : segments)
        total += s.weight;
    double start = 0;
    for (const Segment& s : segments) {
        const double end = start + s.weight / total;
        // The last segment also takes any t that rounding in the summed ends, or a t above 1,
        // leaves past its end.
        if (t <= end || &s == segments.end() - 1) {
            // A segment without weight has equal start and end; going straight to its final value
            // avoids dividing by zero.
            const double local = s.weight > 0 ? std::clamp((t - start) / (end - start), 0.0, 1.0) : 1.0;
            return s.from + (s.to - s.from) * easing(s.curve).valueForProgress(local);
        }
        start = end;
    }
    return segments.begin()->from;
}

} // namespace

// Runs from 0 up to but not including 1; a negative start or a missing clock gives 0.
double MachineCard::beatPhase() const
{
    return BeatClock::phase(m_beatStart);
}

double heartScaleAt(double t)
{
    return sequenceAt({{1.0, 1.7, QEasingCurve::OutQuad, 9},
                       {1.7, 1.0, QEasingCurve::InQuad, 11},
                       {1.0, 1.45, QEasingCurve::OutQuad, 9},
                       {1.45, 1.0, QEasingCurve::InQuad, 13},
                       {1.0, 1.0, QEasingCurve::Linear, 58}},
                      t);
}

// The scale holds at 3.0 from t = 0.4, just when the opacity below reaches zero, so the jump back
// to 1.0 starts from an invisible ripple.
double rippleScaleAt(double t)
{
    return sequenceAt({{1.0, 3.0, QEasingCurve::OutQuad, 40}, {3.0, 3.0, QEasingCurve::Linear, 60}}, t);
}

double rippleOpacityAt(double t)
{
    return sequenceAt({{0.6, 0.0, QEasingCurve::Linear, 40}, {0.0, 0.0, QEasingCurve::Linear, 60}}, t);
}

// Both ends are 0.25, so one beat runs into the next without a jump.
double pulseAt(double t)
{
    return sequenceAt({{0.25, 1.0, QEasingCurve::InOutQuad, 1}, {1.0, 0.25, QEasingCurve::InOutQuad, 1}}, t);
}

} // namespace talvoro
