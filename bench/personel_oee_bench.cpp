// The personnel report's computation for 100 persons on 50 machines over a month, the OEE computation for 50
// machines with three shifts over a month, and the OEE load against its statements' own time through the same
// connection. Run with the test database's env.sh sourced:
//   build/rel/bench/bench_personel_oee_bench
// The month's hourly summaries are written once (machines BOE00..BOE49, May 2023) and kept for later runs.
#include "bench_database.h"
#include "db_test_support.h"
#include "reports/oee_report.h"
#include "reports/personel_report.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Two benchmarks build their input in memory and time only the computation, with no database
// involved. The third seeds a month of hourly rows, then times the full OEE load next to the bare
// statements and reports the ratio of the two. The constants drive the generated input, but the
// seed's SQL repeats them as literals, so both have to be changed together.
constexpr int kMachines = 50;
constexpr int kPersons = 100;
constexpr int kDays = 31;
const QDate kFirst(2023, 5, 1);
const QDate kLast(2023, 5, 31);
const QString kType = u"BOETYPE"_s;
// Start and end are minutes of the day. C runs from 1320 to 360: an end below the start means the
// shift passes midnight.
const QList<Shift> kShifts{{u"A"_s, 6 * 60, 14 * 60}, {u"B"_s, 14 * 60, 22 * 60}, {u"C"_s, 22 * 60, 6 * 60}};

QString machineId(int i)
{
    // Padded to two digits, so 7 becomes BOE07, the same form that LPAD gives the seeded machines.
    return u"BOE%1"_s.arg(i, 2, 10, QChar(u'0'));
}

// Every machine counts in every hour; each person works one shift a day in two halves on two machines, with
// a colleague of the next shift arriving half an hour early.
void BM_PersonelCompute(benchmark::State& state)
{
    HourlyOutputs outputs;
    QSet<QString> unit;
    for (int m = 0; m < kMachines; ++m) {
        unit.insert(machineId(m));
        for (int d = 0; d < kDays; ++d) {
            // One entry per machine and hour, 50 * 31 * 24 = 37200 in all, with values from 10 to
            // 16 that differ between neighbouring hours and machines.
            for (int h = 0; h < 24; ++h)
                outputs[machineId(m)][QDateTime(kFirst.addDays(d), QTime(h, 0))] = {double(10 + (h + m) % 7)};
        }
    }
    QList<PersonRecord> persons;
    QList<StaffSpan> spans;
    for (int p = 0; p < kPersons; ++p) {
        persons.append({u"Kişi %1"_s.arg(p), u"Operatör"_s, p, QString::number(p)});
        const int shift = p % 3;
        for (int d = 0; d < kDays; ++d) {
            // Work begins 1800 s before the shift. For person 0 in shift A that is 05:30; the
            // first span lasts 4.5 hours to 10:00 on BOE00, the second 4 hours to 14:00 on BOE07,
            // so the day ends with the shift. In shift C the second span falls on the next date.
            // All persons together give 100 * 31 * 2 = 6200 spans.
            const QDateTime start =
                QDateTime(kFirst.addDays(d), QTime(0, 0)).addSecs(kShifts[shift].startMinute * 60 - 1800);
            spans.append({p, machineId(p % kMachines), start, start.addSecs(4 * 3600 + 1800)});
            spans.append(
                {p, machineId((p + 7) % kMachines), start.addSecs(4 * 3600 + 1800), start.addSecs(8 * 3600 + 1800)});
        }
    }
    for (auto _ : state) {
        const PersonelReport r = computePersonelReport(outputs, persons, kShifts, spans, unit);
        benchmark::DoNotOptimize(r.total);
    }
    state.counters["spans"] = double(spans.size());
}

void BM_OeeCompute(benchmark::State& state)
{
    QList<ActiveMachine> machines;
    QList<OeeProduction> rows;
    QList<OeeScrap> scrap;
    for (int m = 0; m < kMachines; ++m) {
        machines.append({machineId(m), u"Makina %1"_s.arg(m)});
        for (int d = 0; d < kDays; ++d) {
            for (int s = 0; s < 3; ++s) {
                for (int part = 0; part < 2; ++part) {
                    const QString id = u"P%1"_s.arg((m + part) % 20);
                    // Two parts per machine and shift, for example P5 and P6 on machine 5, make
                    // 9300 rows. The second part leaves the optional value empty, so the
                    // computation meets rows with and without it. The scrap below goes to the
                    // first part.
                    rows.append({machineId(m), kFirst.addDays(d), id, id, 100, 3000 + 100.0 * part,
                                 part == 0 ? std::optional<double>(28 + m % 5) : std::nullopt});
                }
            }
            scrap.append({3, kFirst.addDays(d), machineId(m), u"P%1"_s.arg(m % 20)});
        }
    }
    // A fixed time ten days after the period, so the result does not depend on when the benchmark
    // runs and the whole month is past.
    const QDateTime now(kLast.addDays(10), QTime(12, 0));
    for (auto _ : state) {
        const OeeReport r = computeOeeReport(kFirst, kLast, machines, now, rows, scrap, kShifts);
        benchmark::DoNotOptimize(r.total);
    }
    state.counters["rows"] = double(rows.size());
}

void seedOnce()
{
    AdminConnection admin;
    // Only the combinedlog count is checked: machines and shifts are written again only when it
    // differs from 50 * 31 * 24 = 37200. The sequence tables below must yield that same number, or
    // each run seeds anew.
    const int have = admin.scalar(u"SELECT COUNT(*) FROM combinedlog WHERE MACHINEID LIKE 'BOE%'"_s).toInt();
    if (have == kMachines * kDays * 24)
        return;
    admin.exec(u"DELETE FROM combinedlog WHERE MACHINEID LIKE 'BOE%'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID LIKE 'BOE%'"_s);
    // Removes every shift starting on that date, whatever its name, so that the insert below
    // leaves exactly three for the month.
    admin.exec(u"DELETE FROM vardiya WHERE BASLAMA_TARIHI = '2023-05-01'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) "
               "SELECT CONCAT('BOE', LPAD(seq, 2, '0')), CONCAT('Makina ', LPAD(seq, 2, '0')), 'BOETYPE', 1 "
               "FROM seq_0_to_49"_s);
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) VALUES "
               "('A', '06:00', '14:00', '2023-05-01', '2023-05-31'), ('B', '14:00', '22:00', '2023-05-01', "
               "'2023-05-31'), ('C', '22:00', '06:00', '2023-05-01', '2023-05-31')"_s);
    // seq % 50 is the machine and seq DIV 50 the hour counted from the start of the month. For seq
    // = 1234 that is BOE34 and hour 24, so 2 May at hour 0, with part P2 from 1234 % 7.
    admin.exec(u"INSERT INTO combinedlog (MACHINEID, TARIH, SAAT, PARTID, ADET, ADET2, ORTALAMA_SURE, POWERON_SN, "
               "YESIL_SN) SELECT CONCAT('BOE', LPAD(seq % 50, 2, '0')), '2023-05-01' + INTERVAL (seq DIV 50) DIV 24 "
               "DAY, (seq DIV 50) % 24, CONCAT('P', seq % 7), 100, 100, 30, 3600, 3000 FROM seq_0_to_37199"_s);
    admin.exec(u"ANALYZE TABLE combinedlog"_s);
}

// The OEE load's statements alone, read the way the result arrives.
QCoro::Task<qsizetype> statementsOnly(AppDatabase& db)
{
    // Sums the rows of all results. The statements run one after another, since the later ones
    // need the shifts and machines read before them.
    qsizetype n = 0;
    const Rows now = co_await db.query(u"SELECT NOW() AS N"_s);
    n += now.size();
    const QVariantMap type{{u"MACHINETYPE"_s, kType}};
    const Rows machines = co_await db.query(u"SELECT MACHINEID, MACHINETEXT FROM machines WHERE ACTIVE = 1 AND "
                                            u"MACHINETYPE=:MACHINETYPE ORDER BY MACHINETEXT"_s,
                                            type);
    n += machines.size();
    const QVariantMap day{{u"TARIH"_s, sqlDate(kFirst)}};
    const Rows shifts = co_await db.query(
        u"SELECT * FROM vardiya WHERE BASLAMA_TARIHI <= :TARIH AND IFNULL(BITIS_TARIHI, CURRENT_DATE) >= :TARIH"_s,
        day);
    for (const RowValues& s : shifts) {
        // The seed stores times as 06:00; the seconds are appended for the procedure's parameters.
        // Three seeded shifts mean three calls.
        const QVariantMap p{{u"STARTDATE"_s, sqlDate(kFirst)},
                            {u"ENDDATE"_s, sqlDate(kLast)},
                            {u"STARTTIME"_s, s.str(u"VARDIYA_START"_s) + u":00"_s},
                            {u"ENDTIME"_s, s.str(u"VARDIYA_END"_s) + u":00"_s}};
        const Rows r = co_await db.query(u"CALL REPORT_SHIFT(:STARTDATE, :ENDDATE, :STARTTIME, :ENDTIME)"_s, p);
        n += r.size();
    }
    QVariantMap p{{u"FIRST"_s, sqlDate(kFirst)}, {u"LAST"_s, sqlDate(kLast)}};
    QStringList names;
    for (const RowValues& m : machines) {
        // The size is taken before the append, so the names run from :M0 to :M49. The map key
        // drops the colon, and the joined names fill the IN list, which needs at least one machine
        // to be valid SQL.
        names << u":M"_s + QString::number(names.size());
        p.insert(names.last().mid(1), m.str(u"MACHINEID"_s));
    }
    const Rows scrap = co_await db.query(u"SELECT MACHINEID, TARIH, PARTID, SUM(ADET) AS ADET FROM scrap WHERE TARIH "
                                         u"BETWEEN :FIRST AND :LAST AND MACHINEID IN ("_s
                                             + names.join(u", "_s) + u") GROUP BY MACHINEID, TARIH, PARTID"_s,
                                         p);
    n += scrap.size();
    co_return n;
}

void BM_OeeLoadAgainstItsStatements(benchmark::State& state)
{
    bench::BenchDatabase f(seedOnce);
    ReportRepository repo(*f.db);
    // The statements go in first and the load second. A ratio of 1.2 would mean that the load
    // takes a fifth longer than its statements, which holds only while statementsOnly sends the
    // same ones as loadOeeReport.
    const bench::LoadAgainstStatements t = bench::measureLoadAgainstStatements(
        state, [&] { return run(statementsOnly(*f.db)); },
        [&] {
            const OeeReport r = run(loadOeeReport(repo, kType, kFirst, kLast));
            state.counters["machines"] = double(r.machines.size());
            state.counters["days"] = double(r.days.size());
        });
    state.counters["ratio"] = t.loadMs / t.statementsMs;
}

BENCHMARK(BM_PersonelCompute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OeeCompute)->Unit(benchmark::kMillisecond);
// Wall time counts here because the thread mostly waits for the server, which CPU time would miss;
// the two computations above keep the default.
BENCHMARK(BM_OeeLoadAgainstItsStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
