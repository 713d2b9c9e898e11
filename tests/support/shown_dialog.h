#pragma once

#include "db_test_support.h"

#include <QApplication>
#include <QLabel>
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

// Whether the label shows all of its text within its dialog: a wrapped one all of its lines at its width, another one
// its whole line.
inline bool showsWhole(const QWidget* dialog, const QLabel* label)
{
    const QRect shown(label->mapTo(dialog, QPoint()), label->size());
    const bool tallEnough = label->wordWrap()
        ? label->height() >= label->heightForWidth(label->width())
        : label->width() >= label->sizeHint().width() && label->height() >= label->sizeHint().height();
    return label->isVisibleTo(dialog) && tallEnough && dialog->rect().contains(shown);
}

} // namespace talvoro::test
