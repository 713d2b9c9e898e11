// The adapters through which the personnel, person, OEE and target-audit builders plug into the reports page,
// instantiated with stand-in loaders and builders: arguments passed on, empty results as notices.

#include "core/app_settings.h"
#include "data/database.h"
#include "run_task.h"
#include "ui/reports/report_plugins.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The loaders for units, persons and OEE append what they were given, and the test takes the last
// entry after a run. loadAudit adds nothing; its rows are checked through the text auditPdf makes.
QStringList g_calls;

// loadByUnit puts its result in rows and loadPerson in days, so each adapter's test for emptiness
// can be met by its own loader.
struct Fake {
    QList<int> rows;
    QList<int> days;
};

// The arguments are taken by value, as in the other coroutines here, so they live in the
// coroutine's frame for as long as it runs.
QCoro::Task<Fake> loadByUnit(ReportRepository, QDate first, QDate last, QString unit)
{
    g_calls << u"load %1 %2 %3"_s.arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate), unit);
    co_return Fake{unit == u"BOS"_s ? QList<int>{} : QList<int>{1}, {}};
}

// Only id 7 has a day; with another id both lists stay empty.
QCoro::Task<Fake> loadPerson(ReportRepository, qint64 id, QDate first, QDate dayAfter)
{
    g_calls << u"person %1 %2 %3"_s.arg(id).arg(first.toString(Qt::ISODate), dayAfter.toString(Qt::ISODate));
    co_return Fake{{}, id == 7 ? QList<int>{1} : QList<int>{}};
}

QCoro::Task<QList<int>> loadAudit(ReportRepository, QString unit, QDate, QDate)
{
    co_return unit == u"BOS"_s ? QList<int>{} : QList<int>{1, 2};
}

QCoro::Task<Fake> loadOee(ReportRepository, QString unit, QDate first, QDate last)
{
    g_calls << u"oee %1 %2 %3"_s.arg(unit, first.toString(Qt::ISODate), last.toString(Qt::ISODate));
    co_return Fake{};
}

QCoro::Task<QByteArray> pdf(QString title, Fake)
{
    co_return title.toUtf8();
}

QByteArray workbook(const QString& title, const Fake&)
{
    return "xlsx:" + title.toUtf8();
}

// Puts the title, the row count and the threshold into one text, so "T 2 12.5" proves that all
// three arrived.
QCoro::Task<QByteArray> auditPdf(QString title, QList<int> rows, double threshold)
{
    co_return title.toUtf8() + ' ' + QByteArray::number(rows.size()) + ' ' + QByteArray::number(threshold);
}

} // namespace

TEST(ReportPlugins, AdaptersPassTheRunOnAndTurnEmptyResultsIntoNotices)
{
    AppDatabase db(AppSettings::load());
    PluginRun in{ReportRepository(db), u"T"_s, QDate(2026, 3, 1), QDate(2026, 3, 31), u"CNC"_s, 7, 12.5};

    PluginResult r = run(personelRun<&loadByUnit, &pdf>(in));
    EXPECT_EQ(g_calls.takeLast(), u"load 2026-03-01 2026-04-01 CNC"_s); // the day after the last
    EXPECT_EQ(r.pdf, QByteArray("T"));
    r = run(personelWorkbookRun<&loadByUnit, &workbook>(in));
    EXPECT_EQ(r.workbook, QByteArray("xlsx:T"));
    r = run(personRun<&loadPerson, &pdf>(in));
    EXPECT_EQ(g_calls.takeLast(), u"person 7 2026-03-01 2026-04-01"_s);
    EXPECT_EQ(r.pdf, QByteArray("T"));
    r = run(oeeRun<&loadOee, &pdf>(in));
    // Here the loader gets the last day itself, 31 March, where the unit and person loaders get 1
    // April.
    EXPECT_EQ(g_calls.takeLast(), u"oee CNC 2026-03-01 2026-03-31"_s);
    // loadOee returns an empty Fake, and a document is still made: this adapter does not turn
    // empty rows into a notice.
    EXPECT_TRUE(r.pdf);
    r = run(targetAuditRun<&loadAudit, &auditPdf>(in));
    EXPECT_EQ(r.pdf, QByteArray("T 2 12.5"));

    // With this unit and this id the loaders return nothing, so the same adapters now have to
    // answer with their notices.
    in.unit = u"BOS"_s;
    in.personId = 8;
    EXPECT_EQ(run(personelRun<&loadByUnit, &pdf>(in)).notice, kNoPersonelNotice);
    EXPECT_EQ(run(personelWorkbookRun<&loadByUnit, &workbook>(in)).notice, kNoPersonelNotice);
    EXPECT_EQ(run(personRun<&loadPerson, &pdf>(in)).notice, kNoPersonDaysNotice);
    EXPECT_EQ(run(targetAuditRun<&loadAudit, &auditPdf>(in)).notice, kNoDataNotice);
}
