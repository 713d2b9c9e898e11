// The personnel assignment timeline of one machine over a week with 30 persons: the dialog's whole load
// (shifts, assignments, seven working-timeline days, part runs, parts) and one paint of its chart, again and
// after fresh content.
// Run with the test database's env.sh sourced:  QT_QPA_PLATFORM=offscreen build/rel/bench/bench_ui_personel_timeline_bench
// The rows are written once (machine TLBENCH, persons 9001-9030, week of 2024-03-04) and kept for later runs.
#include "core/clock.h"
#include "data/session.h"
#include "db_test_support.h"
#include "page_env.h"
#include "run_task.h"
#include "ui/personel/assignment_timeline.h"
#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kMachine = u"TLBENCH"_s;
const QDateTime kMonday(QDate(2024, 3, 4), QTime(0, 0));
// A week of 10-second cycles and 30-second hellos.
constexpr int kRecords = 7 * 8640;

void seedOnce()
{
    AdminConnection admin;
    if (admin.scalar(u"SELECT COUNT(*) FROM mylog WHERE MACHINEID = 'TLBENCH'"_s).toInt() == kRecords)
        return;
    admin.exec(u"DELETE FROM mylog WHERE MACHINEID = 'TLBENCH'"_s);
    admin.exec(u"DELETE FROM hellolog WHERE MACHINEID = 'TLBENCH'"_s);
    admin.exec(u"DELETE FROM personelmachines WHERE MACHINEID = 'TLBENCH'"_s);
    admin.exec(u"DELETE FROM personel WHERE PERSONELID BETWEEN 9001 AND 9030"_s);
    admin.exec(u"DELETE FROM machines WHERE MACHINEID = 'TLBENCH'"_s);
    admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
               "('TLBENCH', 'Zaman çizelgesi', 'BENCH', 1)"_s);
    if (admin.scalar(u"SELECT COUNT(*) FROM vardiya"_s).toInt() == 0)
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI) VALUES "
                   "('Sabah', '08:00', '16:00', '2020-01-01'), ('Akşam', '16:00', '24:00', '2020-01-01'), "
                   "('Gece', '00:00', '08:00', '2020-01-01')"_s);
    admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, GOREV) SELECT 9001 + seq, CONCAT('Personel ', seq + 1), "
               "ELT(1 + seq % 4, 'Operatör', 'Ayarcı', 'Bakım', 'Kalite') FROM seq_0_to_29"_s);
    // Each person works one eight-hour shift a day, ten persons a shift; every tenth stays half an hour less.
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) "
               "SELECT 9001 + P.seq, 'TLBENCH', '2024-03-04 00:00:00' + INTERVAL D.seq DAY + INTERVAL (P.seq % 3) * 8 "
               "HOUR, '2024-03-04 00:00:00' + INTERVAL D.seq DAY + INTERVAL (P.seq % 3) * 8 HOUR + INTERVAL "
               "IF(P.seq % 10 = 0, 450, 480) MINUTE, 'BENCH' FROM seq_0_to_29 P, seq_0_to_6 D"_s);
    admin.exec(u"INSERT INTO hellolog (MACHINEID, TARIH, TIMEID) SELECT 'TLBENCH', DATE(T), T FROM (SELECT "
               "TIMESTAMP('2024-03-04 00:00:00') + INTERVAL seq * 30 SECOND AS T FROM seq_0_to_20159) S"_s);
    // A part change every four hours, a ten-minute stop every hour.
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT 'TLBENCH', DATE(T), "
               "T, CONCAT('TL', (seq DIV 1440) % 5), 1, 10 FROM (SELECT seq, TIMESTAMP('2024-03-04 00:00:00') + "
               "INTERVAL seq * 10 SECOND AS T FROM seq_0_to_60479) S WHERE seq % 360 >= 60"_s);
    admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) SELECT 'TLBENCH', "
               "'2024-03-11', '2024-03-11 00:00:00' + INTERVAL seq SECOND, NULL, 1, 1 FROM seq_0_to_59"_s);
    admin.exec(u"ANALYZE TABLE mylog, hellolog, personelmachines"_s);
}

QHash<qint64, QString> duties()
{
    QHash<qint64, QString> out;
    const QStringList roles{u"Operatör"_s, u"Ayarcı"_s, u"Bakım"_s, u"Kalite"_s};
    for (int i = 0; i < 30; ++i)
        out.insert(9001 + i, roles[i % 4]);
    return out;
}

struct Env {
    Env()
    {
        seedOnce();
        Clock::setForTesting([] { return kMonday.addDays(7).addSecs(3600); });
        db = openTestDatabase(folder);
        session = std::make_unique<UserSession>(*db, u"2.0.0.1"_s);
        env = std::make_unique<PageEnv>(*db, *session);
    }
    ~Env()
    {
        settle(*db);
        env.reset();
        session.reset();
        run(db->close());
        Clock::resetForTesting();
    }
    // Opens the dialog on the week view of the seeded week and waits for its load.
    std::unique_ptr<TimelineDialog> open()
    {
        auto dialog = std::make_unique<TimelineDialog>(env->context(), kMachine, u"Zaman çizelgesi"_s, duties(),
                                                       kMonday.addDays(2), nullptr);
        dialog->resize(1600, 900);
        dialog->show();
        dialog->setWeek(true);
        spinUntil([&] { return !dialog->state().loading; }, 60000);
        return dialog;
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    std::unique_ptr<PageEnv> env;
};

// From the switch to the week view to the stored result: every statement of one load.
void BM_TimelineWeekLoad(benchmark::State& state)
{
    Env env;
    std::unique_ptr<TimelineDialog> dialog = env.open();
    for (auto _ : state) {
        dialog->setWeek(true); // the same week again: one whole load
        spinUntil([&] { return !dialog->state().loading; }, 60000);
    }
    state.counters["persons"] = double(dialog->gantt()->personLanes().size());
    state.counters["assignments"] = double(dialog->state().assignments.size());
    state.counters["work"] = double(dialog->state().work.size());
    state.counters["runs"] = double(dialog->state().runs.size());
    dialog.reset();
}

// One paint of the loaded week: the chart with its axis and every lane into an image. With range 1 every paint
// follows fresh content (as after a load or a resize), so nothing laid out for the previous paint is reused.
void BM_TimelineWeekPaint(benchmark::State& state)
{
    Env env;
    std::unique_ptr<TimelineDialog> dialog = env.open();
    TimelineGantt* gantt = dialog->gantt();
    const bool fresh = state.range(0) == 1;
    const TimelineDialogState& content = dialog->state();
    const personel::TimelinePeriod period = content.period();
    const QDateTime now = Clock::now();
    QImage image(gantt->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            gantt->setContent(period, content.week, personel::shiftSpans(period, content.shifts),
                              timelineLanes(content, duties(), now, AppColors::of(dialog.get())));
            state.ResumeTiming();
        }
        image.fill(Qt::transparent);
        QPainter painter(&image);
        gantt->render(&painter);
    }
    state.counters["persons"] = double(gantt->personLanes().size());
    state.counters["bars"] = double(gantt->workLane()->lane().bars.size() + gantt->partLane()->lane().bars.size());
    dialog.reset();
}

} // namespace

BENCHMARK(BM_TimelineWeekLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TimelineWeekPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
