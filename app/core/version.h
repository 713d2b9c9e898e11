#pragma once

#include <QString>

namespace talvoro {

// Version texts have parts separated by "." or "+" (2.0.30.31, 2.0.30+31). Parts compare as whole numbers; a part
// that is not one, and a missing part, counts 0. Returns -1, 0 or 1.
int compareVersions(const QString& a, const QString& b);

// The first three parts joined by "." (2.0.30.31 gives 2.0.30); fewer parts are all kept.
QString displayVersion(const QString& version);

} // namespace talvoro
