// DB: the OEE report and the target-time audit loaded from the test server with the stand-in REPORT_SHIFT:
// statement order, parameters, and the figures worked out by hand.

#include "db_fixture.h"
#include "reports/oee_report.h"
#include "reports/target_audit.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDate kMon(2026, 3, 9);

class OeeReportLoadTest : public DbFixture {
protected:
    OeeReportLoadTest()
        : DbFixture({u"proc_calls"_s, u"combinedlog"_s, u"scrap"_s, u"machines"_s, u"parts"_s, u"vardiya"_s})
    {}

    void SetUp() override
    {
        DbFixture::SetUp();
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('U1', 'Torna 1', 'CNC', 1), ('U2', 'Torna 2', 'CNC', 1), ('U3', 'Torna 3', 'CNC', 0), "
                   "('X1', 'Pres 1', 'PRES', 1)"_s);
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES ('P1', 'Flanş', 50), "
                   "('P2', 'Mil', 100), ('P3', 'Pul', NULL)"_s);
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Gündüz', '08:00', '16:00', '2026-01-01'), ('Gece', '22:00', '06:00', '2026-01-01')"_s);
        for (int h = 8; h < 12; ++h)
            hour(u"U1"_s, h, u"P1"_s, 40, 2400);
        hour(u"U2"_s, 9, u"P2"_s, 10, 600);
        hour(u"U2"_s, 10, u"P3"_s, 5, 300);
        hour(u"X1"_s, 9, u"P1"_s, 10, 600); // another unit
        hour(u"U3"_s, 9, u"P1"_s, 10, 600); // inactive: no OEE line, but in the audit
        admin.exec(u"INSERT INTO scrap (MACHINEID, PARTID, TARIH, ADET) VALUES ('U1', 'P1', '2026-03-10', 10), "
                   "('U1', 'P1', '2026-03-10', 6), ('X1', 'P1', '2026-03-10', 3)"_s);
        freezeServerClock(QDateTime(QDate(2026, 3, 12), QTime(12, 0)));
        takeStatements();
    }

    void hour(const QString& machine, int saat, const QString& part, int adet, int yesil)
    {
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
                   "YESIL_SN) VALUES ('%1', '2026-03-10', %2, '%3', %4, %4, 60, 3600, %5)"_s.arg(machine)
                       .arg(saat)
                       .arg(part)
                       .arg(adet)
                       .arg(yesil));
    }
};

} // namespace

TEST_F(OeeReportLoadTest, StatementsInOrderAndTheFiguresByHand)
{
    ReportRepository repo(*db);
    const OeeReport r = run(loadOeeReport(repo, u"CNC"_s, kMon, kMon.addDays(6)));
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 6);
    EXPECT_EQ(sent[0], u"SELECT NOW() AS N"_s);
    EXPECT_TRUE(sent[1].startsWith(u"SELECT MACHINEID, MACHINETEXT FROM machines WHERE ACTIVE = 1"_s));
    EXPECT_TRUE(sent[2].startsWith(u"SELECT * FROM vardiya"_s));
    EXPECT_EQ(sent[3], u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s);
    EXPECT_EQ(sent[4], sent[3]);
    EXPECT_EQ(sent[5],
              u"SELECT MACHINEID, TARIH, PARTID, SUM(ADET) AS ADET FROM scrap WHERE TARIH BETWEEN :FIRST "
              "AND :LAST AND MACHINEID IN (:M0, :M1) GROUP BY MACHINEID, TARIH, PARTID"_s);
    // The night shift found nothing (the stand-in signals it): its call adds no rows, the report still stands.
    QStringList calls;
    for (const auto& row : admin.rows(u"SELECT ARGS FROM proc_calls ORDER BY ID"_s))
        calls << row[0];
    EXPECT_EQ(calls,
              (QStringList{u"[\"2026-03-09\", \"2026-03-15\", \"08:00:00\", \"16:00:00\"]"_s,
                           u"[\"2026-03-09\", \"2026-03-15\", \"22:00:00\", \"06:00:00\"]"_s}));

    ASSERT_EQ(r.machines.size(), 2);
    const OeeLine& u1 = r.machines[0].line;
    EXPECT_EQ(r.machines[0].machineName, u"Torna 1"_s);
    // Day shift Monday to Wednesday and Thursday up to 12:00, night shift Monday to Wednesday night.
    EXPECT_DOUBLE_EQ(u1.plannedSeconds, (3 * 8 + 4 + 3 * 8) * 3600.0);
    EXPECT_DOUBLE_EQ(u1.processingSeconds, 9600);
    EXPECT_DOUBLE_EQ(u1.idealSeconds, 50 * 160);
    EXPECT_DOUBLE_EQ(u1.scrapIdealSeconds, 16 * 50);
    EXPECT_FALSE(u1.loose);
    const OeeLine& u2 = r.machines[1].line;
    EXPECT_TRUE(u2.loose);
    EXPECT_DOUBLE_EQ(u2.idealSeconds, 600 + 300);
    EXPECT_DOUBLE_EQ(r.untargetedSeconds, 300);
    ASSERT_EQ(r.looseTargets.size(), 1);
    EXPECT_EQ(r.looseTargets[0].partLabel, u"Mil"_s);
    ASSERT_EQ(r.days.size(), 4);
    EXPECT_DOUBLE_EQ(r.days[3].line.plannedSeconds, 2 * 4 * 3600.0);
    EXPECT_TRUE(r.days[1].line.loose);
    EXPECT_DOUBLE_EQ(r.total.processingSeconds, 9600 + 900);

    const QByteArray pdf = run(oeeReportPdf(u"OEE HAFTALIK RAPORU"_s, r));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
}

TEST_F(OeeReportLoadTest, OnlyEveryShiftWithoutDataMeansNoData)
{
    ReportRepository repo(*db);
    // February has no summarised hours: both shift calls signal, so the period has no data at all and the
    // page gives its data notice; nothing is read after the calls.
    try {
        run(loadOeeReport(repo, u"CNC"_s, QDate(2026, 2, 2), QDate(2026, 2, 8)));
        ADD_FAILURE() << "a period without data loaded";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(kNoDataMarker)) << e.what();
    }
    const QStringList sent = takeStatements();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(sent[3], sent[4]);
    EXPECT_TRUE(sent[4].startsWith(u"CALL REPORT_SHIFT"_s));

    // Without shifts valid on the first day there is no call: the machines stand with zeros.
    admin.exec(u"UPDATE vardiya SET BASLAMA_TARIHI = '2026-03-01'"_s);
    const OeeReport r = run(loadOeeReport(repo, u"CNC"_s, QDate(2026, 2, 2), QDate(2026, 2, 8)));
    ASSERT_EQ(r.machines.size(), 2);
    EXPECT_DOUBLE_EQ(r.total.plannedSeconds, 0);
    EXPECT_TRUE(r.days.isEmpty());
    for (const QString& s : takeStatements())
        EXPECT_FALSE(s.startsWith(u"CALL"_s));
}

TEST_F(OeeReportLoadTest, AUnitWithoutActiveMachinesReadsNoScrap)
{
    ReportRepository repo(*db);
    const OeeReport r = run(loadOeeReport(repo, u"YOK"_s, kMon, kMon.addDays(6)));
    EXPECT_TRUE(r.machines.isEmpty());
    for (const QString& s : takeStatements())
        EXPECT_FALSE(s.contains(u"FROM scrap"_s));
}

TEST_F(OeeReportLoadTest, TargetAuditRowsByProcessingTime)
{
    ReportRepository repo(*db);
    const QList<TargetAuditRow> rows = run(loadTargetAudit(repo, u"CNC"_s, kMon, kMon.addDays(30)));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].partText, u"Flanş"_s);
    EXPECT_DOUBLE_EQ(rows[0].count, 170);
    EXPECT_DOUBLE_EQ(rows[0].processingSeconds, 170 * 60);
    EXPECT_EQ(rows[0].machines, u"Torna 1, Torna 3"_s);
    EXPECT_EQ(rows[0].targetSeconds, 50);
    EXPECT_EQ(rows[2].partText, u"Pul"_s);
    EXPECT_EQ(rows[2].targetSeconds, std::nullopt);
    EXPECT_EQ(status(rows[2], 10), TargetStatus::missing);

    // A month without completed hours of the unit: no rows (the page shows its notice instead of a document).
    EXPECT_TRUE(run(loadTargetAudit(repo, u"CNC"_s, QDate(2026, 2, 1), QDate(2026, 2, 28))).isEmpty());
    EXPECT_TRUE(run(targetAuditPdf(u"T"_s, rows, 20)).startsWith("%PDF"));
}

TEST_F(OeeReportLoadTest, TargetAuditMachineListIsNotCutAtTheDefaultLength)
{
    // A server with MySQL's default of 1024 characters for GROUP_CONCAT.
    run(db->execute(u"SET SESSION group_concat_max_len = 1024"_s));
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        const QString name = u"Çok uzun adlı torna tezgâhı numara %1"_s.arg(i, 3, 10, QChar(u'0'));
        names << name;
        admin.exec(
            u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE) VALUES ('L%1', '%2', 'CNC')"_s.arg(i).arg(
                name));
        admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE) VALUES "
                   "('L%1', '2026-03-11', 8, 'P9', 1, 1, 1000)"_s.arg(i));
    }
    names.sort();
    ReportRepository repo(*db);
    takeStatements();
    // The session's value is back at the default before each statement of the load, as on a connection made
    // anew between two of them.
    const QString reset = u"SET SESSION group_concat_max_len = 1024"_s;
    std::vector<QCoro::Task<ExecResult>> resets;
    const QMetaObject::Connection resetting =
        QObject::connect(db.get(), &AppDatabase::statementStarted, db.get(), [&](const QString& statement) {
            if (!statement.startsWith(u"SET "_s))
                resets.push_back(db->execute(reset)); // queued before the statement that is starting
        });
    const QList<TargetAuditRow> rows = run(loadTargetAudit(repo, u"CNC"_s, kMon, kMon.addDays(30)));
    QObject::disconnect(resetting);
    for (QCoro::Task<ExecResult>& task : resets)
        run(std::move(task));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].partText, u"P9"_s); // no parts row: the id
    EXPECT_EQ(rows[0].machines, names.join(u", "_s));
    EXPECT_GT(rows[0].machines.toUtf8().size(), 1024);
    QStringList sent = takeStatements();
    sent.removeAll(reset);
    ASSERT_EQ(sent.size(), 1); // one statement: nothing of the session is relied on
    EXPECT_TRUE(sent[0].contains(u"WHERE C.TARIH BETWEEN :D1 AND :D2 AND M.MACHINETYPE =:TYPE"_s));
}
