// The personnel assignment search over 1 M assignment rows: a first page, a deep page and the totals for each
// sort key, over all 20 machines and over one. Goals: pages < 0.5 s, totals < 1 s.
// Run with the test database's env.sh sourced (it reloads the test schema and fills it):
//   build/test/bench/bench_personel_search_bench
#include "data/personel_repository.h"
#include "db_test_support.h"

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
    // Seven-minute steps from 2020 on; one row in a thousand still open; three users; three in four from a plan.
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

// Args: sort key, all machines (1) or one (0), deep page (1) or first (0).
void BM_AssignmentPage(benchmark::State& state)
{
    fillOnce();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    PersonelRepository repo(*db);
    const auto sort = AssignmentSort(state.range(0));
    const bool all = state.range(1) != 0;
    const bool deep = state.range(2) != 0;
    const bool ascending =
        sort == AssignmentSort::person || sort == AssignmentSort::machine || sort == AssignmentSort::user;
    const AssignmentFilter filter = filterOf(all);
    // A deep page of one machine lies within its 50,000 rows.
    const int offset = deep ? (all ? kDeep : kDeep / 4) : 0;
    std::optional<PersonelAssignment> last;
    if (deep) {
        const QList<PersonelAssignment> before = run(repo.searchAssignments(filter, ascending, sort, offset - 200));
        if (!before.isEmpty())
            last = before.last();
    }
    for (auto _ : state) {
        const QList<PersonelAssignment> page = run(repo.searchAssignments(filter, ascending, sort, offset, last));
        if (page.size() != kAssignmentPageSize)
            state.SkipWithError("short page");
        benchmark::DoNotOptimize(page);
    }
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
    b->ArgNames({"sort", "all", "deep"});
    for (int sort = 0; sort < 6; ++sort)
        for (int all : {1, 0})
            for (int deep : {0, 1})
                b->Args({sort, all, deep});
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
