#pragma once

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace talvoro {

// An icon drawn by its paint() at whatever size is asked: its pictures are drawn the same way.
class PaintedIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }
};

} // namespace talvoro
