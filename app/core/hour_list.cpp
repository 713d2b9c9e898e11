#include "core/hour_list.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kHourFormat = u"yyyy-MM-dd HH"_s;
// A run longer than this is read as a damaged text, not as years of hours.
constexpr int kMostFollowing = 24 * 366 * 5;

} // namespace

QDateTime nextWallHour(const QDateTime& hour)
{
    const int next = hour.time().hour() + 1;
    return next == 24 ? QDateTime(hour.date().addDays(1), QTime(0, 0)) : QDateTime(hour.date(), QTime(next, 0));
}

QString hourListText(const QList<QDateTime>& hours)
{
    QStringList pieces;
    qsizetype i = 0;
    while (i < hours.size()) {
        const QDateTime first = hours[i];
        int following = 0;
        QDateTime last = first;
        while (i + 1 < hours.size() && hours[i + 1] == nextWallHour(last)) {
            last = hours[++i];
            ++following;
        }
        QString piece = first.toString(kHourFormat);
        if (following > 0)
            piece += u'+' + QString::number(following);
        pieces << piece;
        ++i;
    }
    return pieces.join(u", "_s);
}

QList<QDateTime> hourListOf(const QString& text)
{
    QList<QDateTime> hours;
    for (const QString& raw : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = raw.trimmed().split(u'+');
        if (parts.size() > 2)
            continue;
        const QDateTime first = QDateTime::fromString(parts[0].trimmed(), kHourFormat);
        bool ok = true;
        const int following = parts.size() == 2 ? parts[1].trimmed().toInt(&ok) : 0;
        if (!first.isValid() || !ok || following < 0 || following > kMostFollowing)
            continue;
        QDateTime h = first;
        for (int n = 0; n <= following; ++n) {
            hours.append(h);
            h = nextWallHour(h);
        }
    }
    std::sort(hours.begin(), hours.end());
    hours.erase(std::unique(hours.begin(), hours.end()), hours.end());
    return hours;
}

} // namespace talvoro
