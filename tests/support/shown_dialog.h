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

} // namespace talvoro::test
