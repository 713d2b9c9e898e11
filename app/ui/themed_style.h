#pragma once

#include "ui/theme.h"

#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace talvoro {

// A style sheet whose colours are roles of the set: "@text", "@surface", "@primary/12" (12 % opacity), "@error"
// (the scheme's error colour), "@onPrimary" and "@onError" (the ink that reads on those fills), "@warning" (amber).
// It is set now and again with the new colours each time a set is put into effect (applyAppTheme), unless the
// widget got another sheet meanwhile.
void setThemedStyleSheet(QWidget* widget, const QString& sheet);
// The sheet with its roles replaced by the colours of the set; unknown names stay as written.
QString themedStyleSheet(const QString& sheet, const AppColors& colors);
// Sets every themed sheet again with the colours of the set (applyAppTheme does it).
void restyleThemedWidgets(const AppColors& colors);

// Runs `fn` once from the event loop, however often it is asked for before then (one request per `key` and
// owner). A rebuild on a palette or style change goes through it: Qt raises those while it walks every widget,
// and a widget deleted there is one Qt is about to visit.
void runDeferredOnce(QObject* owner, const char* key, std::function<void()> fn);

} // namespace talvoro
