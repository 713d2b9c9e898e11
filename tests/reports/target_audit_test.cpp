// The target-time audit: difference and status at the threshold's edges, the threshold text, and the document.

#include "core/errors.h"
#include "reports/target_audit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// These tests check how a part's target time per piece is judged against its actual time, seconds
// divided by count, and how the audit document presents the result. differencePercent yields the
// gap relative to the actual time, status places it against a threshold in percent, and
// targetAuditDocument turns a list of rows into a summary table, a detail table and notes. This
// builder supplies the rows; with its usual 100 pieces, 2400 s mean 24 s per piece and 2000 s mean
// 20 s.
TargetAuditRow part(const QString& text, std::optional<double> target, double count, double seconds,
                    const QString& machines = u"Torna 1"_s)
{
    return {text, target, count, seconds, machines};
}

} // namespace

TEST(TargetAudit, DifferenceAndStatus)
{
    struct Case {
        const char* name;
        TargetAuditRow row;
        double threshold;
        std::optional<double> difference;
        TargetStatus status;
    };
    // A target of 30 against 24 actual is +25 %, beyond 10 and so loose. The limits themselves
    // still count as ok on both sides: 22 and 18 against 20 are exactly ±10 %. With 12.5 as
    // threshold, 22.5 is ok and 22.52 (+12.6 %) is not, so the threshold must not be rounded
    // before comparing.
    const Case cases[] = {
        {"loose", part(u"A"_s, 30, 100, 2400), 10, 25, TargetStatus::loose},
        {"tight", part(u"A"_s, 20, 100, 2400), 10, (20.0 - 24) / 24 * 100, TargetStatus::tight},
        {"exactly +T is ok", part(u"A"_s, 22, 100, 2000), 10, 10, TargetStatus::ok},
        {"exactly -T is ok", part(u"A"_s, 18, 100, 2000), 10, -10, TargetStatus::ok},
        {"a threshold with decimals classifies exactly", part(u"A"_s, 22.5, 100, 2000), 12.5, 12.5, TargetStatus::ok},
        {"just beyond a decimal threshold", part(u"A"_s, 22.52, 100, 2000), 12.5, 12.6, TargetStatus::loose},
        {"no target", part(u"A"_s, std::nullopt, 100, 2000), 10, std::nullopt, TargetStatus::missing},
        {"no pieces: no actual time", part(u"A"_s, 20, 0, 2000), 10, std::nullopt, TargetStatus::missing},
        {"no processing time", part(u"A"_s, 20, 10, 0), 10, std::nullopt, TargetStatus::missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> d = differencePercent(c.row);
        // A missing target, count or processing time must give no difference at all; a 0 would
        // read as a perfect match.
        ASSERT_EQ(d.has_value(), c.difference.has_value());
        if (d) {
            EXPECT_NEAR(*d, *c.difference, 1e-9);
        }
        EXPECT_EQ(status(c.row, c.threshold), c.status);
    }
}

TEST(TargetAudit, ANonFiniteThresholdNeverReachesTheDocument)
{
    // NaN makes every ordered comparison false, so a check written as "below 1 or above 100" would
    // let it pass.
    for (const double t : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        try {
            targetAuditDocument(u"T"_s, {part(u"A"_s, 30, 100, 2400)}, t);
            FAIL() << t;
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), u"Hedef eşiği 1 ile 100 arasında olmalı."_s);
        }
    }
}

TEST(TargetAudit, DocumentCellsSummaryAndNotes)
{
    const QList<TargetAuditRow> rows{
        part(u"Flanş"_s, 30, 100, 2400, u"Torna 1, Torna 2"_s), // loose, +25
        part(u"Mil"_s, 20, 100, 2400),                          // tight, -16.67
        part(u"Pul"_s, 22.5, 100, 2000),                        // +12.5 → "%13", ok under T 12.5
        part(u"Somun"_s, std::nullopt, 10, 360),                // missing
    };
    const PdfDocument doc = targetAuditDocument(u"HEDEF SÜRE DENETİMİ / CNC / MART 2026"_s, rows, 12.5);
    ASSERT_EQ(doc.flows.size(), 1);
    EXPECT_TRUE(doc.flows[0].landscape);
    QList<PdfTable> tables;
    QStringList notes;
    // Sorted by kind and not by position, so moving a note between the tables doesn't disturb the
    // checks below.
    for (const PdfElement& e : doc.flows[0].content) {
        if (const auto* t = std::get_if<PdfTable>(&e))
            tables.append(*t);
        else if (const auto* p = std::get_if<PdfParagraph>(&e))
            notes.append(p->text);
    }
    ASSERT_EQ(tables.size(), 2);
    // Shares are by processing time, not by number of parts: 360 of 7160 s is 5.0 %, 2400 is 33.5
    // %, 2000 is 27.9 %. The total of 2,0 h comes from the 7160 s; the displayed hours would add
    // up to 2,1.
    const QList<QStringList> summary{{u"Hedefsiz"_s, u"1"_s, u"0,1"_s, u"%5,0"_s},
                                     {u"Gevşek"_s, u"1"_s, u"0,7"_s, u"%33,5"_s},
                                     {u"Sıkı"_s, u"1"_s, u"0,7"_s, u"%33,5"_s},
                                     {u"Uyumlu"_s, u"1"_s, u"0,6"_s, u"%27,9"_s}};
    EXPECT_EQ(tables[0].rows, summary);
    EXPECT_EQ(*tables[0].total, (QStringList{u"TOPLAM"_s, u"4"_s, u"2,0"_s, u"%100,0"_s}));

    const PdfTable& detail = tables[1];
    EXPECT_EQ(detail.rows[0],
              (QStringList{u"Flanş"_s, u"Gevşek"_s, u"30,00"_s, u"24,00"_s, u"%25"_s, u"24,0"_s, u"100"_s, u"0,7"_s,
                           u"Torna 1, Torna 2"_s}));
    EXPECT_EQ(detail.rows[1][4], u"%-17"_s);
    // Shown rounded, but the status comes from the unrounded 12.5, so the part stays ok even
    // though it prints as 13.
    EXPECT_EQ(detail.rows[2][4], u"%13"_s);
    EXPECT_EQ(detail.rows[2][5], QString()); // ok: no suggestion
    // Without a target there is no difference, yet the actual time of 360 / 10 = 36 s is still
    // suggested.
    EXPECT_EQ(detail.rows[3].mid(1, 5), (QStringList{u"Hedefsiz"_s, QString(), u"36,00"_s, QString(), u"36,0"_s}));
    // Highlighting covers all nine cells of a row, for loose and missing targets but not for ok
    // ones.
    for (int c = 0; c < 9; ++c) {
        EXPECT_TRUE(detail.highlight(0, c));
        EXPECT_FALSE(detail.highlight(2, c));
        EXPECT_TRUE(detail.highlight(3, c));
    }
    // T = 12.5 classifies exactly and is written whole.
    EXPECT_TRUE(notes.contains(u"Fark: (hedef − gerçek) / gerçek. Gevşek: hedef %13'den fazla uzun. Sıkı: hedef "
                               u"%13'den fazla kısa. Uyumlu: ±%13 içinde. Önerilen: gerçek süre."_s));
}

TEST(TargetAudit, WithoutProcessingTimeSharesAreEmpty)
{
    const PdfDocument doc = targetAuditDocument(u"T"_s, {part(u"A"_s, 10, 0, 0)}, 10);
    const PdfTable& summary = std::get<PdfTable>(doc.flows[0].content[0]);
    // With 0 s in total a share would divide by zero, so the cells stay empty while the hours
    // still print as 0,0.
    for (const QStringList& row : summary.rows)
        EXPECT_EQ(row[3], QString());
    EXPECT_EQ((*summary.total)[3], QString());
    EXPECT_EQ((*summary.total)[2], u"0,0"_s);
}
