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

// The last hour a change of this program can have left, as of the program's clock now. There is no first: a kept
// hour, however old, is an hour whose summary is still wrong, and a clock set ahead makes recent hours look old.
QDateTime lastReachableHour()
{
    // The hours are the server's wall clock, and the server may keep another time zone than this computer: its hour
    // may be up to a day ahead of ours.
    return wallHourOf(Clock::now()).addDays(1);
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

namespace {

// The pieces of a stored text as their first and last hour, in the text's order; what cannot be a change's hours is
// left out with a line in the debug log.
QList<std::pair<QDateTime, QDateTime>> storedPieces(const QString& text)
{
    QList<std::pair<QDateTime, QDateTime>> pieces;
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
        pieces.append({*first, first->addSecs(qint64(following) * 3600)});
    }
    return pieces;
}

// The hours from `from` through `to` as one piece of text.
QString runText(const QDateTime& from, const QDateTime& to)
{
    const qint64 following = from.secsTo(to) / 3600;
    return from.toString(kHourFormat) + (following > 0 ? u'+' + QString::number(following) : QString());
}

void appendHours(QList<QDateTime>& to, const QDateTime& from, const QDateTime& last)
{
    for (QDateTime h = from; h <= last; h = nextWallHour(h))
        to.append(h);
}

} // namespace

StoredHours readStoredHours(const QString& text)
{
    const QDateTime last = lastReachableHour();
    StoredHours read;
    QStringList beyond;
    for (const auto& [first, end] : storedPieces(text)) {
        // Cut where the clock's reach ends before a single hour is made; the rest stays in the file.
        const QDateTime to = std::min(end, last);
        if (first > to) {
            beyond << runText(first, end);
            logDropped(runText(first, end), u"bilgisayarın saatine göre henüz gelmemiş saat; dosyada kalıyor"_s);
            continue;
        }
        if (to != end) {
            beyond << runText(to.addSecs(3600), end);
            logDropped(runText(first, end),
                       u"bir kısmı bilgisayarın saatine göre henüz gelmemiş saatlerde; %1 ile %2 arası hesaplanır, "
                       u"kalanı dosyada kalıyor"_s.arg(first.toString(kHourFormat), to.toString(kHourFormat)));
        }
        appendHours(read.hours, first, to);
    }
    read.hours = mergeHours(read.hours, {});
    read.beyond = beyond.join(u", "_s);
    return read;
}

QList<QDateTime> everyStoredHour(const QString& text)
{
    QList<QDateTime> hours;
    for (const auto& [first, end] : storedPieces(text))
        appendHours(hours, first, end);
    return mergeHours(hours, {});
}

QList<QDateTime> hoursInReach(const QList<QDateTime>& hours)
{
    const QDateTime last = lastReachableHour();
    QList<QDateTime> out;
    for (const QDateTime& h : hours) {
        if (h <= last)
            out.append(h);
    }
    return out;
}

QList<QDateTime> hourListOf(const QString& text)
{
    return readStoredHours(text).hours;
}

} // namespace talvoro
