#pragma once

#include <QLabel>
#include <QTimer>

namespace talvoro {

// A short floating notice at the bottom of the window.
class Toast : public QLabel {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent);
    void showText(const QString& text);

private:
    void restyle();
    void place();
    QTimer m_timer;
};

} // namespace talvoro
