// DB: the assignment timeline opened from the real assignment tab over the real repositories: lanes, idle
// stretches, working states, part runs, shift tints and the geometry of the bars by day and by week.
#include "personel_page_fixture.h"
#include "ui/graphs/working_timeline.h"
#include "ui/personel/assign_tab.h"
#include "ui/personel/assignment_timeline.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "work_day_seed.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// March 2024: the 4th is a Monday; the machine's working day is the 5th (see seedWorkingDay).
QDateTime t(int day, int hour, int minute = 0)
{
    return at(day, hour, minute, 3, 2024);
}

class AssignmentTimelineTest : public PersonelPageFixture {
protected:
    AssignmentTimelineTest() : PersonelPageFixture({u"mylog"_s, u"hellolog"_s, u"parts"_s}) {}

    void seed() override
    {
        Clock::setForTesting([] { return t(5, 12); });
        freezeServerClock(t(5, 12));
        admin.exec(u"INSERT INTO aclsections VALUES ('U', 'Pres')"_s);
        admin.exec(u"INSERT INTO machines (MACHINEID, MACHINETEXT, MACHINETYPE, ACTIVE) VALUES "
                   "('P1', 'Pres 1', 'Pres', 1), ('P2', 'Pres 2', 'Pres', 1)"_s);
        admin.exec(u"INSERT INTO personel (PERSONELID, ADSOYAD, GOREV, AKTIF) VALUES (1, 'Ayşe Kaya', 'Operatör', 1), "
                   "(2, 'Ali Veli', 'AYARCI', 1), (3, 'Cem Ak', NULL, 1)"_s);
        // Three shifts on the 5th only; on the 6th a day and a night shift that overlap at the hand-over.
        admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) "
                   "VALUES ('Sabah', '08:00', '16:00', '2024-03-05', '2024-03-05'), "
                   "('Akşam', '16:00', '24:00', '2024-03-05', '2024-03-05'), "
                   "('Gece', '00:00', '08:00', '2024-03-05', '2024-03-05'), "
                   "('Gündüz', '07:00', '19:00', '2024-03-06', '2024-03-06'), "
                   "('Gece', '19:00', '07:30', '2024-03-06', '2024-03-06')"_s);
        admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME, ENDED_BY) "
                   "VALUES (2, 'P1', '2024-03-04 22:00:00', '2024-03-05 09:00:00', 'U', 'V'), "
                   "(1, 'P1', '2024-03-05 09:30:00', '2024-03-05 11:00:00', 'U', NULL), "
                   "(1, 'P1', '2024-03-05 11:30:00', NULL, 'U', NULL), "
                   "(2, 'P1', '2024-03-06 13:00:00', '2024-03-06 14:00:00', 'U', NULL), "
                   "(3, 'P2', '2024-03-05 08:00:00', NULL, 'U', NULL)"_s);
        seedWorkingDay(admin, u"P1"_s); // part X from 10:01 to 11:00
        // Records without a part code after a pause of more than half an hour: a run of its own.
        QStringList blanks;
        for (int n = 0; n < 20; ++n)
            blanks << u"('P1', '2024-03-05', '2024-03-05 11:35:00' + INTERVAL %1 MINUTE, NULL, 1, 60)"_s.arg(n);
        admin.exec(u"INSERT INTO mylog (MACHINEID, TARIH, TIMEID, PARTID, KATSAYI, DURATION) VALUES "_s
                   + blanks.join(u", "_s));
        admin.exec(u"INSERT INTO parts (PARTID, PARTTEXT, COLOR, TARGETDURATION) VALUES ('X', 'Flanş', 255, 58.5)"_s);
    }

    AssignTab& openTab()
    {
        PersonelPage& p = openPage({1500, 900});
        EXPECT_NE(p.assignTab(), nullptr);
        return *p.assignTab();
    }

    AssignMachineCard* card(AssignTab& tab, const QString& id)
    {
        for (AssignMachineCard* c : tab.cards())
            if (c->machine().id == id)
                return c;
        return nullptr;
    }

    static void doubleTap(QWidget* w)
    {
        QTest::mouseDClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }

    static bool waitLoaded(TimelineDialog* d)
    {
        return spinUntil([d] { return !d->state().loading; });
    }

    // Double-taps P1's card and waits for the timeline's first load.
    TimelineDialog* openTimeline(AssignTab& tab)
    {
        AssignMachineCard* p1 = card(tab, u"P1"_s);
        EXPECT_NE(p1, nullptr);
        if (!p1)
            return nullptr;
        doubleTap(p1);
        auto* dialog = shownDialog<TimelineDialog>();
        if (dialog) {
            EXPECT_TRUE(waitLoaded(dialog));
        }
        return dialog;
    }
};

using Span = std::pair<QDateTime, QDateTime>;

QList<Span> spansOf(const TimelineLane& lane)
{
    QList<Span> out;
    for (const TimelineBar& b : lane.bars)
        out.append({b.start, b.end});
    return out;
}

QStringList titles(const QList<TimelineLaneView*>& lanes)
{
    QStringList out;
    for (const TimelineLaneView* l : lanes)
        out << l->lane().title;
    return out;
}

// The colour drawn at a point of a widget.
QColor pixel(QWidget* w, QPointF at)
{
    return w->grab().toImage().pixelColor(at.toPoint());
}

} // namespace

// One dialog walked through four views with its own buttons; each row is what the view then shows.
TEST_F(AssignmentTimelineTest, LanesGapsWorkRunsAndTintsOfEachView)
{
    AssignTab& tab = openTab();
    TimelineDialog* dialog = openTimeline(tab);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleLabel()->text(), u"Pres 1  •  Personel zaman çizelgesi"_s);

    struct View {
        const char* name;
        std::function<void()> step;
        QString periodText;
        Span period;
        QStringList persons;
        QList<Span> gaps;
        QStringList shiftNames;   // the tinted spans, in order
        std::optional<Span> work; // first start and last end
        int runs;
    };
    const QList<View> views{
        // The newest row of P1 starts on the 6th: the dialog opens there. A future day: no idle stretch, no
        // work, no runs; the night shift of the evening before is tinted from the period's start. The running
        // row overlaps every later period, so its person keeps a lane (a sliver at the start: it ends now).
        {"opening day, in the future",
         [] {},
         u"06.03.2024 Çarşamba"_s,
         {t(6, 7), t(7, 7)},
         {u"Ayşe Kaya"_s, u"Ali Veli"_s},
         {},
         {u"Gece"_s, u"Gündüz"_s, u"Gece"_s},
         std::nullopt,
         0},
        // Today: lanes by first start, idle stretches and work up to now, runs loaded up to now.
        {"previous day, today",
         [&] { QTest::mouseClick(dialog->previousButton(), Qt::LeftButton); },
         u"05.03.2024 Salı"_s,
         {t(5, 0), t(6, 0)},
         {u"Ali Veli"_s, u"Ayşe Kaya"_s},
         {{t(5, 9), t(5, 9, 30)}, {t(5, 11), t(5, 11, 30)}},
         {u"Sabah"_s, u"Akşam"_s, u"Gece"_s},
         Span{t(5, 0), t(5, 12)},
         2},
        // The week holding the day, with the day's shifts on every day of it.
        {"week",
         [&] { QTest::mouseClick(dialog->viewSwitch()->buttons()[1], Qt::LeftButton); },
         u"04.03 – 10.03.2024"_s,
         {t(4, 0), t(11, 0)},
         {u"Ali Veli"_s, u"Ayşe Kaya"_s},
         {{t(4, 0), t(4, 22)}, {t(5, 9), t(5, 9, 30)}, {t(5, 11), t(5, 11, 30)}},
         {},
         Span{t(4, 0), t(5, 12)},
         2},
        // A day without shifts starts at midnight and has no tints.
        {"day without shifts",
         [&] {
             QTest::mouseClick(dialog->viewSwitch()->buttons()[0], Qt::LeftButton);
             EXPECT_TRUE(waitLoaded(dialog));
             QTest::mouseClick(dialog->previousButton(), Qt::LeftButton);
         },
         u"04.03.2024 Pazartesi"_s,
         {t(4, 0), t(5, 0)},
         {u"Ali Veli"_s},
         {{t(4, 0), t(4, 22)}},
         {},
         Span{t(4, 0), t(5, 0)},
         0},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        v.step();
        ASSERT_TRUE(waitLoaded(dialog));
        ASSERT_EQ(dialog->state().error, std::nullopt);
        EXPECT_EQ(dialog->periodLabel()->text(), v.periodText);
        TimelineGantt* g = dialog->gantt();
        ASSERT_EQ(dialog->body(), g);
        // "Gün" / "Hafta" is a switch, not a row of actions: the segment of the view shown is checked, alone.
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(dialog->viewSwitch()->buttons()[i]->isChecked(), i == int(g->week())) << i;
        EXPECT_EQ(g->period().from, v.period.first);
        EXPECT_EQ(g->period().to, v.period.second);
        EXPECT_EQ(g->axis()->maximumHeight(), g->week() ? 22 : 40);
        EXPECT_EQ(titles(g->personLanes()), v.persons);
        EXPECT_EQ(spansOf(g->gapLane()->lane()), v.gaps);
        QStringList shiftNames;
        for (const auto& s : g->spans())
            shiftNames << s.name;
        if (g->week()) {
            EXPECT_EQ(g->spans().size(), 21); // three shifts on each of seven days
        } else {
            EXPECT_EQ(shiftNames, v.shiftNames);
        }
        const QList<TimelineBar>& work = g->workLane()->lane().bars;
        EXPECT_EQ(work.isEmpty(), !v.work.has_value());
        if (v.work && !work.isEmpty()) {
            EXPECT_EQ(work.first().start, v.work->first);
            EXPECT_EQ(work.last().end, v.work->second);
        }
        EXPECT_EQ(g->partLane()->lane().bars.size(), v.runs);

        // Geometry: every bar lies on the shared scale right of the 200-wide label column.
        const double w = g->chartWidth();
        ASSERT_GT(w, 500);
        for (qsizetype i = 0; i < g->gapLane()->lane().bars.size(); ++i) {
            const TimelineBar& b = g->gapLane()->lane().bars[i];
            const QRectF r = g->gapLane()->barRect(i);
            const double length = double(v.period.first.secsTo(v.period.second));
            EXPECT_NEAR(r.left(), 200 + v.period.first.secsTo(b.start) / length * w, 1e-6);
            EXPECT_NEAR(r.width(), std::max(2.0, b.start.secsTo(b.end) / length * w), 1e-6);
            EXPECT_EQ(r.top(), 6);
            EXPECT_EQ(r.height(), 24);
        }
    }
    dialog->closeButton()->click();
    EXPECT_TRUE(spinUntil([&] { return !dialog->isVisible(); }));
}

TEST_F(AssignmentTimelineTest, BarsCarryDutyColoursTooltipsAndPartLabels)
{
    AssignTab& tab = openTab();
    TimelineDialog* dialog = openTimeline(tab);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->previousButton(), Qt::LeftButton); // today, the 5th
    ASSERT_TRUE(waitLoaded(dialog));
    dialog->resize(2400, 900); // wide enough for the part code inside its bar
    TimelineGantt* g = dialog->gantt();
    ASSERT_TRUE(spinUntil([&] { return g->chartWidth() > 2000; }));
    const AppColors colors = AppColors::of(dialog);
    ASSERT_EQ(g->personLanes().size(), 2);

    // "AYARCI" is not "ayarcı" after the locale-independent lower-casing: muted, and its duty under the name.
    const TimelineLane& ali = g->personLanes()[0]->lane();
    EXPECT_EQ(ali.subtitle, u"AYARCI"_s);
    EXPECT_EQ(ali.bars[0].colour, colors.mutedText);
    EXPECT_EQ(ali.bars[0].start, t(4, 22)); // kept whole; the scale cuts it at the period's start
    EXPECT_EQ(g->personLanes()[0]->barRect(0).left(), 200);
    EXPECT_EQ(ali.bars[0].tooltip,
              u"Ali Veli  •  AYARCI\n04.03.2024 22:00 – 05.03.2024 09:00  (11 sa 0 dk)\n"
              "Atayan: U  •  Kapatan: V"_s);

    // A running assignment ends at the moment of drawing.
    const TimelineLane& ayse = g->personLanes()[1]->lane();
    ASSERT_EQ(ayse.bars.size(), 2);
    EXPECT_EQ(ayse.bars[1].colour, colors.primary);
    EXPECT_EQ(ayse.bars[1].end, t(5, 12));
    EXPECT_EQ(ayse.bars[1].tooltip,
              u"Ayşe Kaya  •  Operatör\n05.03.2024 11:30 – devam ediyor  (0 sa 30 dk)\nAtayan: U"_s);
    EXPECT_EQ(g->gapLane()->lane().bars[0].tooltip,
              u"Makinada kimse yok\n05.03.2024 09:00 – 05.03.2024 09:30  (0 sa 30 dk)"_s);

    // Work: the last state is cut at now.
    const TimelineLane& work = g->workLane()->lane();
    EXPECT_EQ(work.bars.last().colour, colors.danger);
    EXPECT_TRUE(work.bars.last().tooltip.startsWith(u"Bekliyor\n"_s));
    EXPECT_EQ(work.bars.last().end, t(5, 12));
    EXPECT_TRUE(work.bars.last().tooltip.contains(u" – 05.03.2024 12:00  ("_s))
        << work.bars.last().tooltip.toStdString();

    // Parts: the stored colour (0x0000FF is red in 0x00BBGGRR) with the code inside; a run without a code in
    // the border colour with "(boş)".
    const TimelineLane& parts = g->partLane()->lane();
    ASSERT_EQ(parts.bars.size(), 2);
    EXPECT_EQ(parts.bars[0].colour, QColor(255, 0, 0));
    EXPECT_EQ(parts.bars[0].label, u"X"_s);
    EXPECT_TRUE(parts.bars[0].tooltip.startsWith(u"X  •  Flanş\n05.03.2024 "_s));
    EXPECT_TRUE(parts.bars[0].tooltip.endsWith(u"\n60 parça kaydı  •  Hedef 58,5 sn"_s))
        << parts.bars[0].tooltip.toStdString();
    EXPECT_TRUE(g->partLane()->showsLabel(0));
    EXPECT_EQ(parts.bars[1].colour, colors.border);
    EXPECT_TRUE(parts.bars[1].label.isEmpty());
    EXPECT_TRUE(parts.bars[1].tooltip.startsWith(u"(boş)\n"_s));
    EXPECT_TRUE(parts.bars[1].tooltip.endsWith(u"\n20 parça kaydı"_s)) << parts.bars[1].tooltip.toStdString();

    // What is painted: the bars in their colours, the shift tint behind an empty stretch.
    TimelineLaneView* ayseView = g->personLanes()[1];
    EXPECT_EQ(pixel(ayseView, ayseView->barRect(1).center()), colors.primary);
    TimelineLaneView* partView = g->partLane();
    const QRectF xBar = partView->barRect(0);
    EXPECT_EQ(pixel(partView, QPointF(xBar.right() - 3, xBar.center().y())), QColor(255, 0, 0));
    // Red counts as dark: its code is written in white at the bar's left.
    const QImage partImage = partView->grab().toImage();
    bool ink = false;
    for (int x = int(xBar.left()) + 4; x < int(xBar.left()) + 14; ++x)
        for (int y = int(xBar.top()) + 4; y < int(xBar.bottom()) - 4; ++y)
            ink = ink || partImage.pixelColor(x, y).lightness() > 220;
    EXPECT_TRUE(ink);

    // The shift tints behind the lanes: the night and the morning shift are told apart, a shift is even.
    const QImage gapImage = g->gapLane()->grab().toImage();
    const auto tintAt = [&](int hour) {
        return gapImage.pixelColor(int(200 + hour / 24.0 * g->chartWidth()), 3);
    };
    EXPECT_NE(tintAt(4), tintAt(13));
    EXPECT_EQ(tintAt(4), tintAt(6));

    // The tooltip of the bar under the pointer.
    const QPoint onBar = ayseView->barRect(1).center().toPoint();
    EXPECT_EQ(ayseView->barAt(onBar), 1);
    EXPECT_EQ(ayseView->barAt(QPoint(100, 18)), std::nullopt); // the label column
}

TEST_F(AssignmentTimelineTest, TheButtonOpensItForTheSelectedMachineOnly)
{
    AssignTab& tab = openTab();
    EXPECT_FALSE(tab.timelineButton()->isEnabled());
    run(tab.openTimeline()); // nothing without a selected machine
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TimelineDialog*>(w), nullptr);

    // Selected with a single tap: the history comes, then the button opens the timeline at its newest row.
    AssignMachineCard* p2 = card(tab, u"P2"_s);
    ASSERT_NE(p2, nullptr);
    {
        QSignalSpy loaded(&tab, &AssignTab::historyLoaded);
        QTest::mouseClick(p2, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return loaded.count() > 0; }));
    }
    ASSERT_TRUE(tab.timelineButton()->isEnabled());
    // A machine that is no longer active has no working timeline: an empty work lane, no error.
    admin.exec(u"UPDATE machines SET ACTIVE = 0 WHERE MACHINEID = 'P2'"_s);
    tab.timelineButton()->click();
    auto* dialog = shownDialog<TimelineDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitLoaded(dialog));
    EXPECT_EQ(dialog->titleLabel()->text(), u"Pres 2  •  Personel zaman çizelgesi"_s);
    EXPECT_EQ(dialog->periodLabel()->text(), u"05.03.2024 Salı"_s);
    EXPECT_EQ(dialog->state().error, std::nullopt);
    EXPECT_TRUE(dialog->gantt()->workLane()->lane().bars.isEmpty());
    EXPECT_TRUE(dialog->gantt()->partLane()->lane().bars.isEmpty());
    ASSERT_EQ(dialog->gantt()->personLanes().size(), 1);
    EXPECT_EQ(dialog->gantt()->personLanes()[0]->lane().subtitle, QString()); // no duty
    EXPECT_EQ(dialog->gantt()->personLanes()[0]->lane().bars[0].colour, AppColors::of(dialog).mutedText);
    EXPECT_EQ(dialog->gantt()->gapLane()->lane().bars.size(), 1); // from midnight to 08:00
    dialog->reject();
    EXPECT_TRUE(spinUntil([&] { return !dialog->isVisible(); }));
}

// Its first answers may all be in before the dialog is on screen (an answer can be taken at once, within the
// call): they are shown once it opens, not dropped with the dialog left loading.
TEST_F(AssignmentTimelineTest, AnswersInBeforeTheDialogIsShownAreShown)
{
    TimelineDialog dialog(env->context(), u"P1"_s, u"Pres 1"_s, {}, t(5, 12), nullptr);
    settle(*db);
    dialog.show();
    EXPECT_FALSE(dialog.state().loading);
    EXPECT_EQ(dialog.state().error, std::nullopt);
    EXPECT_EQ(dialog.body(), dialog.gantt());
    EXPECT_EQ(titles(dialog.gantt()->personLanes()), (QStringList{u"Ali Veli"_s, u"Ayşe Kaya"_s}));
}

TEST_F(AssignmentTimelineTest, AFailedLoadShowsItsTextAndTheNextStepLoadsAgain)
{
    // No running row: a later day holds nothing at all.
    admin.exec(u"UPDATE personelmachines SET ENDTIME = '2024-03-05 11:45:00' WHERE ENDTIME IS NULL"_s);
    AssignTab& tab = openTab();
    admin.exec(u"RENAME TABLE parts TO parts_away"_s);
    TimelineDialog* dialog = openTimeline(tab);
    admin.exec(u"RENAME TABLE parts_away TO parts"_s);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->state().error.has_value());
    EXPECT_TRUE(dialog->state().error->startsWith(u"Veriler yüklenemedi: "_s)) << dialog->state().error->toStdString();
    EXPECT_EQ(dialog->body(), dialog->errorLabel());
    EXPECT_EQ(dialog->errorLabel()->text(), *dialog->state().error);

    // A day with nothing at all says so; the view stays usable while it loads.
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    // The answers may all be in within the click already.
    EXPECT_EQ(dialog->body() == dialog->progress()->parentWidget(), dialog->state().loading);
    ASSERT_TRUE(waitLoaded(dialog));
    EXPECT_EQ(dialog->state().error, std::nullopt);
    EXPECT_EQ(dialog->periodLabel()->text(), u"07.03.2024 Perşembe"_s);
    EXPECT_EQ(dialog->body(), dialog->emptyLabel());
    EXPECT_EQ(dialog->emptyLabel()->text(), u"Bu aralıkta eşleştirme yok."_s);
    ASSERT_TRUE(dialog->state().parts.has_value());
    EXPECT_EQ(dialog->state().parts->size(), 1);
}

TEST_F(AssignmentTimelineTest, AMomentInTheNightPartOfAShiftOpensTheDayThatShiftBelongsTo)
{
    // Shifts from 07:00 on the 7th and 8th; a person on P2 since 03:00 on the 8th, in the night shift of the 7th.
    admin.exec(u"INSERT INTO vardiya (VARDIYA_NAME, VARDIYA_START, VARDIYA_END, BASLAMA_TARIHI, BITIS_TARIHI) "
               "VALUES ('Gündüz', '07:00', '19:00', '2024-03-07', '2024-03-08'), "
               "('Gece', '19:00', '07:00', '2024-03-07', '2024-03-08')"_s);
    admin.exec(u"INSERT INTO personelmachines (PERSONELID, MACHINEID, STARTTIME, ENDTIME, USERNAME) "
               "VALUES (1, 'P2', '2024-03-08 03:00:00', NULL, 'U')"_s);
    Clock::setForTesting([] { return t(8, 4); });
    freezeServerClock(t(8, 4));
    AssignTab& tab = openTab();
    AssignMachineCard* p2 = card(tab, u"P2"_s);
    ASSERT_NE(p2, nullptr);
    doubleTap(p2);
    auto* dialog = shownDialog<TimelineDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitLoaded(dialog));
    EXPECT_EQ(dialog->periodLabel()->text(), u"07.03.2024 Perşembe"_s);
    EXPECT_EQ(dialog->state().period().from, t(7, 7));
    EXPECT_EQ(dialog->state().period().to, t(8, 7));
    ASSERT_EQ(dialog->gantt()->personLanes().size(), 2);
    const TimelineLane& running = dialog->gantt()->personLanes()[1]->lane();
    ASSERT_EQ(running.bars.size(), 1);
    EXPECT_EQ(running.bars[0].start, t(8, 3));
    EXPECT_EQ(running.bars[0].end, t(8, 4));

    // Stepping on shows the 8th from its own first shift.
    QTest::mouseClick(dialog->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(waitLoaded(dialog));
    EXPECT_EQ(dialog->periodLabel()->text(), u"08.03.2024 Cuma"_s);
    EXPECT_EQ(dialog->state().period().from, t(8, 7));
}

// A change of colour set while it is open: the bars, both legends and what is painted take the new set's colours,
// as a dialog opened in that set would have them.
TEST_F(AssignmentTimelineTest, LanesAndLegendsFollowAChangeOfSet)
{
    AssignTab& tab = openTab();
    TimelineDialog* dialog = openTimeline(tab);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->previousButton(), Qt::LeftButton); // the 5th: persons, idle stretches, work, runs
    ASSERT_TRUE(waitLoaded(dialog));
    TimelineGantt* g = dialog->gantt();
    ASSERT_EQ(g->personLanes().size(), 2);
    const auto restore = qScopeGuard([] { applyAppTheme(buildAppTheme(AppThemes::defaultSet())); });
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();
        EXPECT_EQ(g->personLanes()[0]->lane().bars[0].colour, set.mutedText); // AYARCI: no known duty
        EXPECT_EQ(g->personLanes()[1]->lane().bars[1].colour, set.primary);   // Operatör
        EXPECT_EQ(g->gapLane()->lane().bars[0].colour, timelineGapColor(set));
        EXPECT_EQ(g->workLane()->lane().bars.last().colour, set.danger);
        EXPECT_EQ(g->partLane()->lane().bars[1].colour, set.border); // a run without a code
        TimelineLaneView* ayse = g->personLanes()[1];
        EXPECT_EQ(pixel(ayse, ayse->barRect(1).center()), set.primary);

        const QList<TimelineLegend::Entry>& duties = dialog->dutyLegend()->entries();
        ASSERT_EQ(duties.size(), 5);
        EXPECT_EQ(duties[0].label, u"Operatör"_s);
        EXPECT_EQ(duties[0].colour, set.primary);
        EXPECT_EQ(duties[4].label, u"Makinada kimse yok"_s);
        EXPECT_EQ(duties[4].colour, timelineGapColor(set));
        const QList<TimelineLegend::Entry>& states = g->stateLegend()->entries();
        ASSERT_EQ(states.size(), 4);
        EXPECT_EQ(states[0].colour, workStateColor(WorkState::gray, set));
        EXPECT_EQ(states[2].colour, set.danger);
        // The swatch of "Operatör" is painted in it.
        QWidget* swatch = dialog->dutyLegend()->childAt(QPoint(6, dialog->dutyLegend()->height() / 2));
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(pixel(swatch, QPointF(6, 6)), set.primary);
    }
}
