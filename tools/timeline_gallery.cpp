// The working-timeline tab of the graphs page on a live database, for screenshots.
//   talvoro_timeline_gallery [THEME_ID [MACHINE_TYPE [--notes]]]
// Reads SETTINGS.INI like the program, logs its user in and shows the type's machines for today. With --notes it
// first writes sample stop notes (two on the first machine's first stop, one that matches no stop on the second
// machine). Prints where the script can point: "red X Y" (a red stretch without notes), "marker X Y" (the first
// note marker) and "drag X1 X2 Y" (a stretch of the day), in screen pixels.
#include "core/app_settings.h"
#include "data/database.h"
#include "data/session.h"
#include "gallery_support.h"
#include "data/stop_notes_repository.h"
#include "ui/graphs/working_timeline.h"
#include "ui/graphs/timeline_tab.h"
#include "ui/page_context.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <iostream>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

QCoro::Task<void> addSampleNotes(AppDatabase& db, const QList<MachineTimeline>& timelines, QDateTime day, QString user)
{
    StopNotesRepository repo(db);
    const QList<StopNote> existing = co_await repo.forDay(day);
    if (!existing.isEmpty() || timelines.size() < 2)
        co_return;
    std::optional<SegmentSpan> first;
    for (const SegmentSpan& s : segmentSpans(timelines[0].segments))
        if (s.state == WorkState::red && s.end - s.start >= 600 && !first)
            first = s;
    if (first) {
        StopNote a;
        a.machineId = timelines[0].machineId;
        a.start = timeOfDay(day, first->start);
        a.end = timeOfDay(day, first->end);
        a.segmentStart = a.start;
        a.segmentEnd = a.end.addSecs(-240); // the stop has grown since: the tile says so
        a.reason = u"Malzeme bekleme"_s;
        a.note = u"Sac levha gelmedi, depo bilgilendirildi."_s;
        a.userName = user;
        co_await repo.insert(a);
        StopNote b = a;
        b.segmentStart.reset();
        b.segmentEnd.reset();
        b.reason = u"Ayar"_s;
        b.note = u"Kalıp ayarı yapıldı."_s;
        b.userName = u"KISITLI"_s;
        co_await repo.insert(b);
    }
    // A note in the early morning, where no machine waited.
    StopNote c;
    c.machineId = timelines[1].machineId;
    c.start = timeOfDay(day, 3 * 3600);
    c.end = timeOfDay(day, 3 * 3600 + 1800);
    c.reason = u"Arıza"_s;
    c.note = u"Hidrolik kaçak."_s;
    c.userName = user;
    co_await repo.insert(c);
}

void printTargets(TimelineTab& tab)
{
    WorkingTimeline* view = tab.timeline();
    TimelineLanes* lanes = view->lanes();
    auto print = [&](const char* what, QPointF p) {
        const QPoint g = lanes->mapToGlobal(p.toPoint());
        std::cout << what << ' ' << g.x() << ' ' << g.y() << std::endl;
    };
    for (int i = 0; i < view->timelines().size(); ++i) {
        const auto& lane = lanes->lane(i);
        for (int s = 0; s < lane.spans.size(); ++s)
            if (lane.spans[s].state == WorkState::red && lane.spans[s].end - lane.spans[s].start >= 900
                && !lane.noted.contains(s)) {
                print("red", lanes->cellRect(i, s).center());
                i = int(view->timelines().size());
                break;
            }
    }
    for (int i = 0; i < view->timelines().size(); ++i)
        if (!lanes->lane(i).markers.isEmpty()) {
            print("marker", lanes->markerRect(i, 0).center());
            break;
        }
    const QRectF bar = lanes->barRect(0);
    const QPoint a = lanes->mapToGlobal(QPointF(bar.left() + bar.width() * 11 / 24, bar.bottom() + 2).toPoint());
    const QPoint b = lanes->mapToGlobal(QPointF(bar.left() + bar.width() * 15 / 24, bar.bottom() + 2).toPoint());
    std::cout << "drag " << a.x() << ' ' << b.x() << ' ' << a.y() << std::endl;
}

QCoro::Task<void> start(AppDatabase& db, UserSession& session, TimelineTab& tab, QString type, bool notes)
{
    try {
        co_await db.open();
        const std::optional<QString> refused = co_await session.load(db.settings().userid());
        if (refused) {
            std::cerr << refused->toStdString() << '\n';
            QApplication::exit(1);
            co_return;
        }
        if (type.isEmpty() && !session.allowedMachineTypes().isEmpty())
            type = session.allowedMachineTypes().front();
        const QDateTime day(QDate::currentDate(), QTime(0, 0));
        co_await tab.load(type, day);
        if (notes && tab.timelines()) {
            co_await addSampleNotes(db, *tab.timelines(), day, session.userName());
            co_await tab.load(type, day);
        }
        if (tab.timelines() && !tab.timelines()->isEmpty())
            printTargets(tab);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        QApplication::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString themeId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString type = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Shot from the screen by the script: no switching here.
    applyAppTheme(buildAppTheme(gallery::coloursNamed(themeId)));

    AppDatabase db(AppSettings::load());
    UserSession session(db, u"2.0.0"_s);
    gallery::Services services(db, session);
    const PageContext context = services.context();

    QWidget window;
    auto* tab = gallery::showInWindow(window, 20, {1600, 900}, [&](QWidget* w) { return new TimelineTab(context, w); });
    const bool notes = argc > 3 && QByteArray(argv[3]) == "--notes";
    auto task = start(db, session, *tab, type, notes);
    return app.exec();
}
