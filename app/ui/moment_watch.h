#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <optional>

namespace talvoro {

// Tells once the program's clock (Clock::now) reaches a moment, for a view whose look depends on the time (the last
// day one may step to, a plan that has started) to be drawn again then, not only at its next load. The clock is
// looked at again at most a minute apart, so a clock that is set meanwhile is followed as well.
class MomentWatch : public QObject {
    Q_OBJECT
public:
    explicit MomentWatch(QObject* parent);

    // Watches the moment, in place of the one before; none stops.
    void watch(std::optional<QDateTime> moment);
    std::optional<QDateTime> moment() const { return m_moment; }

Q_SIGNALS:
    void reached();

private:
    void look();

    QTimer m_timer;
    std::optional<QDateTime> m_moment;
};

} // namespace talvoro
