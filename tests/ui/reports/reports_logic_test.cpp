// The report catalogue and the plain rules of the reports page (with the colours of the cards' badges): tables, no
// widgets, no database.

#include "ui/colour_mix.h"
#include "ui/reports/report_card.h"
#include "ui/reports/reports_logic.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {
using O = ReportOutput;
using P = ReportPeriod;
} // namespace

// Walks the catalogue and checks it against the helpers that answer for a single output, so an
// output added to one place and forgotten in another shows up here.
TEST(ReportsLogic, CatalogueHoldsEveryOutputOnceWithItsPeriod)
{
    const QList<ReportKind>& kinds = reportKinds();
    ASSERT_EQ(kinds.size(), 10);
    QStringList keys;
    for (const ReportKind& k : kinds)
        keys << k.key;
    // The order counts as well as the content: other tests reach a kind by its position, such as 2
    // for capraz and 9 for kisi.
    EXPECT_EQ(keys,
              (QStringList{u"calisma"_s, u"genel"_s, u"capraz"_s, u"detay"_s, u"oee"_s, u"durus"_s, u"fire"_s,
                           u"hedef"_s, u"personel"_s, u"kisi"_s}));
    EXPECT_EQ(reportGroups(), (QStringList{u"Üretim"_s, u"Verimlilik"_s, u"Personel"_s}));

    // One counter per output, indexed by the enum's number, so the outputs have to be numbered
    // from 0 to kReportOutputCount - 1 without gaps. A count of 0 is an output no card offers, a
    // count of 2 one offered twice.
    QList<int> seen(kReportOutputCount, 0);
    int workbooks = 0, pdfs = 0;
    for (const ReportKind& k : kinds) {
        for (const auto& [period, outs] : k.periods) {
            // A period may lack either format; an empty optional is skipped.
            for (const std::optional<O>& o : {outs.pdf, outs.xlsx}) {
                if (!o)
                    continue;
                ++seen[int(*o)];
                // The way back must agree: the period worked out from the output alone is the one
                // it is listed under.
                EXPECT_EQ(periodOfOutput(*o), period) << outputName(*o).toStdString();
            }
            if (outs.pdf) {
                ++pdfs;
                EXPECT_FALSE(isWorkbook(*outs.pdf));
            }
            if (outs.xlsx) {
                ++workbooks;
                EXPECT_TRUE(isWorkbook(*outs.xlsx));
            }
        }
    }
    for (int i = 0; i < kReportOutputCount; ++i)
        EXPECT_EQ(seen[i], 1) << outputName(O(i)).toStdString();
    // 13 workbooks and 19 PDFs make 32 outputs, the number of rows in the table of titles below.
    EXPECT_EQ(workbooks, 13);
    EXPECT_EQ(pdfs, 19);
}

TEST(ReportsLogic, KindsPeriodsAndBadges)
{
    // The badges sum up a kind over all its periods: personel shows XLSX although only its monthly
    // period has a workbook. The line joins the period names in the order they are offered.
    struct Case {
        QString key;
        P first;
        int periods;
        QStringList badges;
        QString line;
    };
    const QList<Case> cases{
        {u"calisma"_s, P::day, 3, {u"PDF"_s}, u"Günlük · Haftalık · Aylık"_s},
        {u"genel"_s, P::week, 3, {u"PDF"_s, u"XLSX"_s}, u"Haftalık · Aylık · Yıllık"_s},
        {u"capraz"_s, P::week, 2, {u"XLSX"_s}, u"Haftalık · Aylık"_s},
        {u"detay"_s, P::day, 1, {u"XLSX"_s}, u"Günlük"_s},
        {u"oee"_s, P::week, 2, {u"PDF"_s}, u"Haftalık · Aylık"_s},
        {u"durus"_s, P::week, 3, {u"PDF"_s, u"XLSX"_s}, u"Haftalık · Aylık · Yıllık"_s},
        {u"fire"_s, P::week, 3, {u"PDF"_s, u"XLSX"_s}, u"Haftalık · Aylık · Yıllık"_s},
        {u"hedef"_s, P::month, 1, {u"PDF"_s}, u"Aylık"_s},
        {u"personel"_s, P::week, 2, {u"PDF"_s, u"XLSX"_s}, u"Haftalık · Aylık"_s},
        {u"kisi"_s, P::week, 2, {u"PDF"_s}, u"Haftalık · Aylık"_s},
    };
    for (const Case& c : cases) {
        const std::optional<int> index = kindIndexOfKey(c.key);
        // Stops here on an unknown key, since the index is dereferenced next.
        ASSERT_TRUE(index) << c.key.toStdString();
        const ReportKind& k = reportKinds()[*index];
        EXPECT_EQ(k.firstPeriod(), c.first) << c.key.toStdString();
        EXPECT_EQ(k.periods.size(), c.periods) << c.key.toStdString();
        EXPECT_EQ(k.badges(), c.badges) << c.key.toStdString();
        EXPECT_EQ(k.periodLine(), c.line) << c.key.toStdString();
    }
    EXPECT_FALSE(kindIndexOfKey(u"yok"_s));
    // Position 2 is capraz, which has workbooks and no PDF; position 9, used below, is kisi, which
    // starts at the week.
    const ReportKind& cross = reportKinds()[2];
    EXPECT_FALSE(cross.outputs(P::week).pdf);
    EXPECT_EQ(cross.outputs(P::week).xlsx, O::crossWeekly);
    EXPECT_FALSE(cross.outputs(P::day).pdf || cross.outputs(P::day).xlsx); // not offered: (none, none)
    EXPECT_FALSE(reportKinds()[9].offers(P::day));
}

TEST(ReportsLogic, PeriodNamesAndTooltips)
{
    // Each period's name has to lead back to the same period, because the name is the form in
    // which a remembered period is read again.
    for (P p : {P::day, P::week, P::month, P::year})
        EXPECT_EQ(periodOfName(periodName(p)), p);
    // The lookup is case-sensitive: a capital letter makes the name unknown.
    EXPECT_FALSE(periodOfName(u"Day"_s));
    EXPECT_EQ(previousTooltip(P::day), u"Önceki gün"_s);
    EXPECT_EQ(previousTooltip(P::year), u"Önceki yıl"_s);
}

// Days and weeks move by 1 and 7 days from the date itself. Months and years land on the first of
// the month, so a day missing in the target month cannot arise: 31 January plus one month is 1
// February, and 29 February 2028 less one year is 1 February 2027.
TEST(ReportsLogic, StepDate)
{
    struct Case {
        P period;
        QDate from;
        int n;
        QDate to;
    };
    const QList<Case> cases{
        {P::day, QDate(2026, 12, 31), 1, QDate(2027, 1, 1)},  {P::week, QDate(2026, 12, 13), -1, QDate(2026, 12, 6)},
        {P::month, QDate(2026, 1, 31), 1, QDate(2026, 2, 1)}, {P::month, QDate(2026, 1, 31), -1, QDate(2025, 12, 1)},
        {P::year, QDate(2026, 3, 15), 1, QDate(2027, 3, 1)},  {P::year, QDate(2028, 2, 29), -1, QDate(2027, 2, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepDate(c.period, c.from, c.n), c.to) << c.from.toString().toStdString();
}

TEST(ReportsLogic, PeriodText)
{
    // A Sunday is the last day of its week, so the weekly text must reach back to Monday the 7th
    // and not start a new week on the 13th.
    const QDate sunday(2026, 12, 13);
    EXPECT_EQ(periodText(O::daily, sunday), u"13.12.2026 Pazar"_s);
    EXPECT_EQ(periodText(O::machineDetail, QDate(2026, 12, 7)), u"07.12.2026 Pazartesi"_s);
    EXPECT_EQ(periodText(O::summaryWeekly, sunday), u"07.12.2026 – 13.12.2026"_s);
    // The date may be any day of the period; only its month and year show, with the month in
    // Turkish capitals.
    EXPECT_EQ(periodText(O::crossMonthly, QDate(2026, 2, 3)), u"ŞUBAT 2026"_s);
    EXPECT_EQ(periodText(O::targetAudit, sunday), u"ARALIK 2026"_s);
    EXPECT_EQ(periodText(O::stopYearlyExcel, sunday), u"2026"_s);
}

TEST(ReportsLogic, TitlesAndFileNamesOfEveryOutput)
{
    // The week around this Wednesday runs from Monday 16 to Sunday 22 March, which gives the
    // weekly titles their dates and the weekly file names their 2026-03-16.
    const QDate date(2026, 3, 18); // Wednesday
    // All inputs are filled for every output, so the table also proves that each title takes only
    // its own: the shift suffix goes to the three work reports, the unit to the personnel, OEE and
    // target-audit titles.
    TitleInputs in;
    in.unit = u"MONTAJ 2"_s;
    in.shiftSuffix = u" - VARDİYA : Sabah"_s;
    // The slash must not reach a file name, where it would separate folders: CNC/01 becomes
    // CNC_01. The space in the unit is replaced the same way, giving MONTAJ_2.
    in.machine = u"CNC/01"_s;
    in.personName = u"Ali Veli"_s;
    struct Case {
        O output;
        QString title;
        QString file;
    };
    // An empty file name marks a PDF output, and the loop below holds this against isWorkbook.
    // machineDetail is the one row with a file name and no title.
    const QList<Case> cases{
        {O::daily, u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU - VARDİYA : Sabah / 18.03.2026"_s, {}},
        {O::weekly, u"HAFTALIK ÇALIŞMA RAPORU - VARDİYA : Sabah / 16.03.2026 - 22.03.2026"_s, {}},
        {O::monthly, u"AYLIK ÇALIŞMA RAPORU - VARDİYA : Sabah / MART-2026"_s, {}},
        {O::crossWeekly, u"HAFTALIK ÇAPRAZ TABLO     16.03.2026 / 22.03.2026"_s, u"Haftalik_Capraz_2026-03-16.xlsx"_s},
        {O::crossMonthly, u"AYLIK ÇAPRAZ TABLO   MART-2026"_s, u"Aylik_Capraz_2026-03.xlsx"_s},
        {O::machineDetail, {}, u"GunlukRapor_CNC_01_2026-03-18.xlsx"_s},
        {O::personelWeekly, u"PERSONEL HAFTALIK RAPORU / MONTAJ 2 / 16.03.2026 - 22.03.2026"_s, {}},
        {O::personelMonthly, u"PERSONEL AYLIK RAPORU / MONTAJ 2 / MART-2026"_s, {}},
        {O::personelExcel, u"PERSONEL AYLIK RAPORU / MONTAJ 2 / MART-2026"_s, u"Personel_MONTAJ_2_2026-03.xlsx"_s},
        {O::personWeekly, u"KİŞİ HAFTALIK RAPORU / Ali Veli / 16.03.2026 - 22.03.2026"_s, {}},
        {O::personMonthly, u"KİŞİ AYLIK RAPORU / Ali Veli / MART-2026"_s, {}},
        {O::oeeWeekly, u"OEE HAFTALIK RAPORU / MONTAJ 2 / 16.03.2026 - 22.03.2026"_s, {}},
        {O::oeeMonthly, u"OEE AYLIK RAPORU / MONTAJ 2 / MART-2026"_s, {}},
        {O::targetAudit, u"HEDEF SÜRE DENETİMİ / MONTAJ 2 / MART-2026"_s, {}},
        {O::summaryWeekly, u"MAKİNA GENEL RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s, {}},
        {O::summaryMonthly, u"MAKİNA GENEL RAPORU (AYLIK) / MART-2026"_s, {}},
        {O::summaryYearly, u"MAKİNA GENEL RAPORU (YILLIK) / 2026"_s, {}},
        {O::summaryWeeklyExcel, u"MAKİNA GENEL RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s,
         u"Makina_Genel_Haftalik_2026-03-16.xlsx"_s},
        {O::summaryMonthlyExcel, u"MAKİNA GENEL RAPORU (AYLIK) / MART-2026"_s, u"Makina_Genel_Aylik_2026-03.xlsx"_s},
        {O::summaryYearlyExcel, u"MAKİNA GENEL RAPORU (YILLIK) / 2026"_s, u"Makina_Genel_Yillik_2026.xlsx"_s},
        {O::stopWeekly, u"DURUŞ NEDENLERİ RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s, {}},
        {O::stopMonthly, u"DURUŞ NEDENLERİ RAPORU (AYLIK) / MART-2026"_s, {}},
        {O::stopYearly, u"DURUŞ NEDENLERİ RAPORU (YILLIK) / 2026"_s, {}},
        {O::stopWeeklyExcel, u"DURUŞ NEDENLERİ RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s,
         u"Durus_Nedenleri_Haftalik_2026-03-16.xlsx"_s},
        {O::stopMonthlyExcel, u"DURUŞ NEDENLERİ RAPORU (AYLIK) / MART-2026"_s, u"Durus_Nedenleri_Aylik_2026-03.xlsx"_s},
        {O::stopYearlyExcel, u"DURUŞ NEDENLERİ RAPORU (YILLIK) / 2026"_s, u"Durus_Nedenleri_Yillik_2026.xlsx"_s},
        {O::scrapWeekly, u"FİRE RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s, {}},
        {O::scrapMonthly, u"FİRE RAPORU (AYLIK) / MART-2026"_s, {}},
        {O::scrapYearly, u"FİRE RAPORU (YILLIK) / 2026"_s, {}},
        {O::scrapWeeklyExcel, u"FİRE RAPORU (HAFTALIK) / 16.03.2026 - 22.03.2026"_s,
         u"Fire_Haftalik_2026-03-16.xlsx"_s},
        {O::scrapMonthlyExcel, u"FİRE RAPORU (AYLIK) / MART-2026"_s, u"Fire_Aylik_2026-03.xlsx"_s},
        {O::scrapYearlyExcel, u"FİRE RAPORU (YILLIK) / 2026"_s, u"Fire_Yillik_2026.xlsx"_s},
    };
    // A new output without a row here fails at once instead of going unchecked.
    ASSERT_EQ(cases.size(), kReportOutputCount);
    for (const Case& c : cases) {
        EXPECT_EQ(outputTitle(c.output, date, in), c.title) << outputName(c.output).toStdString();
        EXPECT_EQ(outputFileName(c.output, date, in), c.file) << outputName(c.output).toStdString();
        EXPECT_EQ(c.file.isEmpty(), !isWorkbook(c.output)) << outputName(c.output).toStdString();
    }
    // With empty inputs nothing stands between the report's name and the date.
    EXPECT_EQ(outputTitle(O::daily, QDate(2026, 12, 13), {}), u"MAKİNA GÜNLÜK ÇALIŞMA RAPORU / 13.12.2026"_s);
}

// A range includes both its ends. For the summary and stop outputs tested here, the end is the
// earlier of the period's last day and today: the week of 14 December ends on the 16th, while the
// year 2025 runs to 31 December.
TEST(ReportsLogic, OutputRanges)
{
    const QDate today(2026, 12, 16); // Wednesday
    EXPECT_EQ(outputRange(O::summaryWeekly, today, today), std::make_pair(QDate(2026, 12, 14), today));
    EXPECT_EQ(outputRange(O::stopYearlyExcel, QDate(2026, 5, 1), today),
              std::make_pair(QDate(2026, 1, 1), QDate(2026, 12, 16)));
    EXPECT_EQ(outputRange(O::stopYearly, QDate(2025, 5, 1), today),
              std::make_pair(QDate(2025, 1, 1), QDate(2025, 12, 31)));
    // Only the summary family stops at today.
    EXPECT_EQ(outputRange(O::weekly, today, today), std::make_pair(QDate(2026, 12, 14), QDate(2026, 12, 20)));
    EXPECT_EQ(outputRange(O::crossMonthly, today, today), std::make_pair(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    EXPECT_EQ(outputRange(O::daily, today, today), std::make_pair(today, today));
}

TEST(ReportsLogic, PanelWidth)
{
    struct Case {
        std::optional<QString> stored;
        double width;
    };
    // Widths are held between 300 and 700, and 330 is the answer when nothing usable is stored.
    // Text such as "nan" and "inf" can parse as a number, so it needs the same fallback; "inf"
    // gives 330 and not the upper bound. Spaces around a number are ignored, and a fraction is
    // kept.
    const QList<Case> cases{
        {std::nullopt, 330}, {u"250"_s, 300}, {u"900"_s, 700},  {u"abc"_s, 330}, {u"512.7"_s, 512.7},
        {u"nan"_s, 330},     {u"inf"_s, 330}, {u"-inf"_s, 330}, {u""_s, 330},    {u" 400 "_s, 400},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(panelWidthOf(c.stored), c.width) << c.stored.value_or(u"<none>"_s).toStdString();
    // The text is rounded to whole units, with a half going up: 512.5 is written as 513, 512.49 as
    // 512.
    EXPECT_EQ(panelWidthText(512.7), u"513"_s);
    EXPECT_EQ(panelWidthText(512.5), u"513"_s);
    EXPECT_EQ(panelWidthText(512.49), u"512"_s);
    // Comparisons with NaN are false, so limits alone would let it through; it has to be caught
    // separately.
    EXPECT_DOUBLE_EQ(clampPanelWidth(std::numeric_limits<double>::quiet_NaN()), 330);
    EXPECT_DOUBLE_EQ(clampPanelWidth(299), 300);
}

// Accepts 1 to 100, both ends included, with a comma as the decimal sign. A value outside is
// refused and not moved to the nearest bound: "0,5" and "101" give no value, just as text that is
// no number does.
TEST(ReportsLogic, Threshold)
{
    struct Case {
        QString text;
        std::optional<double> value;
    };
    const QList<Case> cases{
        {u"12,5"_s, 12.5},        {u" 100 "_s, 100.0},      {u"1"_s, 1.0},
        {u"0"_s, std::nullopt},   {u"0,5"_s, std::nullopt}, {u"101"_s, std::nullopt},
        {u"abc"_s, std::nullopt}, {u""_s, std::nullopt},    {u"nan"_s, std::nullopt},
        {u"inf"_s, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseThreshold(c.text), c.value) << c.text.toStdString();
}

// Each choice is restored by itself, so one stale value does not discard the others. The period is
// settled after the kind, because a kind may not offer it: for hedef a remembered week becomes
// month, its only period.
TEST(ReportsLogic, RememberedChoices)
{
    using S = std::optional<QString>;
    const QStringList units{u"CNC"_s, u"TORNA"_s};
    struct Case {
        // Each may be absent, which is how nothing remembered looks.
        S kind, period, unit;
        int index;
        P expected;
        S expectedUnit;
    };
    const QList<Case> cases{
        {S(), S(), S(), 0, P::day, u"CNC"_s},
        {u"kisi"_s, u"day"_s, S(), 9, P::week, u"CNC"_s}, // kisi has no day: its first period
        {u"genel"_s, u"year"_s, u"TORNA"_s, 1, P::year, u"TORNA"_s},
        {u"yok"_s, u"month"_s, u"PRES"_s, 0, P::month, u"CNC"_s}, // unknown key keeps 0; unit not allowed stays
        {u"hedef"_s, u"week"_s, S(), 7, P::month, u"CNC"_s},
        {u"calisma"_s, u"Week"_s, S(), 0, P::day, u"CNC"_s}, // names compare exactly
    };
    for (const Case& c : cases) {
        // The last argument is the unit used when the remembered one is missing or not among the
        // allowed units, as with PRES here.
        const ReportChoices r = restoreChoices(c.kind, c.period, c.unit, units, u"CNC"_s);
        EXPECT_EQ(r.kindIndex, c.index) << c.kind.value_or(u"-"_s).toStdString();
        EXPECT_EQ(r.period, c.expected) << c.kind.value_or(u"-"_s).toStdString();
        EXPECT_EQ(r.unit, c.expectedUnit) << c.kind.value_or(u"-"_s).toStdString();
    }
}

// The output badges ("PDF" red, "XLSX" green) read on their tint in every set, on a plain and on a selected card;
// where the badge colour reads there it is used as it is.
TEST(ReportBadges, LabelsReadOnTheirTintInEverySet)
{
    // Goes through each set with both badges on both kinds of card, so a new set is covered
    // without a new row.
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        for (const QColor& badge : {kPdfRed, kXlsxGreen}) {
            for (const bool selected : {false, true}) {
                // Rebuilds the ground the label stands on in two steps, first the card and then
                // the badge's tint over it. The shares 0.10 and 0.14 have to follow the card's own
                // painting, or the contrast is measured against a colour that is not on the
                // screen.
                const QColor card = selected ? mixColours(set.surface, set.primary, 0.10) : set.surface;
                const QColor ground = mixColours(card, badge, 0.14);
                const QColor ink = reportBadgeInk(badge, set, selected);
                // 4.5 is the WCAG AA contrast ratio for text of normal size.
                EXPECT_GE(contrastRatio(ink, ground), 4.5) << badge.name().toStdString() << " " << selected;
                // Without this check an ink that is always black or white could pass the contrast
                // test while losing the badge's colour.
                if (contrastRatio(badge, ground) >= 4.5) {
                    EXPECT_EQ(ink, badge);
                }
            }
        }
    }
}
