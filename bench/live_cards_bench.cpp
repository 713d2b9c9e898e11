// The live page's refresh applied to 200 machine cards (row index, decision, card data, card views) against the
// stand-in procedure's own time for the same 200 machines, and one paint of a full screen of 20 cards.
// Run with the test database's env.sh sourced:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_live_cards_bench
#include "data/database.h"
#include "db_test_support.h"
#include "ui/live/live_logic.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCards = 200;

QCoro::Task<Rows> callProcedure(AppDatabase* db)
{
    const QVariantMap p{{u"USERID"_s, u"B"_s}, {u"EKRANID"_s, u"E"_s}};
    const Rows rows = co_await db->query(u"CALL VCLEKRAN_VARDIYA(:USERID, :EKRANID)"_s, p);
    co_return rows;
}

Rows callOnce()
{
    TempFolder folder;
    auto db = openTestDatabase(folder);
    Rows rows = run(callProcedure(db.get()));
    run(db->close());
    return rows;
}

// 200 active machines on one screen of user B, each alive with a few records.
void seedFloor()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    resetDatabase();
    AdminConnection admin;
    admin.exec(u"SET SESSION max_recursive_iterations = 100000"_s);
    admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, TARGETDURATION) VALUES ('P1', 'Flanş', 12)"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE, LASTPART, LASTKATSAYI) "
               "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 200) "
               "SELECT CONCAT('M', LPAD(I, 3, '0')), CONCAT('Makina ', I), 1, 'P1', 1 FROM s"_s);
    admin.exec(u"INSERT INTO ekranlar SELECT 'B', 'E', MACHINEID FROM machines"_s);
    admin.exec(
        u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT MACHINEID, CURRENT_DATE, NOW() FROM machines"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
               "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 20) "
               "SELECT MACHINEID, CURRENT_DATE, NOW() - INTERVAL (I - 1) * 12 SECOND, 'P1', 1, 12 FROM machines, s"_s);
}

// Two results of the same floor that differ as a busy floor does between two refreshes: every second machine
// made more parts (count and efficiency change), every third went off (state changes).
struct TwoResults {
    Rows before;
    Rows after;
};
const TwoResults& twoResults()
{
    static const TwoResults results = [] {
        seedFloor();
        AdminConnection admin;
        // Alive now: the floor may have been seeded a while ago by the benchmarks before.
        admin.exec(u"UPDATE hellolog SET TIMEID = NOW()"_s);
        admin.exec(u"UPDATE mylog L JOIN (SELECT MAX(TIMEID) AS T FROM mylog) X "
                   "SET L.TIMEID = L.TIMEID + INTERVAL TIMESTAMPDIFF(SECOND, X.T, NOW()) SECOND"_s);
        TwoResults r;
        r.before = callOnce();
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
                   "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 7) "
                   "SELECT MACHINEID, CURRENT_DATE, NOW() - INTERVAL I * 5 SECOND, 'P1', 1, 9 FROM machines, s "
                   "WHERE MOD(SUBSTRING(MACHINEID, 2) + 0, 2) = 0"_s);
        admin.exec(u"UPDATE hellolog SET TIMEID = NOW() - INTERVAL 10 MINUTE "
                   "WHERE MOD(SUBSTRING(MACHINEID, 2) + 0, 3) = 0"_s);
        r.after = callOnce();
        // Put the floor back for the other benchmarks.
        admin.exec(u"DELETE FROM mylog WHERE DURATION = 9"_s);
        admin.exec(u"UPDATE hellolog SET TIMEID = NOW()"_s);
        return r;
    }();
    return results;
}

void BM_ProcedureCall(benchmark::State& state)
{
    seedFloor();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    for (auto _ : state) {
        const Rows rows = run(callProcedure(db.get()));
        benchmark::DoNotOptimize(rows);
        if (rows.size() != kCards)
            state.SkipWithError("unexpected row count");
    }
    run(db->close());
}

// 200 cards of 300 × 200 on a shown window, with their data.
struct CardFloor {
    QWidget host;
    QList<MachineCardData> data;
    QList<MachineCard*> cards;

    explicit CardFloor(const Rows& rows)
    {
        host.resize(1600, 900);
        for (const RowValues& row : rows) {
            MachineCardData d;
            d.machineId = row.str(u"MACHINEID"_s);
            data.append(d);
            auto* card = new MachineCard(
                d, [] {}, {}, &host);
            card->resize(300, 200);
            cards.append(card);
        }
        host.show();
    }
    void apply(const Rows& rows, const LiveDisplayFlags& flags)
    {
        applyResult(data, rows, flags, {}, QDateTime::currentDateTime());
        for (int i = 0; i < cards.size(); ++i)
            cards[i]->setData(data[i]);
    }
};

LiveDisplayFlags shownFlags()
{
    LiveDisplayFlags flags;
    flags.showTargetDuration = true;
    return flags;
}

// A refresh whose result equals the last one: what the cards show stays.
void BM_RefreshUnchanged200Cards(benchmark::State& state)
{
    const Rows& rows = twoResults().before;
    CardFloor floor(rows);
    const LiveDisplayFlags flags = shownFlags();
    floor.apply(rows, flags);
    for (auto _ : state)
        floor.apply(rows, flags);
    state.SetItemsProcessed(state.iterations() * kCards);
}

// Refreshes that alternate between two results: states, counts and efficiencies change on every pass.
void BM_RefreshChanged200Cards(benchmark::State& state)
{
    const TwoResults& results = twoResults();
    CardFloor floor(results.before);
    const LiveDisplayFlags flags = shownFlags();
    // How many cards change state between the two results (a check that the pass is not a no-change one).
    CardFloor check(results.before);
    check.apply(results.before, flags);
    const QList<MachineCardData> first = check.data;
    check.apply(results.after, flags);
    int changedStates = 0;
    for (int i = 0; i < kCards; ++i)
        changedStates += first[i].state != check.data[i].state ? 1 : 0;
    state.counters["stateChanges"] = changedStates;
    bool after = false;
    for (auto _ : state) {
        after = !after;
        floor.apply(after ? results.after : results.before, flags);
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}

// One paint of a full screen: 20 loaded cards in the 5 × 4 grid of a 1600 × 860 page.
void BM_Paint20Cards(benchmark::State& state)
{
    const Rows& rows = twoResults().after;
    QWidget page;
    page.resize(1600, 860);
    QList<MachineCardData> data;
    for (int i = 0; i < 20; ++i) {
        MachineCardData d;
        d.machineId = rows[i].str(u"MACHINEID"_s);
        data.append(d);
    }
    LiveDisplayFlags flags = shownFlags();
    flags.showPartId = flags.showPartText = true;
    applyResult(data, rows, flags, {}, QDateTime::currentDateTime());
    const GridSize grid = gridSizeFor(20);
    for (int i = 0; i < 20; ++i) {
        if (i % 4 == 1)
            data[i].orderLine = u"2026-101 · %45 · Termin 26.12.2026"_s;
        auto* card = new MachineCard(
            data[i], [] {}, {}, &page);
        card->setGeometry(gridCell(i, grid, page.size()));
    }
    page.show();
    QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(AppColors::of().pageBackground);
        page.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

} // namespace

BENCHMARK(BM_ProcedureCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshUnchanged200Cards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChanged200Cards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint20Cards)->Unit(benchmark::kMillisecond);
