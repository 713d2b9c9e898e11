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
    // Shows it clear of `avoid` (a window over the parent, in the parent's coordinates): at the bottom where that
    // is clear of it, else just above it. Shows nothing and answers false where neither fits.
    bool showTextClearOf(const QString& text, const QRect& avoid);
    // Shows it at the top of the parent (a dialog, whose buttons are at its foot).
    void showTextAtTop(const QString& text);
    // The text's lines as the toast lays them out at its width now.
    QStringList lines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    // Takes the size the text needs and the spot at the foot of the parent.
    void place();
    void showPlaced();
    QMargins frameMargins() const;
    QTimer m_timer;
};

} // namespace talvoro
