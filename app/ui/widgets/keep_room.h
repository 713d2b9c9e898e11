#pragma once

#include <QSizePolicy>
#include <QWidget>

namespace talvoro {

// Keeps the widget's room in its layout while it is hidden: a line that comes and goes as the user types (a field's
// error, a counter) moves nothing below it.
inline void keepRoomWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

} // namespace talvoro
