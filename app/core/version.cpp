/*
 * Splits version texts at "." and "+" alike, so a build number is just one more part to compare or
 * cut off.
 */
#include "core/version.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace talvoro {

namespace {

QStringList versionParts(const QString& version)
{
    static const QRegularExpression separators(QStringLiteral("[.+]"));
    return version.split(separators);
}

qint64 partValue(const QStringList& parts, qsizetype i)
{
    if (i >= parts.size())
        return 0;
    bool ok = false;
    // A number too large for qint64 also fails here and counts 0.
    const qint64 value = parts[i].toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = versionParts(a);
    const QStringList pb = versionParts(b);
    // The longer text sets the rounds: 2.0 against 2.0.1 ends at 0 < 1, giving -1, while 2.0
    // equals 2.0.0.
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = partValue(pa, i);
        const qint64 y = partValue(pb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

QString displayVersion(const QString& version)
{
    return versionParts(version).mid(0, 3).join(QLatin1Char('.'));
}

} // namespace talvoro
