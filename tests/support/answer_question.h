#pragma once

#include "spin_until.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

namespace talvoro::test {

// Clicks, once, the named button (confirmYes, confirmNo) of the question dialog that is on screen.
inline bool answerQuestion(const char* button)
{
    bool clicked = false;
    return spinUntil([button, &clicked] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* b = w->findChild<QPushButton*>(QString::fromLatin1(button));
            if (!clicked && b && b->isVisible()) {
                clicked = true;
                b->click();
            }
        }
        return clicked;
    });
}

} // namespace talvoro::test
