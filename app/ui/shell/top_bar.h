/*
 * Declares a bar made of child widgets and a clock timer; the text getters read the labels
 * themselves, so they return what is on screen.
 */
#pragma once

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace talvoro {

class ConnectionPill;

// The bar above the page area: title, connection pill, clock.
class TopBar : public QWidget {
    Q_OBJECT
public:
    // clockMs is the interval of the clock's timer and is handed to the pill as well.
    explicit TopBar(int clockMs = 1000, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const { return m_title->text(); }
    void setConnected(bool connected);
    ConnectionPill* pill() const { return m_pill; }
    QString timeText() const { return m_time->text(); }
    QString dateText() const { return m_date->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QLabel* m_title = nullptr;
    ConnectionPill* m_pill = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_date = nullptr;
    QTimer m_clock;
    bool m_connected = false;
};

} // namespace talvoro
