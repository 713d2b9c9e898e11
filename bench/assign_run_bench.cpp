// Re-coding one day of one machine (8,640 records in 30 runs over 24 hours) with the assignment writer, without
// the hourly recompute; and grouping and linking a full history (2,000 journal rows).
// Run with the test database's env.sh sourced:  build/rel/bench/bench_assign_run_bench
#include "data/assign_log.h"
#include "data/assign_run.h"
#include "data/sql_params.h"
#include "bench_database.h"
#include "db_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMachine = u"BENCHA"_s;
// Yesterday, within the rights limit of the server's clock.
const QDate kDay = QDate::currentDate().addDays(-1);

// 8,640 records every 10 s, the part changing every 288 records (48 minutes): 30 runs of A and B.
void seedDay(AdminConnection& admin)
{
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM mylogdaily WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM partassignlog WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, LASTPART, LASTKATSAYI) VALUES ('BENCHA', 'A', 1)"_s);
    admin.exec(u"INSERT IGNORE INTO parts (PARTID) VALUES ('Z')"_s); // an assigned part must be in the list
    for (const QString& table : {u"mylog"_s, u"mylogdaily"_s})
        admin.exec(u"INSERT INTO %1 (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT 'BENCHA', DATE(T), T, "
                   "IF((seq DIV 288) % 2 = 0, 'A', 'B'), IF((seq DIV 288) % 3 = 0, 2, 1), 10 FROM (SELECT seq, "
                   "TIMESTAMP('%2') + INTERVAL seq * 10 SECOND AS T FROM seq_0_to_8639) S"_s.arg(table, sqlDate(kDay)));
}

void BM_RecodeOneMachineDay(benchmark::State& state)
{
    bench::BenchDatabase f;
    AdminConnection admin;
    for (auto _ : state) {
        state.PauseTiming();
        seedDay(admin);
        AssignRun writer(*f.db);
        AssignRequest r;
        r.mode = AssignMode::range;
        r.targets = {{kMachine, kMachine, u"A"_s, 1.0}};
        r.partId = u"Z"_s;
        r.start = QDateTime(kDay, QTime(0, 0));
        r.end = QDateTime(kDay, QTime(23, 59, 59));
        r.userName = u"BENCH"_s;
        r.rightsCode = u"YONETICI"_s;
        // The writes end where the recompute starts (its progress at 0).
        QElapsedTimer clock;
        qint64 writes = 0;
        std::function<void(double)> progress = [&clock, &writes](double share) {
            if (share == 0.0)
                writes = clock.nsecsElapsed();
        };
        state.ResumeTiming();
        clock.start();
        run(writer.run(r, progress));
        state.SetIterationTime(double(writes) / 1e9);
        state.counters["records"] = 8640;
    }
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM mylogdaily WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM partassignlog WHERE MACHINEID='BENCHA'"_s);
    admin.exec(u"DELETE FROM parts WHERE PARTID='Z'"_s);
}
BENCHMARK(BM_RecodeOneMachineDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 2,000 journal rows of 20 machines: operations of one to three rows, every fourth one undone by the next.
void BM_GroupAndLinkFullHistory(benchmark::State& state)
{
    bench::BenchDatabase f;
    AdminConnection admin;
    admin.exec(u"DELETE FROM partassignlog WHERE USERNAME='BENCH'"_s);
    admin.exec(u"INSERT INTO partassignlog (USERNAME, MACHINEID, OLDPARTID, PARTID, OLDKATSAYI, KATSAYI, STARTTIME, "
               "ENDTIME, ZAMANDAMGASI) SELECT 'BENCH', CONCAT('BM', (seq DIV 3) % 20), "
               "IF((seq DIV 3) % 4 = 1, 'NEW', 'OLD'), IF((seq DIV 3) % 4 = 1, 'OLD', 'NEW'), 1, 1, "
               "TIMESTAMP('2024-03-01 08:00:00') + INTERVAL (seq % 3) HOUR, "
               "TIMESTAMP('2024-03-01 08:30:00') + INTERVAL (seq % 3) HOUR, "
               "TIMESTAMP('2024-03-01 00:00:00') + INTERVAL (seq DIV 3) MINUTE FROM seq_0_to_1999"_s);
    const Rows rows = run(f.db->query(
        u"SELECT L.ID, L.USERNAME, L.MACHINEID, L.OLDPARTID, L.PARTID, L.OLDKATSAYI, L.KATSAYI, L.STARTTIME, "
        "L.ENDTIME, L.ZAMANDAMGASI, M.MACHINETEXT FROM partassignlog L LEFT JOIN machines M ON (L.MACHINEID = "
        "M.MACHINEID) WHERE L.USERNAME='BENCH' ORDER BY L.ZAMANDAMGASI DESC, L.ID LIMIT 2000"_s));
    for (auto _ : state) {
        AssignHistory ops = groupAssignLog(rows);
        benchmark::DoNotOptimize(ops);
        state.counters["ops"] = double(ops.size());
    }
    admin.exec(u"DELETE FROM partassignlog WHERE USERNAME='BENCH'"_s);
}
BENCHMARK(BM_GroupAndLinkFullHistory)->Unit(benchmark::kMillisecond);

} // namespace
