/*
 * Turns part runs, machines and live rows into what the part assignment views show: day bars,
 * labels, colours, groups and states. The history side takes the first midnight from the rights
 * code, cuts runs into pieces per day and places each piece on a bar by its minutes. The live side
 * reads the text coefficient of a row, scales the target with it and leaves the state to
 * decideState. The functions keep no state of their own, and "now" comes from the caller, so texts
 * and days can follow the server's clock.
 */
#include "ui/assign/part_assign_logic.h"

#include "core/count_coeff.h"
#include "core/part_color.h"
#include "core/turkish.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// Each unit is cut down, never rounded up: 59 seconds is "az önce", 3599 seconds is 59 dk, 7300
// seconds is 2 sa and 90000 seconds is 1 gün.
QString agoText(const std::optional<QDateTime>& time, const QDateTime& now)
{
    if (!time || !time->isValid())
        return u"—"_s;
    const qint64 seconds = time->secsTo(now);
    const qint64 minutes = seconds / 60; // cut toward zero: a future time gives 0 or less
    if (minutes < 1)
        return u"az önce"_s;
    if (minutes < 60)
        return QString::number(minutes) + u" dk önce"_s;
    const qint64 hours = seconds / 3600;
    if (hours < 24)
        return QString::number(hours) + u" sa önce"_s;
    return QString::number(seconds / 86400) + u" gün önce"_s;
}

QString oneDecimal(std::optional<double> value)
{
    if (!value)
        return {};
    return QString::number(*value, 'f', 1).replace(u'.', u',');
}

QList<RunDay> splitRunsByDay(const QList<PartRun>& runs, const QDateTime& from, const QDateTime& now)
{
    QList<RunDay> days;
    const QDate first = from.date();
    // Filled without gaps from the newest day down, so a day's index is its distance from today;
    // the lookup below relies on this.
    for (QDate d = now.date(); d.isValid() && d >= first; d = d.addDays(-1))
        days.append(RunDay{QDateTime(d, QTime(0, 0)), {}});
    if (days.isEmpty())
        return days;
    const QDate newest = now.date();
    for (int i = 0; i < runs.size(); ++i) {
        const PartRun& run = runs[i];
        const QDateTime s = run.start;
        const QDateTime e = run.end;
        if (!s.isValid() || !e.isValid())
            continue;
        // Walks the midnights from the run's first day up to its end. A run from 22:00 to 02:00
        // gives 1320–1440 on the first day and 0–120 on the next.
        for (QDateTime d(s.date(), QTime(0, 0)); d <= e; d = QDateTime(d.date().addDays(1), QTime(0, 0))) {
            const QDateTime next(d.date().addDays(1), QTime(0, 0));
            const QDateTime lo = std::max(s, d);
            const QDateTime hi = std::min(e, next);
            // A run ending at midnight reaches the next day with lo equal to hi and is dropped
            // there. The second test keeps a run whose start and end are the same moment, which
            // would otherwise vanish.
            if (!(lo < hi || e == s))
                continue;
            // Parts of a run that lie before the first day or after today have no entry in the
            // list and are left out, while its other days stay.
            const qint64 index = d.date().daysTo(newest);
            if (index < 0 || index >= days.size())
                continue;
            days[index].pieces.append(RunPiece{run, i, d.secsTo(lo) / 60.0, d.secsTo(hi) / 60.0});
        }
    }
    return days;
}

QRectF pieceRect(double startMinute, double endMinute, double width, double height)
{
    if (width <= 0)
        return QRectF(0, 0, 0, height);
    // On a bar 720 wide, one minute would be 0.5 and is widened to 3. The outer min comes last so
    // that a bar narrower than 3 still holds its piece.
    const double w = std::min(std::max((endMinute - startMinute) * width / 1440.0, 3.0), width);
    // Moves a widened piece left when it would stick out: minutes 1439–1440 on a bar 720 wide
    // start at 717 instead of 719.5.
    const double left = std::max(0.0, std::min(startMinute * width / 1440.0, width - w));
    return QRectF(left, 0, w, height);
}

double hourLabelLeft(int hour, double width)
{
    // Centres a label taken as 16 wide on its hour. At width 240, hour 24 gives 232 and is held at
    // 224, and hour 0 gives -8 and is held at 0.
    const double x = hour * width / 24.0 - 8;
    return std::max(0.0, std::min(x, width - 16));
}

QString dayLabel(const QDate& day)
{
    static const QStringList names{u"Pazartesi"_s, u"Salı"_s,      u"Çarşamba"_s, u"Perşembe"_s,
                                   u"Cuma"_s,      u"Cumartesi"_s, u"Pazar"_s};
    const QString two = u"%1.%2 "_s.arg(day.day(), 2, 10, QChar(u'0')).arg(day.month(), 2, 10, QChar(u'0'));
    return two + names.value(day.dayOfWeek() - 1).left(3);
}

int historyDays(const QString& rightsCode)
{
    if (rightsCode == u"YONETICI"_s)
        return 30;
    if (rightsCode == u"BIRIM AMIRI"_s)
        return 3;
    return 1;
}

QString historyNote(const QString& rightsCode)
{
    const int days = historyDays(rightsCode);
    return days == 1 ? u"bugün"_s : u"son "_s + QString::number(days) + u" gün"_s;
}

QDateTime historyFrom(const QString& rightsCode, const QDateTime& now)
{
    // Today is one of the days, hence the minus one: with 3 days on the 14th, history starts on
    // the 12th at 00:00.
    return QDateTime(now.date(), QTime(0, 0)).addSecs(-qint64(historyDays(rightsCode) - 1) * 24 * 3600);
}

// Needs the runs ordered from oldest to newest. For parts A, B, B with B active it returns the
// start of the second run; for B, B it returns the first run with atLeast set, as the part may
// have started before the list does.
std::optional<ActiveSince> activeSince(const QList<PartRun>& runs, const QString& lastPart)
{
    if (runs.isEmpty() || runs.last().partId != lastPart)
        return std::nullopt;
    qsizetype i = runs.size() - 1;
    while (i > 0 && runs[i - 1].partId == lastPart)
        --i;
    return ActiveSince{runs[i].start, i == 0};
}

QString activeSinceText(const ActiveSince& since, const QDateTime& now)
{
    const QString time =
        since.start.date() == now.date() ? since.start.toString(u"HH:mm"_s) : since.start.toString(u"dd.MM HH:mm"_s);
    return (since.atLeast ? u"en az "_s : QString()) + time + u"'den beri"_s;
}

std::optional<double> coeffOfText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString coeffSuffix(std::optional<double> coeff)
{
    if (!coeff || *coeff == 1.0)
        return {};
    return u" · ×"_s + formatCoeff(*coeff);
}

MachineState liveStateOfRow(const RowValues& row)
{
    // A missing, unreadable, zero or negative coefficient leaves the target as it is. With a
    // coefficient of 2, a target of 30 is judged as 60.
    double k = 1.0;
    if (const std::optional<double> read = coeffOfText(row.value(u"KATSAYI"_s)); read && *read > 0)
        k = *read;
    return decideState(row.intOf(u"LASTHELLO_EPOCH"_s), row.intOf(u"LASTPARTDATE_EPOCH"_s), row.intOf(u"ZAMAN_EPOCH"_s),
                       row.dbl(u"ORTALAMA"_s), row.dbl(u"TARGETDURATION"_s) * k);
}

QHash<QString, MachineState> liveStates(const Rows& rows)
{
    QHash<QString, MachineState> states;
    // If a machine has several rows, the last one wins.
    for (const RowValues& row : rows)
        states.insert(row.str(u"MACHINEID"_s), liveStateOfRow(row));
    return states;
}

QList<Part> filterParts(const QList<Part>& parts, const QString& search)
{
    QList<Part> out;
    for (const Part& part : parts) {
        if (matchesSearch(search, {part.partId, part.text}))
            out.append(part);
    }
    return out;
}

QHash<QString, QStringList> machinesPerPart(const QList<AssignMachine>& machines)
{
    QHash<QString, QStringList> map;
    for (const AssignMachine& m : machines) {
        if (!m.lastPart.isEmpty())
            map[m.lastPart].append(m.machineText);
    }
    return map;
}

QHash<QString, Part> AssignPageData::partsById() const
{
    QHash<QString, Part> map;
    for (const Part& part : parts)
        map.insert(part.partId, part);
    return map;
}

// Points into machines, so the result must not be kept once that list is replaced.
const AssignMachine* AssignPageData::selectedMachineRow() const
{
    if (!selectedMachine)
        return nullptr;
    for (const AssignMachine& m : machines) {
        if (m.machineId == *selectedMachine)
            return &m;
    }
    return nullptr;
}

QColor partColourOf(const QHash<QString, Part>& partsById, const QString& partId)
{
    const auto it = partsById.constFind(partId);
    const RgbColor c = partColor(it == partsById.constEnd() ? std::nullopt : it->colour, partId);
    return QColor(c.red, c.green, c.blue);
}

QList<MachineGroup> machineGroups(const QList<ScreenGroup>& groups, const QList<AssignMachine>& machines)
{
    // The map points into the caller's list, which stays unchanged while the groups are built.
    QHash<QString, const AssignMachine*> byId;
    for (const AssignMachine& m : machines)
        byId.insert(m.machineId, &m);
    QList<MachineGroup> out;
    for (const ScreenGroup& g : groups) {
        // A group is kept even when none of its machines are on the page, so entry i of the result
        // still belongs to groups[i]. Ids without a loaded machine are skipped.
        MachineGroup group{g.id, {}};
        for (const QString& id : g.machineIds) {
            if (const AssignMachine* m = byId.value(id))
                group.machines.append(*m);
        }
        out.append(group);
    }
    out.append(MachineGroup{u"Tümü"_s, machines});
    return out;
}

bool slowerThanTarget(std::optional<double> last, std::optional<double> target)
{
    return last && target && *target > 0 && *last > *target;
}

} // namespace talvoro
