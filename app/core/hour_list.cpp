#include "core/hour_list.h"

#include "core/log.h"

#include <QSet>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QString kHourFormat = u"yyyy-MM-dd HH"_s;

// "2026-03-10 08" as a wall-clock hour, read field by field: a local QDateTime would lose the hour that summer
// time skips.
std::optional<QDateTime> hourOfText(const QString& text)
{
    const QStringList fields = text.split(u' ', Qt::SkipEmptyParts);
    if (fields.size() != 2)
        return std::nullopt;
    const QDate date = QDate::fromString(fields[0], u"yyyy-MM-dd"_s);
    const QTime time = QTime::fromString(fields[1], u"HH"_s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return wallHour(date, time.hour());
}

void logDropped(const QString& piece, const QString& why)
{
    qCDebug(lcTalvoro).noquote() << u"Bekleyen saatlik özet atlandı (%1): %2"_s.arg(why, piece);
}

} // namespace

QDateTime wallHour(const QDate& date, int hour)
{
    return QDateTime(date, QTime(hour, 0), Qt::UTC);
}

QDateTime wallHourOf(const QDateTime& time)
{
    return wallHour(time.date(), time.time().hour());
}

QDateTime nextWallHour(const QDateTime& hour)
{
    return wallHourOf(hour).addSecs(3600);
}

QList<QDateTime> mergeHours(QList<QDateTime> a, const QList<QDateTime>& b)
{
    a.append(b);
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

QList<QDateTime> withoutHours(const QList<QDateTime>& a, const QList<QDateTime>& b)
{
    const QSet<QDateTime> gone(b.cbegin(), b.cend());
    QList<QDateTime> out;
    for (const QDateTime& h : mergeHours(a, {})) {
        if (!gone.contains(h))
            out.append(h);
    }
    return out;
}

QString hourListText(const QList<QDateTime>& hours)
{
    QStringList pieces;
    qsizetype i = 0;
    while (i < hours.size()) {
        const QDateTime first = wallHourOf(hours[i]);
        int following = 0;
        QDateTime last = first;
        while (i + 1 < hours.size() && following + 1 < kMostHoursOfAChange
               && wallHourOf(hours[i + 1]) == nextWallHour(last)) {
            last = wallHourOf(hours[++i]);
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
        const QString piece = raw.trimmed();
        const QStringList parts = piece.split(u'+');
        const std::optional<QDateTime> first = parts.size() <= 2 ? hourOfText(parts[0]) : std::nullopt;
        bool ok = true;
        const int following = parts.size() == 2 ? parts[1].trimmed().toInt(&ok) : 0;
        if (!first || !ok || following < 0) {
            logDropped(piece, u"okunamadı"_s);
            continue;
        }
        if (following >= kMostHoursOfAChange) {
            logDropped(piece, u"bir değişikliğin saatlerinden uzun"_s);
            continue;
        }
        QDateTime h = *first;
        for (int n = 0; n <= following; ++n) {
            hours.append(h);
            h = nextWallHour(h);
        }
    }
    return mergeHours(hours, {});
}

} // namespace talvoro
