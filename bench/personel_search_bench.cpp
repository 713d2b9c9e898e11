// The personnel assignment search over 1 M assignment rows: for each sort key and direction, over all 20 machines
// and over one, the first page, a deep page (offset 100,000; 25,000 for one machine) reached from the page before
// it as "Daha fazla yükle" does, and the last page; the totals over all machines and one. Each page case also
// gives probe_wait_ms, the longest a SELECT 1 issued every 20 ms waits behind the search (what a live refresh
// waits). Goals: first pages < 0.5 s, deep and last pages < 2 s (deep < 0.5 s), totals < 1 s.
// Run with the test database's env.sh sourced (it reloads the test schema and fills it):
//   build/rel/bench/bench_personel_search_bench
#include "data/personel_repository.h"
#include "db_test_support.h"
#include "probe.h"

#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kRows = 1000000;
constexpr int kDeep = 100000;

void fillOnce()
{
    static bool filled = false;
    if (filled)
        return;
    resetDatabase();
    AdminConnection admin;
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT) SELECT CONCAT('M', seq), CONCAT('Pres ', seq) "
               "FROM seq_1_to_20"_s);
    admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD) SELECT seq, CONCAT('Kişi ', seq) FROM seq_1_to_50"_s);
    admin.exec(u"INSERT INTO personel_plan (PLANID, PERSONELID, MACHINEID, VARDIYA_NAME, STARTTIME, USERNAME) "
               "SELECT seq, seq, CONCAT('M', 1 + seq % 20), 'Sabah', '2020-01-01', 'ahmet' FROM seq_1_to_30"_s);
    // Seven-minute steps from 2020 to 2033, so ended rows lie on both sides of now; one row in a thousand still
    // open; three users; three in four from a plan.
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, PLANID) "
               "SELECT 1 + seq % 50, CONCAT('M', 1 + seq % 20), '2020-01-01' + INTERVAL seq * 7 MINUTE, "
               "IF(seq % 1000 = 0, NULL, '2020-01-01' + INTERVAL seq * 7 + 5 + seq % 13 MINUTE), "
               "ELT(1 + seq % 3, 'ahmet', 'mehmet', 'ayse'), IF(seq % 4 = 0, NULL, 1 + seq % 30) "
               "FROM seq_0_to_%1"_s.arg(kRows - 1));
    admin.exec(u"ANALYZE TABLE personelmachines, personel, machines, personel_plan"_s);
    filled = true;
}

AssignmentFilter filterOf(bool allMachines)
{
    AssignmentFilter f;
    if (allMachines) {
        for (int i = 1; i <= 20; ++i)
            f.machineIds << u"M%1"_s.arg(i);
    } else {
        f.machineIds = {u"M7"_s};
    }
    return f;
}

QCoro::Task<void> searchWithProbe(AppDatabase* db, AssignmentFilter filter, bool ascending, AssignmentSort sort,
                                  int offset, std::optional<PersonelAssignment> after, qint64* longest)
{
    bool done = false;
    auto probing = bench::probeLongestWait(db, &done, longest);
    PersonelRepository repo(*db);
    co_await repo.searchAssignments(filter, ascending, sort, offset, after);
    done = true;
    co_await probing;
}

enum Page { first, deep, last };

// Args: sort key, ascending (1) or descending (0), all machines (1) or one (0), page (first, deep, last).
void BM_AssignmentPage(benchmark::State& state)
{
    fillOnce();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    PersonelRepository repo(*db);
    const auto sort = AssignmentSort(state.range(0));
    const bool ascending = state.range(1) != 0;
    const bool all = state.range(2) != 0;
    const auto page = Page(state.range(3));
    const AssignmentFilter filter = filterOf(all);
    int offset = 0;
    if (page == deep) {
        // A deep page of one machine lies within its 50,000 rows.
        offset = all ? kDeep : kDeep / 4;
    } else if (page == last) {
        const qint64 count = run(repo.assignmentTotals(filter)).count;
        offset = int((count - 1) / kAssignmentPageSize * kAssignmentPageSize);
    }
    // Later pages start after the last row of the page before, as loading more does.
    std::optional<PersonelAssignment> after;
    if (offset > 0) {
        const QList<PersonelAssignment> before =
            run(repo.searchAssignments(filter, ascending, sort, offset - kAssignmentPageSize));
        if (!before.isEmpty())
            after = before.last();
    }
    const int expected = page == last ? 0 : kAssignmentPageSize;
    for (auto _ : state) {
        const QList<PersonelAssignment> rows = run(repo.searchAssignments(filter, ascending, sort, offset, after));
        if (rows.isEmpty() || (expected > 0 && rows.size() != expected))
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(rows);
    }
    qint64 longest = 0;
    run(searchWithProbe(db.get(), filter, ascending, sort, offset, after, &longest));
    state.counters["probe_wait_ms"] = double(longest);
    state.counters["offset"] = offset;
    settle(*db);
}

void BM_AssignmentTotals(benchmark::State& state)
{
    fillOnce();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    PersonelRepository repo(*db);
    const AssignmentFilter filter = filterOf(state.range(0) != 0);
    for (auto _ : state) {
        const AssignmentTotals totals = run(repo.assignmentTotals(filter));
        benchmark::DoNotOptimize(totals);
    }
    settle(*db);
}

void pageArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"sort", "asc", "all", "page"});
    for (int sort = 0; sort < 6; ++sort)
        for (int asc : {1, 0})
            for (int all : {1, 0})
                for (int page : {first, deep, last})
                    b->Args({sort, asc, all, page});
}

BENCHMARK(BM_AssignmentPage)->Apply(pageArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AssignmentTotals)
    ->ArgName("all")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace
