// A refresh result applied to 200 machine cards (row index, decision, card data, card views) against the
// stand-in procedure's own time for the same 200 machines.
// Run with the test database's env.sh sourced:  build/test/bench/bench_live_cards_bench
#include "data/database.h"
#include "db_test_support.h"
#include "ui/live/live_logic.h"
#include "ui/live/machine_card.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kCards = 200;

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
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT MACHINEID, CURRENT_DATE, NOW() FROM machines"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
               "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 20) "
               "SELECT MACHINEID, CURRENT_DATE, NOW() - INTERVAL I * 12 SECOND, 'P1', 1, 12 FROM machines, s"_s);
}

QCoro::Task<Rows> callProcedure(AppDatabase* db)
{
    const QVariantMap p{{u"USERID"_s, u"B"_s}, {u"EKRANID"_s, u"E"_s}};
    const Rows rows = co_await db->query(u"CALL VCLEKRAN_VARDIYA(:USERID, :EKRANID)"_s, p);
    co_return rows;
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

void BM_ApplyTo200Cards(benchmark::State& state)
{
    seedFloor();
    TempFolder folder;
    auto db = openTestDatabase(folder);
    const Rows rows = run(callProcedure(db.get()));
    run(db->close());

    QWidget host;
    host.resize(1600, 900);
    QList<MachineCardData> data;
    QList<MachineCard*> cards;
    for (const RowValues& row : rows) {
        MachineCardData d;
        d.machineId = row.str(u"MACHINEID"_s);
        data.append(d);
        auto* card = new MachineCard(d, [] {}, {}, &host);
        card->resize(300, 200);
        cards.append(card);
    }
    host.show();
    LiveDisplayFlags flags;
    flags.showTargetDuration = true;
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        applyResult(data, rows, flags, {}, now);
        for (int i = 0; i < cards.size(); ++i)
            cards[i]->setData(data[i]);
        // Alternate the efficiency so every pass changes what the cards show.
        for (MachineCardData& d : data)
            d.efficiency = d.efficiency == 1 ? 2 : 1;
    }
    state.SetItemsProcessed(state.iterations() * kCards);
}

} // namespace

BENCHMARK(BM_ProcedureCall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyTo200Cards)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
