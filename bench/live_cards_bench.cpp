// The live page's refresh applied to 200 machine cards (row index, decision, card data, card views) against the
// stand-in procedure's own time for the same 200 machines, one paint of a full screen of 20 cards, and what the
// shown live page costs while nothing changes (process CPU per second, frames and card area painted per second).
// Run with the test database's env.sh sourced:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_live_cards_bench
// The shown page on an X display:  xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb ...
// TALVORO_SHOWN_SECONDS=N watches the shown page for N seconds per iteration (10 by default).
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "page_env.h"
#include "spin_until.h"
#include "stepped_animation_clock.h"
#include "ui/live/live_logic.h"
#include "ui/live/live_screen_page.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <thread>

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

void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A full screen: 20 loaded cards in the 5 × 4 grid of a 1600 × 860 page, painted into an image. Settled, the
// rings and counts have come to rest, as when the page is shown again; otherwise every ring is still moving, as
// in the first 700 ms after the cards are made.
struct PaintedScreen {
    QWidget page;
    QImage image{1600, 860, QImage::Format_ARGB32_Premultiplied};

    explicit PaintedScreen(bool settled)
    {
        const Rows& rows = twoResults().after;
        page.resize(image.size());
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
        if (settled)
            runEventsFor(1000);
    }
    void paint()
    {
        image.fill(AppColors::of().pageBackground);
        page.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
};

// One paint of the full, settled screen.
void BM_Paint20Cards(benchmark::State& state)
{
    PaintedScreen screen(true);
    for (auto _ : state)
        screen.paint();
    state.SetItemsProcessed(state.iterations() * 20);
}

// One paint of the full screen while every ring still moves (drawn over the still layers).
void BM_Paint20CardsRingsMoving(benchmark::State& state)
{
    PaintedScreen screen(false);
    for (auto _ : state)
        screen.paint();
    state.SetItemsProcessed(state.iterations() * 20);
}

// The same paint right after a colour-set change: every card draws itself anew.
void BM_Paint20CardsAfterColourSetChange(benchmark::State& state)
{
    PaintedScreen screen(true);
    for (auto _ : state) {
        Q_EMIT AppThemes::instance().applied();
        screen.paint();
    }
    state.SetItemsProcessed(state.iterations() * 20);
}

// Users L4, L20 and L40, each with one screen of that many machines: 70 % working, 25 % waiting, the rest off.
void seedLiveScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    seedFloor();
    AdminConnection admin;
    for (const int n : {4, 20, 40}) {
        const QString user = u"L%1"_s.arg(n);
        // No refresh within a run: the seeded machines make no more parts, so a refresh would soon show the working
        // ones waiting, and a long run would measure another screen. (A refresh has its own benchmarks above.)
        admin.exec(u"INSERT INTO users (USERNAME, YETKIKODU, SHOW_PARTID, SHOW_PARTTEXT, SHOW_UNIT, UPDATE_INTERVAL) "
                   "VALUES ('%1', 'YONETICI', 1, 1, 1, 3600000)"_s.arg(user));
        admin.exec(u"INSERT INTO aclblocks VALUES ('%1', -1)"_s.arg(user));
        admin.exec(u"INSERT INTO aclsections VALUES ('%1', 'CNC')"_s.arg(user));
        for (int i = 0; i < n; ++i)
            admin.exec(u"INSERT INTO ekranlar VALUES ('%1', 'A', '%2')"_s.arg(
                user, u"L%1-%2"_s.arg(n).arg(i, 2, 10, QLatin1Char('0'))));
    }
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, ACTIVE, LASTPART, LASTKATSAYI) "
               "SELECT MACHINEID, CONCAT('Makina ', MACHINEID), 1, 'P1', 1 FROM ekranlar WHERE USERID LIKE 'L%'"_s);
}

// The screen's machines alive now: working ones made a part just now, waiting ones ten minutes ago, off ones
// have not greeted for ten minutes.
void freshenLiveScreens()
{
    AdminConnection admin;
    admin.exec(u"DELETE FROM hellolog WHERE MACHINEID LIKE 'L%'"_s);
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID LIKE 'L%'"_s);
    for (const int n : {4, 20, 40})
        for (int i = 0; i < n; ++i) {
            const QString id = u"L%1-%2"_s.arg(n).arg(i, 2, 10, QLatin1Char('0'));
            // The mix on every twenty (the grid's cells), so that the seen cards of a screen of 40 have it too.
            const int cells = std::min(n, 20);
            const bool working = i % cells < cells * 70 / 100;
            const bool off = i % cells >= cells * 95 / 100;
            admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) VALUES ('%1', CURRENT_DATE, NOW() - "
                       "INTERVAL %2 MINUTE)"_s.arg(id)
                           .arg(off ? 10 : 0));
            admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) "
                       "WITH RECURSIVE s (I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM s WHERE I < 20) "
                       "SELECT '%1', CURRENT_DATE, NOW() - INTERVAL %2 MINUTE - INTERVAL (I - 1) * 12 SECOND, "
                       "'P1', 1, 12 FROM s"_s.arg(id)
                           .arg(working ? 0 : 10));
        }
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Counts the repaints of a shown page: frames (the window's repaint passes, each painting whatever is dirty
// then) and card area.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* page) : m_page(page) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    qint64 frames = 0;
    double cardArea = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && watched == m_page->window()) {
            ++frames;
        } else if (event->type() == QEvent::Paint) {
            if (qobject_cast<MachineCard*>(watched))
                for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                    cardArea += double(r.width()) * r.height();
        }
        return false;
    }

private:
    QWidget* m_page;
};

// The frames of one whole beat of a shown 5 × 4 screen (14 working, 5 waiting, 1 off) on a stepped clock: what
// the painting of the motion costs a frame, without the display's part or the timer's. Offscreen only. Spaced,
// each frame comes a frame's time after the last, as on a display: the machine has gone idle in between, caches
// and all, and a frame costs several times what one straight after another does (the shown page's case).
void beatFrames20Cards(benchmark::State& state, bool spaced)
{
    test::SteppedAnimationClock clock;
    QWidget page;
    page.resize(1920, 1040);
    const GridSize grid = gridSizeFor(20);
    QList<MachineCard*> cards;
    for (int i = 0; i < 20; ++i) {
        MachineCardData d;
        d.machineId = u"M%1"_s.arg(i);
        d.machineText = u"Makina %1"_s.arg(i);
        d.partInfo = u"P1 · Parça"_s;
        d.loaded = true;
        d.state = i < 14 ? MachineState::green : i < 19 ? MachineState::red : MachineState::gray;
        d.efficiency = 40 + i * 3;
        d.count = 100 + i;
        cards << new MachineCard(
            d, [] {}, {}, &page);
        cards.back()->setGeometry(gridCell(i, grid, page.size()));
    }
    page.show();
    QApplication::processEvents();
    clock.advanceTo(2800); // the rings have come to rest
    QApplication::processEvents();
    PaintCounter counter(&page);
    const int frames = 1400 / 16;
    for (auto _ : state)
        for (int i = 0; i < frames; ++i) {
            clock.advanceTo(clock.now() + 16);
            QApplication::processEvents();
            if (spaced)
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    const double all = double(state.iterations()) * frames;
    state.counters["paintedShare"] = double(counter.frames) / all;
    state.counters["cardKpxPerFrame"] = counter.cardArea / all / 1e3;
    state.SetItemsProcessed(int64_t(all));
}

void BM_BeatFrames20Cards(benchmark::State& state)
{
    beatFrames20Cards(state, false);
}

void BM_SpacedBeatFrames20Cards(benchmark::State& state)
{
    beatFrames20Cards(state, true);
}

// The live page of 4, 20 or 40 machines shown at 1920 × 1080 in the dark or light set while nothing changes:
// the process's CPU time per second of wall time over 10 s.
void BM_ShownLivePage(benchmark::State& state)
{
    const int cards = int(state.range(0));
    const bool dark = state.range(1) != 0;
    seedLiveScreens();
    freshenLiveScreens();
    for (const AppColors& c : AppThemes::all())
        if (c.id == (dark ? u"gece-mavisi"_s : u"acik"_s))
            applyAppTheme(buildAppTheme(c));
    TempFolder folder;
    auto db = openTestDatabase(folder);
    UserSession session(*db, u"2.0.0.1"_s);
    if (const std::optional<QString> refused = run(session.load(u"L%1"_s.arg(cards)))) {
        state.SkipWithError(("the user does not load: " + refused->toStdString()).c_str());
        return;
    }
    {
        PageEnv env(*db, session);
        LiveScreenPage page(env.context());
        page.resize(1920, 1080);
        page.move(0, 0);
        page.show();
        if (!spinUntil([&] { return !page.loading() && !page.busy() && !page.screens().isEmpty(); })) {
            state.SkipWithError("the page does not load");
            return;
        }
        const StateCounts counts = countStates(page.screens().front().cards);
        state.counters["working"] = counts.green;
        state.counters["waiting"] = counts.red;
        state.counters["off"] = counts.gray;
        runEventsFor(1500); // the rings and counts have come to rest
        const int seconds = qEnvironmentVariableIntValue("TALVORO_SHOWN_SECONDS") > 0
            ? qEnvironmentVariableIntValue("TALVORO_SHOWN_SECONDS")
            : 10;
        for (auto _ : state) {
            PaintCounter counter(&page);
            const double cpu0 = processCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            runEventsFor(seconds * 1000);
            const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
            state.counters["cpuCores"] = (processCpuSeconds() - cpu0) / wallSeconds;
            state.counters["framesPerSec"] = double(counter.frames) / wallSeconds;
            state.counters["cardMpxPerSec"] = counter.cardArea / wallSeconds / 1e6;
        }
    }
    run(db->close());
    applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
}

} // namespace

BENCHMARK(BM_ProcedureCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshUnchanged200Cards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshChanged200Cards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint20Cards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint20CardsRingsMoving)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paint20CardsAfterColourSetChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BeatFrames20Cards)->Unit(benchmark::kMillisecond);
// CPU time per beat (the wall time is the beat's, spaced).
BENCHMARK(BM_SpacedBeatFrames20Cards)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ShownLivePage)
    ->ArgNames({"cards", "dark"})
    ->ArgsProduct({{20, 4, 40}, {1, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
