// From process start to what the user sees: the splash window's first frame, and the main shell on the demo
// database. Run under Xvfb against a database loaded with db/demo.sql (its env.sh sourced):
//   xvfb-run -a -s "-screen 0 1600x900x24" build/rel/bench/bench_startup_bench
#include "core/identity.h"
#include "core/single_instance.h"
#include "db_test_support.h"
#include "x_display.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The demo's user, with SETTINGS.INI in a profile folder of the run.
struct Run {
    TempFolder profile;
    QProcess process;

    Run()
    {
        makeTestSettings(profile, u"userid=DEMO\nuserpass="_s + userPassFor(u"DEMO"_s));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"USERPROFILE"_s, profile.path());
        env.remove(u"QT_QPA_PLATFORM"_s);
        process.setProcessEnvironment(env);
    }
    ~Run()
    {
        process.kill();
        process.waitForFinished(10000);
    }
};

// Seconds from the start until a mapped window of the process that fits shows a painted pixel (the bare X screen
// is black); negative when it never does.
double secondsUntilShown(Run& run, XDisplay& display, const std::function<bool(const QRect&)>& fits,
                         const std::function<QPoint(const QRect&)>& probe)
{
    QElapsedTimer clock;
    clock.start();
    run.process.start(QStringLiteral(TALVORO_EXECUTABLE), {});
    while (clock.elapsed() < 60000 && run.process.state() != QProcess::NotRunning) {
        for (const XDisplay::Window& w : display.windowsOf(run.process.processId())) {
            if (!fits(w.geometry))
                continue;
            const auto colour = display.pixel(probe(w.geometry));
            if (colour && *colour != 0)
                return double(clock.nsecsElapsed()) / 1e9;
        }
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    return -1;
}

void runStartup(benchmark::State& state, const std::function<bool(const QRect&)>& fits,
                const std::function<QPoint(const QRect&)>& probe)
{
    XDisplay display;
    if (!display.open()) {
        state.SkipWithError("needs an X display");
        return;
    }
    for (auto _ : state) {
        Run run;
        const double seconds = secondsUntilShown(run, display, fits, probe);
        if (seconds < 0) {
            state.SkipWithError("the window never showed");
            return;
        }
        state.SetIterationTime(seconds);
        // The next start must not find this copy still holding the single-instance port.
        run.process.kill();
        run.process.waitForFinished(10000);
    }
}

void BM_StartToSplashFirstFrame(benchmark::State& state)
{
    runStartup(
        state, [](const QRect& r) { return r.size() == QSize(563, 307); }, [](const QRect& r) { return r.center(); });
}

void BM_StartToMainShell(benchmark::State& state)
{
    // The maximized main window with its sidebar painted.
    runStartup(
        state, [](const QRect& r) { return r.width() >= 1024 && r.height() >= 700; },
        [](const QRect& r) { return r.topLeft() + QPoint(40, r.height() / 2); });
}

// A second start while the first runs: from its start until it has handed over and ended.
void BM_SecondStartToExit(benchmark::State& state)
{
    XDisplay display;
    if (!display.open()) {
        state.SkipWithError("needs an X display");
        return;
    }
    Run firstRun;
    if (secondsUntilShown(
            firstRun, display, [](const QRect& r) { return r.size() == QSize(563, 307); },
            [](const QRect& r) { return r.center(); })
        < 0) {
        state.SkipWithError("the first copy never showed");
        return;
    }
    for (auto _ : state) {
        Run second;
        QElapsedTimer clock;
        clock.start();
        second.process.start(QStringLiteral(TALVORO_EXECUTABLE), {});
        if (!second.process.waitForFinished(30000) || second.process.exitCode() != 0) {
            state.SkipWithError("the second copy did not end with 0");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_SecondStartToExit)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToSplashFirstFrame)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMainShell)->UseManualTime()->Iterations(1)->Repetitions(10)->Unit(benchmark::kMillisecond);
