#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace talvoro {

// A changing text whose changed characters roll like the drums of a counter. Cells are identified by their
// position from the end, so the units stay in the units' cell when the text grows or shrinks.
class RollingNumber : public QWidget {
    Q_OBJECT
public:
    explicit RollingNumber(QString text = {}, QFont font = {}, int durationMs = 600, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setDurationMs(int ms) { m_durationMs = ms; }

    // One cell, left to right: its character and, while it rolls, the character that leaves it.
    struct Cell {
        QChar current;
        std::optional<QChar> leaving;
    };
    QList<Cell> cells() const;
    bool rolling() const;
    // Frames are drawn only while the number is on screen; a roll keeps its time meanwhile (tests).
    bool framesRunning() const { return m_frame.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct CellState {
        QChar current;
        QChar leaving;
        bool isRolling = false;
        qint64 startedMs = 0;
    };
    double progressOf(const CellState& cell) const;
    qreal cellWidth(QChar c) const;
    void tick();

    QString m_text;
    int m_durationMs;
    QList<CellState> m_cells; // index 0 = last character
    QElapsedTimer m_clock;
    QTimer m_frame;
};

} // namespace talvoro
