// The all-machines reports: the machine summary computed from 50 machines × 31 days × 3 shifts × 3 parts, the
// yearly stop report's note seconds for 10,000 notes, and the monthly summary loaded end to end against its
// statements' own time through the same connection. Run with the test database's env.sh sourced:
//   build/rel/bench/bench_summary_report_bench
// The end-to-end records are written once (machines BSM0..BSM49, March 2024) and kept for later runs; the
// shift definitions are replaced by three of their own.

#include "data/machine_summary.h"
#include "data/parts_repository.h"
#include "data/sql_params.h"
#include "data/stop_report.h"
#include "bench_database.h"
#include "db_test_support.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both dates are inclusive and span the 31 days that seedOnce writes from the literal
// '2024-03-01'. Moving the month means changing that SQL as well, or the end-to-end load finds no
// production.
const QDate kFirst(2024, 3, 1);
const QDate kLast(2024, 3, 31);
const QString kType = u"BSMTYPE"_s;

// Shift limits are minutes of the day: 360 is 06:00, 840 is 14:00 and 1320 is 22:00. The night
// shift ends at a smaller number than it starts because it runs past midnight. Together the three
// cover all 24 hours.
QList<DatedShift> threeShifts()
{
    return {{QDate(2020, 1, 1), {u"Sabah"_s, 360, 840}, std::nullopt},
            {QDate(2020, 1, 1), {u"Akşam"_s, 840, 1320}, std::nullopt},
            {QDate(2020, 1, 1), {u"Gece"_s, 1320, 360}, std::nullopt}};
}

void BM_ComputeMachineSummary(benchmark::State& state)
{
    // All input is built before the timed loop, so only computeMachineSummary is measured.
    QList<ActiveMachine> machines;
    for (int m = 0; m < 50; ++m)
        machines.append({u"M%1"_s.arg(m), u"CNC-%1"_s.arg(m, 2, 10, QChar(u'0'))});
    // P0 and P2 are counted in whole "adet" and P1 in "kg" with two decimals, so every machine has
    // rows in two count formats.
    const CountFormat formats[] = {CountFormat(0, u"adet"_s), CountFormat(2, u"kg"_s), CountFormat(0, u"adet"_s)};
    QList<MachineSummaryRow> rows;
    // One row for each shift call, machine, day and part: 3 × 50 × 31 × 3 = 13,950 rows, which the
    // "rows" counter reports.
    for (int call = 0; call < 3; ++call)
        for (int m = 0; m < 50; ++m)
            for (int d = 0; d < 31; ++d)
                for (int p = 0; p < 3; ++p) {
                    MachineSummaryRow r;
                    r.call = call;
                    r.machineId = machines[m].id;
                    r.machineName = machines[m].name;
                    r.day = QDateTime(kFirst.addDays(d), QTime(0, 0));
                    r.partId = u"P%1"_s.arg(p);
                    // The full eight hours (28,800 s) repeat on each of the three part rows of a
                    // machine, day and call. Process seconds are split by part: 6000 + 6001 + 6002
                    // = 18,003 s, which stays below the eight hours.
                    r.workSeconds = 28800;
                    r.processSeconds = 6000 + p;
                    r.count = 100 + p;
                    r.format = formats[p];
                    rows.append(r);
                }
    // One scrap sum per machine, in the same format as the P0 rows it belongs to.
    QList<ScrapSum> scrap;
    for (int m = 0; m < 50; ++m)
        scrap.append({5, formats[0], machines[m].id, u"P0"_s, u"Çapak"_s});
    for (auto _ : state)
        benchmark::DoNotOptimize(computeMachineSummary(machines, rows, scrap));
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(BM_ComputeMachineSummary)->Unit(benchmark::kMillisecond);

void BM_YearlyStopReportCompute(benchmark::State& state)
{
    const QList<DatedShift> defs = threeShifts();
    // The summary is made by hand instead of computed, with 2,000 work hours and 1,500 process
    // hours per machine. That leaves 500 hours of stop time on each line.
    MachineSummary summary;
    for (int m = 0; m < 50; ++m) {
        MachineSummaryLine l;
        l.machineId = u"M%1"_s.arg(m);
        l.machineName = l.machineId;
        l.workSeconds = 2000 * 3600.0;
        l.processSeconds = 1500 * 3600.0;
        summary.lines.append(l);
    }
    struct Note {
        QString machine;
        QDateTime start, end;
        QString reason;
    };
    QList<Note> notes;
    const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0));
    const QStringList reasons{u"Arıza"_s, u"Ayar"_s, u"Malzeme"_s, u"Mola"_s};
    // Starts are 3,137 s apart plus a shift of up to an hour, so the last note (i = 9999) starts
    // on 29 December, still inside 2024. Notes last from 600 s to 11,400 s. A machine's turn comes
    // every 50 notes, about 43 hours apart, so its own notes never overlap.
    for (int i = 0; i < 10000; ++i) {
        const QDateTime start = yearStart.addSecs(qint64(i) * 3137 + (i % 7) * 600);
        // As 50 and 4 share the factor 2, a machine meets two of the four reasons: M0 gets notes
        // 0, 50, 100 and so on, hence only "Arıza" and "Malzeme".
        notes.append({u"M%1"_s.arg(i % 50), start, start.addSecs(600 + (i % 13) * 900), reasons[i % 4]});
    }
    for (auto _ : state) {
        // The shift windows of the whole year are built again in each iteration, so their cost
        // counts in the result along with the 10,000 lookups and the report.
        const ShiftWindows windows(defs, QDate(2024, 1, 1), QDate(2024, 12, 31));
        QList<NoteSeconds> seconds;
        seconds.reserve(notes.size());
        for (const Note& n : notes)
            seconds.append({n.machine, n.reason, double(windows.secondsIn(n.start, n.end))});
        benchmark::DoNotOptimize(computeStopReport(summary, seconds));
    }
    state.counters["notes"] = double(notes.size());
}
BENCHMARK(BM_YearlyStopReportCompute)->Unit(benchmark::kMillisecond);

// ---- end to end ----

void seedOnce()
{
    AdminConnection admin;
    const int have = admin.scalar(u"SELECT COUNT(*) FROM combinedlog WHERE MACHINEID LIKE 'BSM%'"_s).toInt();
    const int shifts = admin.scalar(u"SELECT COUNT(*) FROM vardiya WHERE VARDIYA_NAME LIKE 'BSM%'"_s).toInt();
    // The records are 50 machines × 31 days × 16 hours = 24,800. For example seq 850 becomes BSM0,
    // 2 March, hour 7, part BP2. Only the counts are compared, so after a change to the seeded
    // values that keeps them, the old rows must be deleted by hand for the new ones to be written.
    if (have == 50 * 31 * 16 && shifts == 3)
        return;
    // Every shift goes, not just the BSM ones, because the load reads the whole table while
    // statementsOnly calls the report for exactly these three.
    admin.exec(u"DELETE FROM vardiya"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
               "('BSM Sabah', '06:00', '14:00', '2020-01-01'), ('BSM Akşam', '14:00', '22:00', '2020-01-01'), "
               "('BSM Gece', '22:00', '06:00', '2020-01-01')"_s);
    // Rows left from a partial or differing seed are removed first, so the inserts below end at
    // the expected count.
    admin.exec(u"DELETE FROM combinedlog WHERE MACHINEID LIKE 'BSM%'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'BSM%'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('BSM', seq), CONCAT('Bench ', LPAD(seq, 2, '0')), 'BSMTYPE', 1 FROM seq_0_to_49"_s);
    // 16 hours a day (06:00 to 22:00), three parts by turns.
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
               "YESIL_SN, KIRMIZI_SN) SELECT CONCAT('BSM', seq % 50), '2024-03-01' + INTERVAL (seq DIV 800) DAY, "
               "6 + (seq DIV 50) % 16, CONCAT('BP', (seq DIV 50) % 3), 180, 180, 20, 3600, 3000, 600 "
               "FROM seq_0_to_24799"_s);
    // Refreshes the table's statistics after the bulk insert, so the optimizer plans the measured
    // queries from the new contents.
    admin.exec(u"ANALYZE TABLE combinedlog"_s);
}

// The statements of one load, the same texts and parameters, with nothing done with their rows.
QCoro::Task<qsizetype> statementsOnly(AppDatabase& db)
{
    qsizetype rows = 0;
    const QVariantMap types{{u"T0"_s, kType}};
    const Rows machines = co_await db.query(
        u"SELECT MACHINEID, MACHINETEXT, MACHINETYPE FROM machines WHERE ACTIVE = 1 AND MACHINETYPE IN (:T0)"_s, types);
    rows += machines.size();
    const Rows defs = co_await db.query(u"SELECT * FROM vardiya ORDER BY BASLAMA_TARIHI, VARDIYA_START"_s);
    rows += defs.size();
    const Rows formats = co_await db.query(u"SELECT PARTID, COUNTDECIMALS, UNIT FROM parts"_s);
    rows += formats.size();
    // The times repeat the shifts that seedOnce inserts and are not read from defs. A change to
    // the seeded shifts must be made here too, or the two sides of the comparison run different
    // calls.
    const QStringList starts{u"06:00:00"_s, u"14:00:00"_s, u"22:00:00"_s};
    const QStringList ends{u"14:00:00"_s, u"22:00:00"_s, u"06:00:00"_s};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap p{{u"STARTDATE"_s, sqlDate(kFirst)},
                            {u"ENDDATE"_s, sqlDate(kLast)},
                            {u"STARTTIME"_s, starts[i]},
                            {u"ENDTIME"_s, ends[i]}};
        // The night shift finds nothing here; the load counts that call as no rows, and so does this.
        try {
            const Rows r = co_await db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, p);
            rows += r.size();
        } catch (const std::exception&) {
        }
    }
    // One named placeholder per machine: the SQL text gets ":M0", ":M1" and so on, while the
    // parameter map takes the same names without the colon. At least one machine is needed, since
    // an empty list would give "IN ()"; the seed supplies 50.
    QStringList names;
    QVariantMap params{{u"FIRST"_s, sqlDate(kFirst)}, {u"LAST"_s, sqlDate(kLast)}};
    for (const RowValues& m : machines) {
        const QString name = u"M"_s + QString::number(names.size());
        names.append(u":"_s + name);
        params.insert(name, m.str(u"MACHINEID"_s));
    }
    const Rows scrap = co_await db.query(u"SELECT MACHINEID, PARTID, REASON, SUM(ADET) AS ADET FROM scrap "
                                         u"WHERE TARIH BETWEEN :FIRST AND :LAST AND MACHINEID IN ("_s
                                             + names.join(u", "_s) + u") GROUP BY MACHINEID, PARTID, REASON"_s,
                                         params);
    rows += scrap.size();
    co_return rows;
}

void BM_MonthlySummaryShareOfTheLoad(benchmark::State& state)
{
    bench::BenchDatabase f(seedOnce);
    // The first callback runs the bare statements and the second the full load, both over the same
    // connection, so their times differ by the work done around the statements.
    const bench::LoadAgainstStatements t = bench::measureLoadAgainstStatements(
        state, [&] { return run(statementsOnly(*f.db)); },
        [&] {
            const MachineSummary s = run(loadMachineSummary(ReportRepository(*f.db), {kType}, kFirst, kLast));
            state.counters["lines"] = double(s.lines.size());
        });
    // A ratio of 1.2, say 120 ms against 100 ms, means the load takes a fifth longer than its
    // statements alone. The closer to 1, the less the program's own work adds.
    state.counters["ratio"] = t.loadMs / t.statementsMs;
}
// Real time is used because much of a load is spent waiting for the database server, which this
// process's CPU time would not show.
BENCHMARK(BM_MonthlySummaryShareOfTheLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace
