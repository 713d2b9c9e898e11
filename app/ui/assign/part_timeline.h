#pragma once

#include "ui/assign/part_assign_logic.h"

#include <QColor>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QTimer;

namespace talvoro {

class PartTimelineRows;

// One 24-hour bar per day (newest on top) with the runs of parts as coloured blocks, and an hour axis below.
// Holds no data of its own beyond the day list it shows; taps are reported with the run's index.
class PartTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kLabelWidth = 78;
    static constexpr int kBarHeight = 18;

    PartTimeline(QList<RunDay> days, std::function<QColor(const QString&)> colourOf,
                 std::function<QString(const PartRun&)> tooltipOf, QWidget* parent = nullptr);

    void setSelectedRun(int runIndex);
    int selectedRun() const { return m_selected; }
    const QList<RunDay>& days() const { return m_days; }
    // The block of a piece in the rows widget's coordinates (tests click on it).
    QRect pieceRectAt(int day, int piece) const;
    QWidget* rowsWidget() const;
    // The run index under a point of the rows widget, the topmost block first; -1 for none.
    int runAt(const QPoint& pos) const;
    QString tooltipAt(const QPoint& pos) const;
    // The day and piece under a point of the rows widget, the topmost block first.
    std::optional<std::pair<int, int>> pieceAt(const QPoint& pos) const;
    // Shows the hovered block's tooltip once it runs out (tests check its interval and drive it).
    QTimer* tooltipTimer() const;

Q_SIGNALS:
    void runTapped(int runIndex);
    void runSecondaryTapped(int runIndex, QPoint globalPos);

private:
    friend class PartTimelineRows;
    int barWidth() const;
    QList<RunDay> m_days;
    std::function<QColor(const QString&)> m_colourOf;
    std::function<QString(const PartRun&)> m_tooltipOf;
    int m_selected = -1;
    QScrollArea* m_scroll = nullptr;
    PartTimelineRows* m_rows = nullptr;
};

} // namespace talvoro
