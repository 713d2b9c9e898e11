/*
 * Answers which reports exist, which periods and files each one offers, and what dates, titles and
 * file names belong to a chosen output. The catalogue built by makeKinds is the source:
 * periodOfOutput and isWorkbook search it in reverse, and titles, file names and date ranges
 * branch on the period found there. ReportDates::of turns one anchor date into the dates and texts
 * these functions share. The remaining functions take remembered or typed text and replace or
 * reject what does not fit. Nothing is kept between calls but two constant lists built on first
 * use.
 */
#include "ui/reports/reports_logic.h"

#include "core/calendar.h"
#include "data/sql_params.h"
#include "reports/report_files.h"

#include <algorithm>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

using O = ReportOutput;
using P = ReportPeriod;
using N = ReportNeed;

// The missing format stays an empty optional. An empty optional is unequal to every output, so the
// searches by output pass over it without a separate test.
ReportOutputs pdfOnly(O o)
{
    return {o, std::nullopt};
}
ReportOutputs xlsxOnly(O o)
{
    return {std::nullopt, o};
}
ReportOutputs both(O pdf, O xlsx)
{
    return {pdf, xlsx};
}

// Order carries meaning: the first kind is the fallback of restoreChoices, the first period of a
// kind is its default, and a group takes its place in reportGroups from its first kind. The keys
// are what is remembered between runs, so a renamed key drops the stored choice back to the first
// kind. Each ReportOutput stands here exactly once; one left out would count as daily in
// periodOfOutput and as no workbook in isWorkbook.
QList<ReportKind> makeKinds()
{
    return {
        {u"calisma"_s,
         u"Üretim"_s,
         u"today"_s,
         u"Çalışma Raporu"_s,
         u"Birim makinalarının adet, süre ve verim tablosu; haftalık ve aylıkta gün gün."_s,
         {N::unit, N::shift},
         {{P::day, pdfOnly(O::daily)}, {P::week, pdfOnly(O::weekly)}, {P::month, pdfOnly(O::monthly)}}},
        {u"genel"_s,
         u"Üretim"_s,
         u"summarize"_s,
         u"Makina Genel Raporu"_s,
         u"Tüm makinalar: vardiyalardaki çalışma ve işleme süresi, üretilen, fire ve sağlam adet."_s,
         {},
         {{P::week, both(O::summaryWeekly, O::summaryWeeklyExcel)},
          {P::month, both(O::summaryMonthly, O::summaryMonthlyExcel)},
          {P::year, both(O::summaryYearly, O::summaryYearlyExcel)}}},
        {u"capraz"_s,
         u"Üretim"_s,
         u"grid_on"_s,
         u"Çapraz Tablo"_s,
         u"Parça × makina üretim adetleri (tüm birimler)."_s,
         {},
         {{P::week, xlsxOnly(O::crossWeekly)}, {P::month, xlsxOnly(O::crossMonthly)}}},
        {u"detay"_s,
         u"Üretim"_s,
         u"list_alt"_s,
         u"Makina Günlük Detay"_s,
         u"Seçili makinanın gün içindeki tüm üretim kayıtları."_s,
         {N::unit, N::machine},
         {{P::day, xlsxOnly(O::machineDetail)}}},
        {u"oee"_s,
         u"Verimlilik"_s,
         u"speed"_s,
         u"OEE Raporu"_s,
         u"Birim makinalarının kullanılabilirlik, performans ve OEE değerleri."_s,
         {N::unit},
         {{P::week, pdfOnly(O::oeeWeekly)}, {P::month, pdfOnly(O::oeeMonthly)}}},
        {u"durus"_s,
         u"Verimlilik"_s,
         u"report_problem"_s,
         u"Duruş Nedenleri Raporu"_s,
         u"Tüm makinalar: vardiyalardaki duruş süresi, nedenlere göre ve açıklanmamış kısmı."_s,
         {},
         {{P::week, both(O::stopWeekly, O::stopWeeklyExcel)},
          {P::month, both(O::stopMonthly, O::stopMonthlyExcel)},
          {P::year, both(O::stopYearly, O::stopYearlyExcel)}}},
        {u"fire"_s,
         u"Verimlilik"_s,
         u"delete_sweep"_s,
         u"Fire Raporu"_s,
         u"Tüm makinalar: üretilen, fire ve sağlam adet; firesi olan iş kodları ve nedenler."_s,
         {},
         {{P::week, both(O::scrapWeekly, O::scrapWeeklyExcel)},
          {P::month, both(O::scrapMonthly, O::scrapMonthlyExcel)},
          {P::year, both(O::scrapYearly, O::scrapYearlyExcel)}}},
        {u"hedef"_s,
         u"Verimlilik"_s,
         u"rule"_s,
         u"Hedef Süre Denetimi"_s,
         u"Parça hedef sürelerinin gerçekleşenle karşılaştırması."_s,
         {N::unit, N::threshold},
         {{P::month, pdfOnly(O::targetAudit)}}},
        {u"personel"_s,
         u"Personel"_s,
         u"groups"_s,
         u"Personel Raporu"_s,
         u"Birim personelinin makinada süresi, vardiya dışı süresi ve adedi."_s,
         {N::unit},
         {{P::week, pdfOnly(O::personelWeekly)}, {P::month, both(O::personelMonthly, O::personelExcel)}}},
        {u"kisi"_s,
         u"Personel"_s,
         u"person"_s,
         u"Kişi Raporu"_s,
         u"Seçili personelin gün gün ve makina makina çalışması."_s,
         {N::person},
         {{P::week, pdfOnly(O::personWeekly)}, {P::month, pdfOnly(O::personMonthly)}}},
    };
}

} // namespace

bool ReportKind::offers(ReportPeriod period) const
{
    for (const auto& p : periods)
        if (p.first == period)
            return true;
    return false;
}

// A period the kind does not offer gives two empty optionals, the same as "no file", so a caller
// can test pdf and xlsx without asking offers() first.
ReportOutputs ReportKind::outputs(ReportPeriod period) const
{
    for (const auto& p : periods)
        if (p.first == period)
            return p.second;
    return {};
}

QStringList ReportKind::badges() const
{
    // Collected over all periods, so one period with a workbook is enough: "personel" has a
    // workbook by month only and still gets both badges.
    bool pdf = false, xlsx = false;
    for (const auto& p : periods) {
        pdf = pdf || p.second.pdf.has_value();
        xlsx = xlsx || p.second.xlsx.has_value();
    }
    QStringList out;
    if (pdf)
        out << u"PDF"_s;
    if (xlsx)
        out << u"XLSX"_s;
    return out;
}

QString ReportKind::periodLine() const
{
    QStringList labels;
    for (const auto& p : periods)
        labels << periodLabel(p.first);
    return labels.join(u" · "_s);
}

const QList<ReportKind>& reportKinds()
{
    // Built on the first call and kept until the program ends, so references and indexes into the
    // list stay valid for callers that hold them.
    static const QList<ReportKind> kinds = makeKinds();
    return kinds;
}

// The key, not the index, is what gets stored, because an index would point to another report as
// soon as a kind is inserted or moved.
std::optional<int> kindIndexOfKey(const QString& key)
{
    const QList<ReportKind>& kinds = reportKinds();
    for (int i = 0; i < kinds.size(); ++i)
        if (kinds[i].key == key)
            return i;
    return std::nullopt;
}

QStringList reportGroups()
{
    QStringList out;
    // The first appearance decides the place; the contains test keeps a group with several kinds,
    // such as the four of "Üretim", from being listed again.
    for (const ReportKind& k : reportKinds())
        if (!out.contains(k.group))
            out << k.group;
    return out;
}

QString periodLabel(ReportPeriod period)
{
    switch (period) {
    case P::day:
        return u"Günlük"_s;
    case P::week:
        return u"Haftalık"_s;
    case P::month:
        return u"Aylık"_s;
    case P::year:
        return u"Yıllık"_s;
    }
    // Reached only with a value outside the enum. The switch has no default on purpose of
    // checking: a compiler can then warn when a new enumerator has no case.
    return {};
}

// These names are written to the settings, unlike the labels of periodLabel, which are for
// display. Changing one makes stored periods unreadable to periodOfName.
QString periodName(ReportPeriod period)
{
    switch (period) {
    case P::day:
        return u"day"_s;
    case P::week:
        return u"week"_s;
    case P::month:
        return u"month"_s;
    case P::year:
        return u"year"_s;
    }
    return {};
}

std::optional<ReportPeriod> periodOfName(const QString& name)
{
    // Goes through periodName instead of a second table, so reading and writing cannot drift
    // apart. The comparison is exact: "Week" or " week" gives none.
    for (P p : {P::day, P::week, P::month, P::year})
        if (periodName(p) == name)
            return p;
    return std::nullopt;
}

// Searches both formats of each kind and period, so a PDF and its workbook give the same period:
// summaryMonthly and summaryMonthlyExcel are both month. The first match is enough because an
// output stands in one place of the catalogue.
ReportPeriod periodOfOutput(ReportOutput output)
{
    for (const ReportKind& k : reportKinds())
        for (const auto& p : k.periods)
            if (p.second.pdf == output || p.second.xlsx == output)
                return p.first;
    return P::day;
}

bool isWorkbook(ReportOutput output)
{
    for (const ReportKind& k : reportKinds())
        for (const auto& p : k.periods)
            if (p.second.xlsx == output)
                return true;
    return false;
}

QString outputName(ReportOutput output)
{
    // Indexed by the enumerator's number, so the list must keep the exact order of ReportOutput;
    // an entry missing in the middle would shift the names after it. value() gives an empty string
    // for a number past the end.
    static const QStringList names{u"daily"_s,
                                   u"weekly"_s,
                                   u"monthly"_s,
                                   u"crossWeekly"_s,
                                   u"crossMonthly"_s,
                                   u"machineDetail"_s,
                                   u"personelWeekly"_s,
                                   u"personelMonthly"_s,
                                   u"personelExcel"_s,
                                   u"personWeekly"_s,
                                   u"personMonthly"_s,
                                   u"oeeWeekly"_s,
                                   u"oeeMonthly"_s,
                                   u"targetAudit"_s,
                                   u"summaryWeekly"_s,
                                   u"summaryMonthly"_s,
                                   u"summaryYearly"_s,
                                   u"summaryWeeklyExcel"_s,
                                   u"summaryMonthlyExcel"_s,
                                   u"summaryYearlyExcel"_s,
                                   u"stopWeekly"_s,
                                   u"stopMonthly"_s,
                                   u"stopYearly"_s,
                                   u"stopWeeklyExcel"_s,
                                   u"stopMonthlyExcel"_s,
                                   u"stopYearlyExcel"_s,
                                   u"scrapWeekly"_s,
                                   u"scrapMonthly"_s,
                                   u"scrapYearly"_s,
                                   u"scrapWeeklyExcel"_s,
                                   u"scrapMonthlyExcel"_s,
                                   u"scrapYearlyExcel"_s};
    return names.value(int(output));
}

// Relies on each family being one unbroken block in the enum, from its weekly PDF to its yearly
// workbook: 14 to 19, 20 to 25 and 26 to 31. An unrelated enumerator put inside a block would be
// taken for a member of that family.
std::optional<SummaryKind> summaryKindOf(ReportOutput output)
{
    const int i = int(output);
    if (i >= int(O::summaryWeekly) && i <= int(O::summaryYearlyExcel))
        return SummaryKind::machines;
    if (i >= int(O::stopWeekly) && i <= int(O::stopYearlyExcel))
        return SummaryKind::stops;
    if (i >= int(O::scrapWeekly) && i <= int(O::scrapYearlyExcel))
        return SummaryKind::scrap;
    return std::nullopt;
}

QString previousTooltip(ReportPeriod period)
{
    // The label in lower case without its ending "lık"/"lük".
    switch (period) {
    case P::day:
        return u"Önceki gün"_s;
    case P::week:
        return u"Önceki hafta"_s;
    case P::month:
        return u"Önceki ay"_s;
    case P::year:
        return u"Önceki yıl"_s;
    }
    return {};
}

QDate stepDate(ReportPeriod period, const QDate& date, int n)
{
    switch (period) {
    case P::day:
        return date.addDays(n);
    case P::week:
        // The multiplication is done in 64 bits, so a large n does not overflow int before addDays
        // receives it.
        return date.addDays(7 * qint64(n));
    case P::month:
        // Goes to the first of the month before adding. From 31 January one step gives 1 February;
        // adding a month to the 31st itself would be cut to the end of February, and stepping back
        // would not return to the 31st.
        return QDate(date.year(), date.month(), 1).addMonths(n);
    case P::year:
        // The day is set to 1 for the same reason: 29 February 2028 one year on would be no valid
        // date, while 1 February 2029 is.
        return QDate(date.year() + n, date.month(), 1);
    }
    return date;
}

ReportDates ReportDates::of(const QDate& date)
{
    ReportDates d;
    d.day = date;
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so weeks begin on Monday. Wednesday
    // 09.12.2026 goes back 2 days to 07.12.2026, and a Monday stays where it is.
    d.weekStart = date.addDays(-(date.dayOfWeek() - 1));
    // The week may cross a month or year: for Friday 01.01.2027 it runs from 28.12.2026 to
    // 03.01.2027, while the month and year fields below still follow the anchor date.
    d.weekEnd = d.weekStart.addDays(6);
    d.monthStart = QDate(date.year(), date.month(), 1);
    d.monthEnd = QDate(date.year(), date.month(), date.daysInMonth());
    d.yearStart = QDate(date.year(), 1, 1);
    d.yearEnd = QDate(date.year(), 12, 31);
    d.weekText = formatDmy(d.weekStart) + u" - "_s + formatDmy(d.weekEnd);
    d.yearText = QString::number(date.year());
    d.monthText = monthName(date) + u"-"_s + d.yearText;
    // The month is padded to two digits so that file names sort by date within a year.
    d.yyyyMm = d.yearText + u"-"_s + two(date.month());
    return d;
}

QString periodText(ReportOutput output, const QDate& date)
{
    // Takes the period from the output, not from the page's selection, so the text agrees with the
    // range outputRange gives for the same output.
    switch (periodOfOutput(output)) {
    case P::day:
        return dayWithName(date);
    case P::week:
        return weekSpanText(date);
    case P::month:
        return monthYearText(date);
    case P::year:
        return QString::number(date.year());
    }
    return {};
}

namespace {

// The three parts in which the summary reports differ by period: the word in brackets and the date
// text of the title, and the end of the file name. The stem is spelled without Turkish letters.
struct SummaryPieces {
    QString word;
    QString text;
    QString stem;
};

SummaryPieces summaryPieces(ReportPeriod period, const ReportDates& d)
{
    switch (period) {
    case P::week:
        return {u"HAFTALIK"_s, d.weekText, u"Haftalik_"_s + sqlDate(d.weekStart)};
    case P::month:
        return {u"AYLIK"_s, d.monthText, u"Aylik_"_s + d.yyyyMm};
    // Stands for the year. A day would land here too, but the catalogue gives the summary families
    // only week, month and year.
    default:
        return {u"YILLIK"_s, d.yearText, u"Yillik_"_s + d.yearText};
    }
}

} // namespace

QString outputTitle(ReportOutput output, const QDate& date, const TitleInputs& in)
{
    const ReportDates d = ReportDates::of(date);
    // The three summary families are handled first because their titles follow one pattern:
    // summaryMonthly in December 2026 gives "MAKİNA GENEL RAPORU (AYLIK) / ARALIK-2026". PDF and
    // workbook share the title, as both give the same kind and period. The switch below therefore
    // has no cases for them.
    if (const std::optional<SummaryKind> kind = summaryKindOf(output)) {
        const SummaryPieces s = summaryPieces(periodOfOutput(output), d);
        const QString head = *kind == SummaryKind::machines ? u"MAKİNA GENEL RAPORU ("_s
            : *kind == SummaryKind::stops                   ? u"DURUŞ NEDENLERİ RAPORU ("_s
                                                            : u"FİRE RAPORU ("_s;
        return head + s.word + u") / "_s + s.text;
    }
    switch (output) {
    // The shift suffix brings its own leading separator, so an empty one leaves the title without
    // a gap. Only the three work reports carry it.
    case O::daily:
        return u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU"_s + in.shiftSuffix + u" / "_s + formatDmy(d.day);
    case O::weekly:
        return u"HAFTALIK ÇALIŞMA RAPORU"_s + in.shiftSuffix + u" / "_s + d.weekText;
    case O::monthly:
        return u"AYLIK ÇALIŞMA RAPORU"_s + in.shiftSuffix + u" / "_s + d.monthText;
    case O::crossWeekly:
        return u"HAFTALIK ÇAPRAZ TABLO     "_s + formatDmy(d.weekStart) + u" / "_s + formatDmy(d.weekEnd);
    case O::crossMonthly:
        return u"AYLIK ÇAPRAZ TABLO   "_s + d.monthText;
    case O::machineDetail:
        return {};
    case O::personelWeekly:
        return u"PERSONEL HAFTALIK RAPORU / "_s + in.unit + u" / "_s + d.weekText;
    case O::personelMonthly:
    case O::personelExcel:
        return u"PERSONEL AYLIK RAPORU / "_s + in.unit + u" / "_s + d.monthText;
    case O::personWeekly:
        return u"KİŞİ HAFTALIK RAPORU / "_s + in.personName + u" / "_s + d.weekText;
    case O::personMonthly:
        return u"KİŞİ AYLIK RAPORU / "_s + in.personName + u" / "_s + d.monthText;
    case O::oeeWeekly:
        return u"OEE HAFTALIK RAPORU / "_s + in.unit + u" / "_s + d.weekText;
    case O::oeeMonthly:
        return u"OEE AYLIK RAPORU / "_s + in.unit + u" / "_s + d.monthText;
    case O::targetAudit:
        return u"HEDEF SÜRE DENETİMİ / "_s + in.unit + u" / "_s + d.monthText;
    default:
        return {};
    }
}

QString outputFileName(ReportOutput output, const QDate& date, const TitleInputs& in)
{
    const ReportDates d = ReportDates::of(date);
    const QString xlsx = u".xlsx"_s;
    if (const std::optional<SummaryKind> kind = summaryKindOf(output)) {
        // The family check matches PDFs as well, so they are sorted out here; the other PDF
        // outputs end in the default of the switch.
        if (!isWorkbook(output))
            return {};
        const QString head = *kind == SummaryKind::machines ? u"Makina_Genel_"_s
            : *kind == SummaryKind::stops                   ? u"Durus_Nedenleri_"_s
                                                            : u"Fire_"_s;
        // A monthly stop workbook for December 2026 passes "Durus_Nedenleri_Aylik_2026-12" to
        // safeFileName.
        return safeFileName(head + summaryPieces(periodOfOutput(output), d).stem, xlsx);
    }
    switch (output) {
    case O::crossWeekly:
        return safeFileName(u"Haftalik_Capraz_"_s + sqlDate(d.weekStart), xlsx);
    case O::crossMonthly:
        return safeFileName(u"Aylik_Capraz_"_s + d.yyyyMm, xlsx);
    case O::machineDetail:
        // A machine name with "/" or ":" must not leave the chosen folder.
        return safeFileName(u"GunlukRapor_"_s + in.machine + u"_"_s + sqlDate(d.day), xlsx);
    case O::personelExcel:
        // replace() changes the string in place, so a copy of the unit is made; the caller's
        // inputs are const and also feed the title.
        return safeFileName(u"Personel_"_s + QString(in.unit).replace(u' ', u'_') + u"_"_s + d.yyyyMm, xlsx);
    default:
        return {};
    }
}

std::pair<QDate, QDate> outputRange(ReportOutput output, const QDate& date, const QDate& today)
{
    const ReportDates d = ReportDates::of(date);
    std::pair<QDate, QDate> range;
    switch (periodOfOutput(output)) {
    case P::day:
        range = {d.day, d.day};
        break;
    case P::week:
        range = {d.weekStart, d.weekEnd};
        break;
    case P::month:
        range = {d.monthStart, d.monthEnd};
        break;
    case P::year:
        range = {d.yearStart, d.yearEnd};
        break;
    }
    // Days to come have no production to sum up. With today at 09.12.2026 the monthly summary
    // covers 01.12 to 09.12, while the other monthly reports keep 31.12 as their last day. A
    // period already over is left as it is.
    if (summaryKindOf(output) && range.second > today)
        range.second = today;
    return range;
}

double clampPanelWidth(double width)
{
    // Checked before the clamp because NaN compares false with both limits and would pass through
    // it. An infinite width also becomes 330, not 700.
    if (!std::isfinite(width))
        return 330;
    return std::clamp(width, 300.0, 700.0);
}

double panelWidthOf(const std::optional<QString>& stored)
{
    if (!stored)
        return 330;
    bool ok = false;
    // Stored text is read with a dot as decimal sign, whatever the system language. "250" is a
    // number and is raised to 300, while "abc" or an empty text fails and gives 330.
    const double value = stored->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 330;
    return clampPanelWidth(value);
}

QString panelWidthText(double width)
{
    // 412.5 is stored as "413". Going through a whole number also keeps exponents and decimals out
    // of the text that panelWidthOf reads back.
    return QString::number(qint64(std::floor(width + 0.5)));
}

ReportChoices restoreChoices(const std::optional<QString>& kind, const std::optional<QString>& period,
                             const std::optional<QString>& unit, const QStringList& units,
                             std::optional<QString> currentUnit)
{
    ReportChoices out;
    // value_or(0) keeps the index inside the catalogue, which the unchecked access below depends
    // on.
    if (kind)
        out.kindIndex = kindIndexOfKey(*kind).value_or(0);
    const ReportKind& k = reportKinds()[out.kindIndex];
    const std::optional<ReportPeriod> p = period ? periodOfName(*period) : std::nullopt;
    // The period is checked against the restored kind, so the kind has to be settled first. A
    // stored "year" with the kind "calisma", which has day, week and month, becomes day.
    out.period = p && k.offers(*p) ? *p : k.firstPeriod();
    // A stored unit can be gone or no longer be among the units given; then the current one stays,
    // which may itself be none.
    out.unit = unit && units.contains(*unit) ? unit : std::move(currentUnit);
    return out;
}

std::optional<double> parseThreshold(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 1 || value > 100)
        return std::nullopt;
    return value;
}

} // namespace talvoro
