#pragma once

#include <QLabel>
#include <QStringList>
#include <QTimer>

namespace talvoro {

// A short floating notice at the bottom of the window. It is as wide as its text on one line, up to 560 px (less in
// a narrow window), and wraps only beyond that: at a blank or a path's separator where one fits, else anywhere, so a
// long path fills each line instead of breaking early or running past the edge.
class Toast : public QLabel {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent);
    void showText(const QString& text);
    // The text's lines as the toast lays them out at its width now.
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    void place();
    QMargins frameMargins() const;
    QTimer m_timer;
};

} // namespace talvoro
