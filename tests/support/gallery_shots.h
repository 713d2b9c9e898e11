#pragma once

// For the screenshot tools built beside the test support.

#include "ui/theme.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <iostream>

namespace talvoro::test {

// The first colour set of the asked brightness, or the default one.
inline void applyGalleryColours(bool dark)
{
    AppColors colors = AppThemes::defaultSet();
    for (const AppColors& c : AppThemes::all())
        if (c.isDark() == dark) {
            colors = c;
            break;
        }
    applyAppTheme(buildAppTheme(colors));
}

// Saves the widget as DIR/NAME.png once pending layout and paints have run, and prints the name.
inline void shoot(QWidget* w, const QString& dir, const QString& name)
{
    QApplication::processEvents();
    w->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    std::cout << name.toStdString() << '\n';
}

} // namespace talvoro::test
