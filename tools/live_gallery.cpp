// Shows the four looks of a machine card (loading, working, waiting, off) side by side, for screenshots.
//   talvoro_live_gallery [THEME_ID] [OUT_DIR]
// With OUT_DIR the animation clock stands still: the looks, a full screen of 20 cards and a screen of 4 large
// ones are written as PNG files at fixed times of the beat, so two builds can be compared frame by frame.
#include "stepped_animation_clock.h"
#include "ui/widgets/icons.h"
#include "ui/live/machine_card.h"
#include "gallery_support.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <memory>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Looks {
    MachineCardData loading, working, waiting, off;
};

Looks looks()
{
    MachineCardData base;
    base.machineText = u"CNC-04 Torna"_s;
    base.partInfo = u"P-100 · Flanş Ø80"_s;
    base.countFormat = CountFormat(0, u"adet"_s);
    base.showOrderLine = true; // as for a user who shows work orders: the off card has none
    Looks l{base, base, base, base};
    l.working.loaded = true;
    l.working.state = MachineState::green;
    l.working.efficiency = 86;
    l.working.count = 1284;
    l.working.lastDuration = 11.84;
    l.working.targetDuration = 12;
    l.working.orderLine = u"2026-101 · %45 · Termin 26.12.2026"_s;
    l.waiting.machineText = u"PRES-02 Hidrolik"_s;
    l.waiting.partInfo = u"P-210 · Braket Sağ"_s;
    l.waiting.loaded = true;
    l.waiting.state = MachineState::red;
    l.waiting.efficiency = 41;
    l.waiting.count = 512.5;
    l.waiting.countFormat = CountFormat(1, u"kg"_s);
    l.waiting.lastDuration = 6.3;
    l.waiting.targetDuration = 6;
    l.waiting.orderLine = u"2026-102 · %88 · Termin 15.12.2026"_s;
    l.waiting.late = true;
    l.off.machineText = u"CNC-06 Freze"_s;
    l.off.partInfo = QString();
    l.off.loaded = true;
    l.off.state = MachineState::gray;
    return l;
}

QWidget* looksRow(const AppColors& colors)
{
    auto* window = new QWidget;
    window->setStyleSheet(u"background: %1;"_s.arg(colors.pageBackground.name()));
    auto* row = new QHBoxLayout(window);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);
    const Looks l = looks();
    for (const MachineCardData& d : {l.loading, l.working, l.waiting, l.off}) {
        auto* card = new MachineCard(
            d, [] {}, [](const QPoint&) {}, window);
        card->setFixedSize(320, 250);
        row->addWidget(card);
    }
    window->resize(4 * 320 + 24, 250 + 24);
    return window;
}

// A screen of n cards in the live page's grid: 70 % working, 25 % waiting, the rest off.
QWidget* screenOf(int n, QSize size, const AppColors& colors)
{
    auto* window = new QWidget;
    window->setStyleSheet(u"background: %1;"_s.arg(colors.pageBackground.name()));
    window->resize(size);
    const Looks l = looks();
    const GridSize grid = gridSizeFor(n);
    for (int i = 0; i < n; ++i) {
        const int working = n * 70 / 100;
        const int waiting = n * 95 / 100;
        MachineCardData d = i < working ? l.working : i < waiting ? l.waiting : l.off;
        d.machineText = u"Makina %1"_s.arg(i + 1);
        d.efficiency = d.efficiency + i % 7;
        if (i % 3 == 1)
            d.orderLine.clear();
        auto* card = new MachineCard(
            d, [] {}, [](const QPoint&) {}, window);
        card->setGeometry(gridCell(i, grid, size));
    }
    return window;
}

void waitReal(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Every motion at fixed times of the beat: rest, heartbeats, ripple, the glow's low and high.
int writeFrames(const AppColors& colors, const QString& outDir)
{
    QDir().mkpath(outDir);
    test::SteppedAnimationClock clock;
    std::unique_ptr<QWidget> row(looksRow(colors));
    std::unique_ptr<QWidget> twenty(screenOf(20, QSize(1888, 1000), colors));
    std::unique_ptr<QWidget> four(screenOf(4, QSize(1888, 1000), colors));
    for (QWidget* w : {row.get(), twenty.get(), four.get()}) {
        w->move(0, 0);
        w->show();
    }
    waitReal(100);         // every animation registered on the stopped clock
    clock.advanceTo(2800); // ring and colour motions done, two whole beats
    waitReal(900);         // the counts roll on their own timer
    const qint64 beatStart = clock.now();
    for (const int phase : {0, 60, 126, 200, 280, 350, 434, 560, 700, 1050}) {
        clock.advanceTo(beatStart + phase);
        QApplication::processEvents();
        const QString tag = u"%1-%2ms"_s.arg(colors.id).arg(phase, 4, 10, QLatin1Char('0'));
        row->grab().save(outDir + u"/looks-"_s + tag + u".png"_s);
        if (phase == 126 || phase == 700) {
            twenty->grab().save(outDir + u"/screen20-"_s + tag + u".png"_s);
            four->grab().save(outDir + u"/screen4-"_s + tag + u".png"_s);
        }
        std::cout << tag.toStdString() << '\n';
    }
    // The rings half way to new values (the counts stay, so nothing rolls on its own timer).
    for (QWidget* w : {row.get(), four.get()})
        for (MachineCard* card : w->findChildren<MachineCard*>()) {
            MachineCardData d = card->data();
            d.efficiency = d.efficiency > 50 ? d.efficiency - 30 : d.efficiency + 30;
            card->setData(d);
        }
    waitReal(100); // the ring animations registered on the stopped clock
    clock.advanceTo(clock.now() + 350);
    QApplication::processEvents();
    row->grab().save(outDir + u"/looks-"_s + colors.id + u"-ring-moving.png"_s);
    four->grab().save(outDir + u"/screen4-"_s + colors.id + u"-ring-moving.png"_s);
    std::cout << colors.id.toStdString() << "-ring-moving\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString themeId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const AppColors colors = gallery::coloursNamed(themeId);
    applyAppTheme(buildAppTheme(colors));
    if (argc > 2)
        return writeFrames(colors, QString::fromLocal8Bit(argv[2]));

    std::unique_ptr<QWidget> window(looksRow(colors));
    window->move(0, 0);
    window->show();
    return app.exec();
}
