#include "core/hour_list.h"

#include "core/clock.h"
#include "core/log.h"

#include <QSet>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <optional>
#include <utility>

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

// The first and the last hour a change of this program can have left, as of the program's clock now.
std::pair<QDateTime, QDateTime> reachableHours()
{
    const QDateTime now = Clock::now();
    // A change reaches kMostAssignDaysBack days back from its day; a window left open over midnight makes that day
    // yesterday.
    const QDateTime first = wallHour(now.date().addDays(-(kMostAssignDaysBack + 1)), 0);
    // The hours are the server's wall clock, and the server may keep another time zone than this computer: its hour
    // may be up to a day ahead of ours.
    const QDateTime last = wallHourOf(now).addDays(1);
    return {first, last};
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

StoredHours readStoredHours(const QString& text)
{
    const std::pair<QDateTime, QDateTime> window = reachableHours();
    StoredHours read;
    QStringList beyond;
    // The hours from `from` through `to` as one piece of text.
    const auto runText = [](const QDateTime& from, const QDateTime& to) {
        const qint64 following = from.secsTo(to) / 3600;
        return from.toString(kHourFormat) + (following > 0 ? u'+' + QString::number(following) : QString());
    };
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
        // Cut to what a change can have left before a single hour is made; the rest stays in the file.
        const QDateTime last = first->addSecs(qint64(following) * 3600);
        const QDateTime from = std::max(*first, window.first);
        const QDateTime to = std::min(last, window.second);
        if (from > to) {
            beyond << runText(*first, last);
            logDropped(piece, u"bilgisayarın saatine göre bir değişikliğin bırakamayacağı saat; dosyada kalıyor"_s);
            continue;
        }
        if (from != *first || to != last) {
            if (from != *first)
                beyond << runText(*first, from.addSecs(-3600));
            if (to != last)
                beyond << runText(to.addSecs(3600), last);
            logDropped(
                piece,
                u"bir kısmı bilgisayarın saatine göre bir değişikliğin bırakamayacağı saatlerde; %1 ile %2 arası "
                u"hesaplanır, kalanı dosyada kalıyor"_s.arg(from.toString(kHourFormat), to.toString(kHourFormat)));
        }
        for (QDateTime h = from; h <= to; h = nextWallHour(h))
            read.hours.append(h);
    }
    read.hours = mergeHours(read.hours, {});
    read.beyond = beyond.join(u", "_s);
    return read;
}

QList<QDateTime> hourListOf(const QString& text)
{
    return readStoredHours(text).hours;
}

} // namespace talvoro
