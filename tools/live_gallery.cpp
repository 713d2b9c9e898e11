// Shows the four looks of a machine card (loading, working, waiting, off) side by side, for screenshots.
//   talvoro_live_gallery [THEME_ID]
#include "ui/widgets/icons.h"
#include "ui/live/machine_card.h"
#include "ui/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QWidget>

using namespace talvoro;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    const QString themeId = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    AppColors colors = AppThemes::defaultSet();
    for (const AppColors& c : AppThemes::all())
        if (c.id == themeId)
            colors = c;
    applyAppTheme(buildAppTheme(colors));

    QWidget window;
    window.setStyleSheet(QStringLiteral("background: %1;").arg(colors.pageBackground.name()));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(0);

    MachineCardData base;
    base.machineText = QStringLiteral("CNC-04 Torna");
    base.partInfo = QStringLiteral("P-100 · Flanş Ø80");
    base.countFormat = CountFormat(0, QStringLiteral("adet"));
    base.showOrderLine = true; // as for a user who shows work orders: the off card has none
    MachineCardData loading = base;
    MachineCardData working = base;
    working.loaded = true;
    working.state = MachineState::green;
    working.efficiency = 86;
    working.count = 1284;
    working.lastDuration = 11.84;
    working.targetDuration = 12;
    working.orderLine = QStringLiteral("2026-101 · %45 · Termin 26.12.2026");
    MachineCardData waiting = base;
    waiting.machineText = QStringLiteral("PRES-02 Hidrolik");
    waiting.partInfo = QStringLiteral("P-210 · Braket Sağ");
    waiting.loaded = true;
    waiting.state = MachineState::red;
    waiting.efficiency = 41;
    waiting.count = 512.5;
    waiting.countFormat = CountFormat(1, QStringLiteral("kg"));
    waiting.lastDuration = 6.3;
    waiting.targetDuration = 6;
    waiting.orderLine = QStringLiteral("2026-102 · %88 · Termin 15.12.2026");
    waiting.late = true;
    MachineCardData off = base;
    off.machineText = QStringLiteral("CNC-06 Freze");
    off.partInfo = QString();
    off.loaded = true;
    off.state = MachineState::gray;
    for (const MachineCardData& d : {loading, working, waiting, off}) {
        auto* card = new MachineCard(
            d, [] {}, [](const QPoint&) {}, &window);
        card->setFixedSize(320, 250);
        row->addWidget(card);
    }
    window.resize(4 * 320 + 24, 250 + 24);
    window.move(0, 0);
    window.show();
    return app.exec();
}
