#pragma once

// Shared by the screenshot galleries: the colour set they shoot in, the size of their page windows, what the shell
// hands a page, and saving a picture.
//
// Two environment variables, set by scripts/gallery-screenshots.sh, reach every gallery the same way:
//   TALVORO_GALLERY_SIZE=1920x1080  the size of the page windows (each gallery has its own otherwise);
//   TALVORO_GALLERY_SWITCH=1        the gallery runs in a set of the other brightness, and every picture is taken
//                                   right after a live change into the asked set, then changed back, so that what
//                                   keeps a colour of the set it was made in shows.

#include "ui/page_context.h"
#include "ui/shell/shell_types.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/ui_task.h"

#include <QApplication>
#include <QSize>
#include <QVBoxLayout>
#include <QString>
#include <QWidget>

#include <iostream>
#include <optional>

namespace talvoro::gallery {

// Notices of the pages go to the standard error.
class Notices : public MessageSink {
public:
    void showMessage(const QString& text) override { std::cerr << text.toStdString() << '\n'; }
};

// The set with this id, or the first dark or light set for "dark" or "light"; the default set otherwise.
inline AppColors coloursNamed(const QString& name)
{
    for (const AppColors& c : AppThemes::all())
        if (c.id == name)
            return c;
    if (name == u"dark" || name == u"light")
        for (const AppColors& c : AppThemes::all())
            if (c.isDark() == (name == u"dark"))
                return c;
    return AppThemes::defaultSet();
}

inline AppColors& shotColours()
{
    static AppColors colours = AppThemes::defaultSet();
    return colours;
}

inline std::optional<AppColors>& runColours()
{
    static std::optional<AppColors> colours;
    return colours;
}

inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Applies the set the pictures are taken in (or, when switching, the set the gallery runs in).
inline void useColours(const AppColors& colours)
{
    shotColours() = colours;
    runColours().reset();
    if (!qEnvironmentVariableIsEmpty("TALVORO_GALLERY_SWITCH"))
        runColours() = coloursNamed(colours.isDark() ? QStringLiteral("light") : QStringLiteral("dark"));
    applyAppTheme(buildAppTheme(runColours().value_or(colours)));
}

// The gallery's own size for a page window, unless TALVORO_GALLERY_SIZE asks for another.
inline QSize pageSize(QSize own)
{
    const QStringList parts = qEnvironmentVariable("TALVORO_GALLERY_SIZE").split(u'x');
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
        return {parts[0].toInt(), parts[1].toInt()};
    return own;
}

// Saves the widget's picture once pending layouts and paints have run (after a live change of set when
// switching), and prints the path.
inline void save(QWidget* widget, const QString& path)
{
    if (runColours())
        applyAppTheme(buildAppTheme(shotColours()));
    settle();
    widget->grab().save(path);
    if (runColours()) {
        applyAppTheme(buildAppTheme(*runColours()));
        settle();
    }
    std::cout << path.toStdString() << std::endl;
}

// save() as DIR/NAME.png.
inline void shoot(QWidget* widget, const QString& dir, const QString& name)
{
    save(widget, dir + u'/' + name + QStringLiteral(".png"));
}

// A window in the page background of the set in effect around one page (made by makePage with the window as its
// parent), sized as pageSize asks, and shown.
template <typename Make>
auto showInWindow(QWidget& window, int margin, QSize own, Make makePage)
{
    window.setObjectName(QStringLiteral("gallery"));
    setThemedStyleSheet(&window, QStringLiteral("QWidget#gallery { background: @pageBackground; }"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(margin, margin, margin, margin);
    auto* page = makePage(&window);
    layout->addWidget(page);
    window.resize(pageSize(own));
    window.show();
    return page;
}

// What the shell lends a page: the database, the session, notices to the standard error, and the targets.
struct Services {
    Services(AppDatabase& db, UserSession& session)
    {
        services.db = &db;
        services.session = &session;
        services.messages = &notices;
        services.graphTarget = &graphTarget;
        services.shellTarget = &shellTarget;
    }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    PageContext context() { return PageContext(&services, &active); }

    Notices notices;
    GraphTargetHolder graphTarget;
    ShellTargetHolder shellTarget;
    ActiveFlag active{true};
    ShellServices services;
};

} // namespace talvoro::gallery
