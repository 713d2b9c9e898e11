/*
 * Works out how well a unit's machines were used over a range of days and turns the result into a
 * PDF. computeOeeReport first spreads the planned shift time over machines and days, then adds the
 * production rows, then values the scrap; the scrap step needs the per-part sums that the
 * production step leaves behind, so the order is fixed. The ratio functions read the finished sums
 * of a line and keep nothing themselves. oeeReportDocument formats lines through oeeCells into
 * tables and notes, and oeeReportPdf renders them. Loading is kept apart from computing, so the
 * figures depend on the arguments alone.
 */
#include "reports/oee_report.h"

#include "core/calendar.h"
#include "reports/report_pdf.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

QDateTime startOfDay(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// A ratio, none for a zero divisor or anything not finite.
std::optional<double> ratio(double a, double b)
{
    if (b == 0)
        return std::nullopt;
    const double r = a / b;
    // Catches a NaN or infinite operand and a quotient that overflows, so no such value reaches a
    // cell.
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

QString percent(std::optional<double> value)
{
    // The sign stands in front, as Turkish writes percentages: 0.75 is passed on as 75. No value
    // gives an empty cell rather than a zero.
    return value ? u"%"_s + ReportPdf::_num(*value * 100, 1) : QString();
}

QString hours(double seconds)
{
    return ReportPdf::_num(seconds / 3600, 1);
}

// Machine and day lines get the same two amounts through here, so both views of a production row
// stay in step.
void addTo(OeeLine& line, double processing, double ideal)
{
    line.processingSeconds += processing;
    line.idealSeconds += ideal;
}

// Ideal seconds and pieces of one part on one machine and day. Their quotient is the average ideal
// time per piece, at which scrap is valued.
struct PartDay {
    double ideal = 0;
    double count = 0;
};

// The control character between the fields keeps different triples apart: without it "a" + "bc"
// and "ab" + "c" would give one key. Production and scrap must both build their keys here, or
// scrap finds no pieces.
QString partDayKey(const QString& machineId, const QDate& day, const QString& part)
{
    return machineId + u'\x1f' + day.toString(Qt::ISODate) + u'\x1f' + part;
}

// Explains the star that oeeCells puts behind performance and OEE.
const QString kLooseNote = u"* Hedef süresi gerçekleşenden uzun parça içerir; o parçanın performansı %100 sayıldı "
                           u"(parçalar aşağıda listelenir). Hedef süreler düzeltilmeli."_s;

// The loose note stands a little below its table.
PdfParagraph looseNote()
{
    PdfParagraph note = ReportPdf::_note(kLooseNote);
    note.spaceAbove = 4;
    return note;
}

QString twoDecimals(double value)
{
    return ReportPdf::_num(value, 2);
}

} // namespace

// A shift belongs wholly to the day it starts. One across midnight from minute 1320 to minute 360
// gives 28800 seconds to that day and none to the next; with now at 23:30 on the starting day it
// gives 5400.
qint64 plannedSeconds(const QDate& day, const QList<Shift>& shifts, const QDateTime& now)
{
    const QDateTime midnight = startOfDay(day);
    qint64 sum = 0;
    for (const Shift& s : shifts) {
        const QDateTime start = midnight.addSecs(qint64(s.startMinute) * 60);
        QDateTime end = (s.acrossMidnight() ? startOfDay(day.addDays(1)) : midnight).addSecs(qint64(s.endMinute) * 60);
        if (end > now)
            end = now;
        // A shift that has not begun by now has its end cut to before its start; it adds nothing
        // instead of a negative time.
        if (start < end)
            sum += start.secsTo(end);
    }
    return sum;
}

OeeReport computeOeeReport(const QDate& first, const QDate& last, const QList<ActiveMachine>& machines,
                           const QDateTime& now, const QList<OeeProduction>& productions, const QList<OeeScrap>& scrap,
                           const QList<Shift>& shifts)
{
    OeeReport report;
    // Maps a machine id to its position in report.machines, so rows are assigned without a search.
    // Positions stay valid while the list grows, which pointers would not.
    QHash<QString, qsizetype> machineOf;
    for (const ActiveMachine& m : machines) {
        machineOf.insert(m.id, report.machines.size());
        report.machines.append({m.id, m.name, {}});
    }
    QHash<QDate, qsizetype> dayOf;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const qint64 p = plannedSeconds(d, shifts, now);
        // A day without planned time gets no day line. Production on it still counts for its
        // machine and for the total.
        if (p <= 0)
            continue;
        dayOf.insert(d, report.days.size());
        report.days.append({d, {}});
        // A day line covers all machines together: three machines with 28800 planned seconds each
        // give 86400, while each machine line gets 28800 for that day.
        report.days.last().line.plannedSeconds = double(machines.size()) * double(p);
        for (OeeMachineLine& m : report.machines)
            m.line.plannedSeconds += double(p);
    }

    QHash<QString, qsizetype> looseOf;
    QHash<QString, PartDay> partDays;
    for (const OeeProduction& row : productions) {
        const auto m = machineOf.constFind(row.machineId);
        // Rows of machines outside the list, or without processing time, are left out entirely;
        // their pieces do not count towards scrap valuation either.
        if (m == machineOf.constEnd() || row.processingSeconds <= 0)
            continue;
        OeeLine& machineLine = report.machines[*m].line;
        const auto d = dayOf.constFind(row.day);
        // Null on a day without planned time, hence the checks before each use.
        OeeLine* dayLine = d == dayOf.constEnd() ? nullptr : &report.days[*d].line;
        double ideal = row.processingSeconds;
        // With a target of 60 s, 100 pieces are worth 6000 ideal seconds. If they took 8000 s,
        // performance is 75 %. If they took 5000 s, the target is loose: the row is flagged and
        // its ideal time is cut to 5000, so no row exceeds 100 %. A row without a target takes its
        // processing time as ideal, which is also 100 %.
        if (row.targetSeconds && *row.targetSeconds > 0) {
            ideal = *row.targetSeconds * row.count;
            if (row.processingSeconds < ideal) {
                const QString key = row.machineId + u'\x1f' + row.partLabel;
                auto it = looseOf.constFind(key);
                if (it == looseOf.constEnd()) {
                    it = looseOf.insert(key, report.looseTargets.size());
                    // Starts with zero sums because the lines below add this first row like any
                    // later one; only the target is taken from it.
                    report.looseTargets.append({row.machineId, row.partLabel, *row.targetSeconds, 0, 0});
                }
                report.looseTargets[*it].processingSeconds += row.processingSeconds;
                report.looseTargets[*it].count += row.count;
                machineLine.loose = true;
                if (dayLine)
                    dayLine->loose = true;
                ideal = row.processingSeconds;
            }
        } else {
            report.untargetedSeconds += row.processingSeconds;
        }
        addTo(machineLine, row.processingSeconds, ideal);
        if (dayLine)
            addTo(*dayLine, row.processingSeconds, ideal);
        // Filed under the part id, or under the label where the row has no id. The ideal time
        // stored is the one after the cut for loose targets.
        PartDay& pd = partDays[partDayKey(row.machineId, row.day, row.partId.value_or(row.partLabel))];
        pd.ideal += ideal;
        pd.count += row.count;
    }

    for (const OeeScrap& s : scrap) {
        const auto m = machineOf.constFind(s.machineId);
        if (m == machineOf.constEnd())
            continue;
        // A missing key gives a zero PartDay, so scrap without production of that part on that
        // machine and day is skipped and the division below never meets a zero. With 100 pieces
        // worth 6000 ideal seconds, 5 scrapped pieces cost 300.
        const PartDay pd = partDays.value(partDayKey(s.machineId, s.day, s.partId));
        if (pd.count <= 0)
            continue;
        // Valued at the part's average ideal time of that machine and day, never beyond that day's pieces.
        const double scrapIdeal = std::min(s.count, pd.count) * pd.ideal / pd.count;
        report.machines[*m].line.scrapIdealSeconds += scrapIdeal;
        const auto d = dayOf.constFind(s.day);
        if (d != dayOf.constEnd())
            report.days[*d].line.scrapIdealSeconds += scrapIdeal;
    }

    // Summed over machines, not days, so that production on days without planned time is included.
    for (const OeeMachineLine& m : report.machines) {
        report.total.plannedSeconds += m.line.plannedSeconds;
        report.total.processingSeconds += m.line.processingSeconds;
        report.total.idealSeconds += m.line.idealSeconds;
        report.total.scrapIdealSeconds += m.line.scrapIdealSeconds;
        report.total.loose = report.total.loose || m.line.loose;
    }
    return report;
}

// The strings and dates are taken by value because the coroutine may still need them after the
// caller has moved on. The repository is a reference and must outlive the task. The time at which
// shifts are cut comes with the data.
QCoro::Task<OeeReport> loadOeeReport(ReportRepository& repository, QString unit, QDate first, QDate last)
{
    const OeeReportData data = co_await loadOeeReportData(repository, unit, first, last);
    co_return computeOeeReport(first, last, data.machines, data.now, data.productions, data.scrap, data.shifts);
}

std::optional<double> oeeAvailability(const OeeLine& line)
{
    return ratio(line.processingSeconds, line.plannedSeconds);
}

std::optional<double> oeePerformance(const OeeLine& line)
{
    return ratio(line.idealSeconds, line.processingSeconds);
}

double oeeQuality(const OeeLine& line)
{
    // Without ideal time there is nothing to lose, so quality is neutral. Otherwise 6000 ideal
    // seconds with 300 of scrap give 0.95.
    if (line.idealSeconds == 0)
        return 1;
    return ratio(line.idealSeconds - line.scrapIdealSeconds, line.idealSeconds).value_or(1);
}

std::optional<double> oeeValue(const OeeLine& line)
{
    // The product of the three ratios, in which processing and ideal time cancel out. For 10000
    // planned, 8000 processing, 6000 ideal and 300 scrap seconds, 0.8 × 0.75 × 0.95 and 5700 /
    // 10000 both give 0.57. A machine that stood still thus gets 0, though its performance has no
    // value.
    return ratio(line.idealSeconds - line.scrapIdealSeconds, line.plannedSeconds);
}

QStringList oeeCells(const OeeLine& line)
{
    const QString star = line.loose ? u" *"_s : QString();
    return {hours(line.plannedSeconds),           hours(line.processingSeconds), percent(oeeAvailability(line)),
            percent(oeePerformance(line)) + star, percent(oeeQuality(line)),     percent(oeeValue(line)) + star};
}

PdfDocument oeeReportDocument(const QString& title, const OeeReport& report)
{
    QList<PdfElement> body;
    body.append(ReportPdf::_table(
        {u"PLANLANAN (sa)"_s, u"İŞLEME (sa)"_s, u"KULLANILABİLİRLİK"_s, u"PERFORMANS"_s, u"KALİTE"_s, u"OEE"_s},
        {oeeCells(report.total)}, {1.0, 1.0, 1.2, 1.0, 0.8, 0.8}, {0, 1, 2, 3, 4, 5}));

    QList<QStringList> machineRows;
    // One flag per table row, in the same order as machineRows. The lambda holds its own copy, so
    // it stays usable after this function returns. Columns 4 and 6 are performance and OEE, one
    // further right than in the array of oeeCells plus one for the name.
    QList<bool> machineLoose;
    bool anyMachineLoose = false;
    for (const OeeMachineLine& m : report.machines) {
        machineRows.append(QStringList{m.machineName} + oeeCells(m.line));
        machineLoose.append(m.line.loose);
        anyMachineLoose = anyMachineLoose || m.line.loose;
    }
    body.append(ReportPdf::_heading(u"Makinalar"_s));
    body.append(ReportPdf::_table(
        {u"MAKİNA"_s, u"PLANLANAN (sa)"_s, u"İŞLEME (sa)"_s, u"KULL."_s, u"PERF."_s, u"KALİTE"_s, u"OEE"_s},
        machineRows, {1.4, 1.1, 1.0, 0.8, 0.8, 0.8, 0.8}, {1, 2, 3, 4, 5, 6},
        [machineLoose](int row, int column) { return machineLoose.value(row) && (column == 4 || column == 6); },
        QStringList{u"TOPLAM"_s} + oeeCells(report.total)));
    if (anyMachineLoose)
        body.append(looseNote());

    QList<QStringList> dayRows;
    // Same pattern with two leading cells, date and day name, which moves performance and OEE to
    // columns 5 and 7. The flag is separate from the machines' one, since a loose row on a day
    // without planned time marks its machine but no day.
    QList<bool> dayLoose;
    bool anyDayLoose = false;
    for (const OeeDayLine& d : report.days) {
        dayRows.append(QStringList{d.day.toString(u"dd.MM.yyyy"_s), dayName(d.day)} + oeeCells(d.line));
        dayLoose.append(d.line.loose);
        anyDayLoose = anyDayLoose || d.line.loose;
    }
    body.append(ReportPdf::_heading(u"Günlük"_s));
    body.append(ReportPdf::_table(
        {u"TARİH"_s, u"GÜN"_s, u"PLANLANAN (sa)"_s, u"İŞLEME (sa)"_s, u"KULL."_s, u"PERF."_s, u"KALİTE"_s, u"OEE"_s},
        dayRows, {1.0, 1.0, 1.1, 1.0, 0.8, 0.8, 0.8, 0.8}, {2, 3, 4, 5, 6, 7},
        [dayLoose](int row, int column) { return dayLoose.value(row) && (column == 5 || column == 7); }));
    if (anyDayLoose)
        body.append(looseNote());

    if (!report.looseTargets.isEmpty()) {
        QHash<QString, QString> names;
        for (const OeeMachineLine& m : report.machines)
            names.insert(m.machineId, m.machineName);
        QList<QStringList> looseRows;
        for (const LooseTarget& t : report.looseTargets) {
            // Real seconds per piece over the loose rows only: 5000 s for 100 pieces show as 50
            // beside a target of 60. An id without a name is shown as it is.
            looseRows.append({names.value(t.machineId, t.machineId), t.partLabel, twoDecimals(t.targetSeconds),
                              twoDecimals(ratio(t.processingSeconds, t.count).value_or(0))});
        }
        body.append(ReportPdf::_heading(u"Hedef süresi gerçekleşenden uzun parçalar (performans %100 sayıldı)"_s));
        body.append(ReportPdf::_table({u"MAKİNA"_s, u"PARÇA"_s, u"HEDEF (sn)"_s, u"GERÇEK (sn/parça)"_s}, looseRows,
                                      {0.8, 3.6, 1.0, 1.2}, {2, 3}));
    }

    // Both sums skip the same rows, so the share lies between 0 and 100; it is 0 when nothing was
    // processed.
    const double untargetedShare = ratio(report.untargetedSeconds, report.total.processingSeconds).value_or(0) * 100;
    body.append(PdfSpace{12});
    body.append(ReportPdf::_note(u"OEE = Kullanılabilirlik × Performans × Kalite."_s));
    body.append(ReportPdf::_note(u"Planlanan: Tanımlı vardiyaların süresi (bugün için şu ana kadar). "
                                 u"Kullanılabilirlik: İşleme süresi / planlanan."_s));
    body.append(ReportPdf::_note(u"Performans: Hedef süre (bir parçanın süresi) × katsayılı adet / işleme süresi. "
                                 u"Hedefi olmayan parçalarda %100 sayılır; işleme süresinin %"_s
                                 + ReportPdf::_num(untargetedShare, 1) + u"'i hedefsiz parçalarda."_s));
    body.append(ReportPdf::_note(u"Kalite: Sağlam parçaların ideal süresi / bütün parçaların ideal süresi; fire, Fire "
                                 u"ekranında girilen kayıtlardan gelir (fire girilmemişse %100)."_s));

    PdfDocument document = ReportPdf::_document(title);
    document.flows.append(ReportPdf::_flow(title, body));
    return document;
}

// Title and report are copies owned by the coroutine, independent of what the caller does with its
// own.
QCoro::Task<QByteArray> oeeReportPdf(QString title, OeeReport report)
{
    const PdfDocument document = oeeReportDocument(title, report);
    co_return ReportPdf::build(document);
}

} // namespace talvoro
