#pragma once

#include "db_test_support.h"

#include <QApplication>
#include <QWidget>

namespace talvoro::test {

// The open dialog of the type, once it is shown; null when none shows.
template <typename Dialog>
Dialog* shownDialog()
{
    Dialog* found = nullptr;
    spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Every dialog of the type shown now, in the order of the top-level widgets.
template <typename Dialog>
QList<Dialog*> shownDialogs()
{
    QList<Dialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible())
            out << d;
    return out;
}

} // namespace talvoro::test
