#include "core/startup_values.h"

#include "core/version.h"

namespace talvoro {

QString versionText(const QString& productVersion)
{
    const QStringList parts = productVersion.split(QLatin1Char('+'));
    const QString version = parts.value(0);
    const QString build = parts.size() > 1 ? parts.at(1) : QString();
    return version + QLatin1Char('.') + (build.isEmpty() ? QStringLiteral("0") : build);
}

QString mainWindowTitle(const QString& versionText)
{
    return kAboutText + QStringLiteral(" (") + displayVersion(versionText) + QLatin1Char(')');
}

QPointF centredWindowPosition(const QSizeF& windowSize, const DisplayInfo& primary, const QList<DisplayInfo>& displays,
                              const QPointF& cursor)
{
    const auto origin = [](const DisplayInfo& d) {
        return d.visibleArea ? d.visibleArea->topLeft() : QPointF(0, 0);
    };
    // The hit rectangle starts at the visible area's position and has the display's full size; its left and
    // top edges belong to it, its right and bottom edges do not.
    const auto holds = [&](const DisplayInfo& d) {
        const QPointF o = origin(d);
        return cursor.x() >= o.x() && cursor.y() >= o.y() && cursor.x() < o.x() + d.size.width()
            && cursor.y() < o.y() + d.size.height();
    };
    const DisplayInfo* chosen = &primary;
    for (const DisplayInfo& d : displays) {
        if (holds(d)) {
            chosen = &d;
            break;
        }
    }
    const QPointF o = origin(*chosen);
    const QSizeF area = chosen->visibleArea ? chosen->visibleArea->size() : chosen->size;
    return {o.x() + area.width() / 2 - windowSize.width() / 2, o.y() + area.height() / 2 - windowSize.height() / 2};
}

} // namespace talvoro
