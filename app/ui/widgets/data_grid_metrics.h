#pragma once

#include <QFont>
#include <QWidget>

// Sizes and fonts the grid's parts share (its model, its painting, its input); not for pages.

namespace talvoro::gridmetrics {

inline constexpr int kHeaderHeight = 40;
inline constexpr int kLoadMoreHeight = 52;
inline constexpr int kArrowWidth = 18;

inline QFont rowFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(13);
    return f;
}

inline QFont headerFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

} // namespace talvoro::gridmetrics
