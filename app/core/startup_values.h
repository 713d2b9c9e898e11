#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace talvoro {

// The fixed about text: first part of the main window's title and caption of the shell's rights registration.
inline const QString kAboutText = QStringLiteral("TALVORO 2.0, 2026");

// The version text from the executable's product version "version+build[+...]": version, ".", build ("0" when
// there is no build number).
QString versionText(const QString& productVersion);

// Title of the main window: the about text, " (", the first three parts of the version text, ")".
QString mainWindowTitle(const QString& versionText);

// One display as the screen information reports it (logical pixels).
struct DisplayInfo {
    QPointF position;
    QSizeF size;
    std::optional<QRectF> visibleArea; // the work area, where the system reports one
    double pixelRatio = 1.0;
};

// Where a window of the given size goes so that it is centred in the visible area of the display under the cursor
// (the primary display when no display holds the cursor). Not rounded.
QPointF centredWindowPosition(const QSizeF& windowSize, const DisplayInfo& primary, const QList<DisplayInfo>& displays,
                              const QPointF& cursor);

} // namespace talvoro
