#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace talvoro {

// A number whose changed characters roll like the drums of a counter. Cells are identified by their position
// from the end, so the units stay in the units' cell when the text grows or shrinks.
class RollingNumber : public QWidget {
    Q_OBJECT
public:
    explicit RollingNumber(QString text = {}, QFont font = {}, int durationMs = 600, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setDurationMs(int ms) { m_durationMs = ms; }
    bool rolling() const;

    // One cell, left to right: its character and, while it rolls, the character that leaves it.
    struct Cell {
        QChar current;
        std::optional<QChar> leaving;
    };
    QList<Cell> cells() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct CellState {
        QChar current;
        QChar previous;
        qint64 startedMs = -1; // -1: standing still
    };
    double progressOf(const CellState& cell) const;
    void tick();

    QString m_text;
    QList<CellState> m_cells; // index 0 = last character
    int m_durationMs;
    QElapsedTimer m_clock;
    QTimer m_frame;
};

} // namespace talvoro
