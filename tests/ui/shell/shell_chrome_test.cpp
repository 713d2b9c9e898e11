/*
 * Checks what the connection pill and the top bar's clock show at chosen moments. The pill's text
 * and band functions are tested alone with given elapsed times, then both widgets run on a
 * replaced Clock. That clock reads a local variable by reference, so moving the variable moves
 * time, and the clock has to be reset before the variable goes out of scope.
 */
#include "core/clock.h"
#include "ui/shell/connection_pill.h"
#include "ui/shell/top_bar.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace talvoro;

namespace {
// Pairs of display name and host. A host found here is shown by its name, and any other host by
// its address.
const IniEntries kServers{{QStringLiteral("Merkez"), QStringLiteral("10.0.0.5")},
                          {QStringLiteral("Yedek"), QStringLiteral("10.0.0.6")}};
} // namespace

TEST(ConnectionPillTexts, LabelTooltipAndBandAtChosenTimes)
{
    struct Case {
        const char* name;
        bool connected;
        qint64 elapsedMs;
        IniEntries servers;
        QString host;
        QString label;
        QString tooltip;
        double band;
    };
    const QString next = QStringLiteral("Bağlantı dakikada bir kontrol edilir. Sonraki kontrol: ");
    const QString retry = QStringLiteral("Yeniden bağlanma dakikada bir denenir.");
    // The countdown is 60 s less the elapsed time, cut to whole seconds and kept within 0 to 60:
    // 15.9 s leaves 44.1, shown as 44, while 61 s gives 0 and -5 s gives 60. The band is the
    // elapsed share of the minute, held between 0 and 1. An empty server list adds neither a name
    // to the label nor a server line to the tooltip.
    const Case cases[] = {
        {"15 s",
         true,
         15000,
         {},
         QStringLiteral("10.0.0.5"),
         QStringLiteral("Veritabanı bağlı"),
         next + QStringLiteral("45 sn"),
         0.25},
        {"15.9 s cuts toward zero",
         true,
         15900,
         {},
         QString(),
         QStringLiteral("Veritabanı bağlı"),
         next + QStringLiteral("44 sn"),
         15.9 / 60},
        {"61 s", true, 61000, {}, QString(), QStringLiteral("Veritabanı bağlı"), next + QStringLiteral("0 sn"), 1.0},
        {"clock behind",
         true,
         -5000,
         {},
         QString(),
         QStringLiteral("Veritabanı bağlı"),
         next + QStringLiteral("60 sn"),
         0.0},
        {"down", false, 15000, {}, QString(), QStringLiteral("Veritabanı bağlantısı yok"), retry, 0.25},
        {"known server", true, 0, kServers, QStringLiteral("10.0.0.6"), QStringLiteral("Veritabanı bağlı · Yedek"),
         next + QStringLiteral("60 sn\nSunucu: 10.0.0.6. Değiştirmek için tıklayın."), 0.0},
        {"unknown server", false, 0, kServers, QStringLiteral("10.9.9.9"),
         QStringLiteral("Veritabanı bağlantısı yok · 10.9.9.9"),
         retry + QStringLiteral("\nSunucu: 10.9.9.9. Değiştirmek için tıklayın."), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pillLabel(c.connected, c.servers, c.host), c.label);
        EXPECT_EQ(pillTooltip(c.connected, c.elapsedMs, c.servers, c.host), c.tooltip);
        // The fraction takes no connection state, so the "down" row still expects 0.25; hiding the
        // band is left to the widget.
        EXPECT_DOUBLE_EQ(pillBandFraction(c.elapsedMs), c.band);
    }
}

TEST(ConnectionPill, BandOnlyWhileConnectedAndTooltipFollowsTheClock)
{
    const QDateTime ping(QDate(2026, 3, 2), QTime(8, 0, 0));
    QDateTime now = ping.addSecs(15);
    Clock::setForTesting([&now] { return now; });
    ConnectionPill pill(20);
    pill.setState(true, ping, 60000, {}, QStringLiteral("h"));
    // 15 s of the 60000 ms passed to setState make a quarter.
    EXPECT_DOUBLE_EQ(pill.bandFraction(), 0.25);
    now = ping.addSecs(30);
    // The pill's own repaint timer brings the tooltip up to the clock.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill.toolTip().endsWith(QStringLiteral("30 sn")); }, 5000))
        << pill.toolTip().toStdString();
    pill.setState(false, ping, 60000, {}, QStringLiteral("h"));
    // The ping time is unchanged and 30 s old, so the zero comes from the lost connection alone.
    EXPECT_EQ(pill.bandFraction(), 0.0);
    Clock::resetForTesting();
}

TEST(TopBarClock, ShowsTimeAndDateInTheirFormats)
{
    // Single-digit parts show that hour, minute, second, day and month are padded with zeros.
    QDateTime now(QDate(2026, 1, 5), QTime(7, 4, 9));
    Clock::setForTesting([&now] { return now; });
    TopBar bar(20);
    EXPECT_EQ(bar.timeText(), QStringLiteral("07:04:09"));
    EXPECT_EQ(bar.dateText(), QStringLiteral("05.01.2026"));
    // Fourteen hours on is still the same day, and 21 shows that the clock counts 24 hours. The
    // bar refreshes itself, so the test runs the event loop until the new text appears.
    now = now.addSecs(3600 * 14);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.timeText() == QStringLiteral("21:04:09"); }, 5000))
        << bar.timeText().toStdString();
    // The checks above are all non-fatal, so this line is reached even when one fails and later
    // tests get the real clock back.
    Clock::resetForTesting();
}
