#pragma once

#include <QWidget>

namespace talvoro {

// Paints the rounded panel in the set's surface colour with its border over the whole widget.
void paintSurfacePanel(QWidget* widget);

// The frame every page sits in: the page background with a rounded panel in the set's surface colour.
class PageFrame : public QWidget {
    Q_OBJECT
public:
    explicit PageFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace talvoro
