/*
 * Pins down the shell's navigation rules: the order of the menu table, the page a Ctrl+number
 * shortcut opens, and where a quick search result leads. The last two tests block some tags
 * through a predicate, let allowedNavItems reduce the table to the permitted entries, and pass
 * that list with the connection state to the function under test. No widget or database is
 * involved, so each row is decided by its inputs alone.
 */
#include "ui/shell/shell_types.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace talvoro;

namespace {
// The predicate answers true for an allowed tag. It holds its own copy of the set, so it stays
// valid after the argument is gone. A set of {-1} blocks nothing here, because no entry in the
// table has that tag.
std::function<bool(int)> blocking(QSet<int> blocked)
{
    return [blocked](int tag) {
        return !blocked.contains(tag);
    };
}
} // namespace

TEST(Navigation, TableOrderTagsAndLabels)
{
    const QList<NavItem>& table = navigationTable();
    // Fatal on purpose: the loop below indexes up to 8, which would run past the end of a shorter
    // table.
    ASSERT_EQ(table.size(), 9);
    const int tags[] = {1030, 1000, 1020, 1050, 1090, 1080, 1060, 1070, 1010};
    const char* labels[] = {"Canlı İzleme", "Grafikler", "Raporlar", "İş Güncelle", "İş Emirleri",
                            "Fire",         "Personel",  "Bakım",    "Ayarlar"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.at(i).tag.id, tags[i]);
        EXPECT_EQ(table.at(i).label, QString::fromUtf8(labels[i]));
        EXPECT_EQ(table.at(i).label, table.at(i).tag.caption);
        EXPECT_EQ(table.at(i).tag.formName, QStringLiteral("FormMain"));
        // Only the live and part-assignment pages open without the database.
        EXPECT_EQ(table.at(i).needsDatabase, i != 0 && i != 3);
        // Converting a page to its name and back must give the same page, for each of the nine
        // entries.
        EXPECT_EQ(pageFromName(pageName(table.at(i).page)), table.at(i).page);
    }
}

TEST(Navigation, CtrlNumberFollowsTheAllowedEntries)
{
    struct Case {
        const char* name;
        QSet<int> blocked;
        bool connected;
        // Zero-based position, so Ctrl+1 is n = 0.
        int n;
        std::optional<AppPage> expected;
    };
    const QSet<int> onlyTwo{1000, 1020, 1090, 1080, 1060, 1070, 1010}; // live and part assignment remain
    // Position counts allowed entries, not table rows: with 1030 blocked, n = 0 gives the second
    // row. The connection is checked after counting, so a disconnected n = 1 gives nothing instead
    // of moving on to a page that could open. With onlyTwo the same n = 1 is the part-assignment
    // page, which opens without the database. n = 8 gives nothing even with nine entries allowed.
    const Case cases[] = {
        {"all allowed, first", {-1}, true, 0, AppPage::canliIzleme},
        {"all allowed, eighth", {-1}, true, 7, AppPage::bakim},
        {"no ninth shortcut", {-1}, true, 8, std::nullopt},
        {"positions among allowed entries", {1030}, true, 0, AppPage::grafikler},
        {"Ctrl+3 with two allowed entries", onlyTwo, true, 2, std::nullopt},
        {"Ctrl+2 reaches the second allowed entry", onlyTwo, false, 1, AppPage::isGuncelle},
        {"needs the database while disconnected", {-1}, false, 1, std::nullopt},
        {"live page opens while disconnected", {-1}, false, 0, AppPage::canliIzleme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nthOpenablePage(c.n, allowedNavItems(blocking(c.blocked)), c.connected), c.expected);
    }
}

TEST(Navigation, QuickResultRouting)
{
    using A = QuickRoute::Action;
    struct Case {
        const char* name;
        QSet<int> blocked;
        bool connected;
        QuickResult result;
        A action;
        AppPage page;
        QString message;
    };
    const QString noMachines = QStringLiteral("Makina ekranları için yetkiniz yok.");
    // A machine prefers the graphs page, falls back to the live page when graphs are blocked or
    // the connection is down, and ends in a message when both are blocked. A person needs tag 1060
    // and a connection, and lacking either gives the same text. A part needs only tag 1050, so it
    // is handed over while disconnected too.
    const Case cases[] = {
        {"page hit", {-1}, true, {QuickKind::page, QStringLiteral("raporlar"), {}, {}}, A::open, AppPage::raporlar, {}},
        {"machine with graphs",
         {-1},
         true,
         {QuickKind::machine, QStringLiteral("M01"), {}, {}},
         A::openWithGraphTarget,
         AppPage::grafikler,
         {}},
        {"machine without graphs: live page",
         {1000},
         true,
         {QuickKind::machine, QStringLiteral("M01"), {}, {}},
         A::open,
         AppPage::canliIzleme,
         {}},
        {"machine while disconnected: live page",
         {-1},
         false,
         {QuickKind::machine, QStringLiteral("M01"), {}, {}},
         A::open,
         AppPage::canliIzleme,
         {}},
        {"machine without either",
         {1000, 1030},
         true,
         {QuickKind::machine, QStringLiteral("M01"), {}, {}},
         A::message,
         AppPage::canliIzleme,
         noMachines},
        {"person", {-1}, true, {QuickKind::person, QStringLiteral("12"), {}, {}}, A::handOver, AppPage::personel, {}},
        {"person without right",
         {1060},
         true,
         {QuickKind::person, QStringLiteral("12"), {}, {}},
         A::message,
         AppPage::canliIzleme,
         QStringLiteral("Personel ekranı için yetkiniz yok.")},
        {"person while disconnected",
         {-1},
         false,
         {QuickKind::person, QStringLiteral("12"), {}, {}},
         A::message,
         AppPage::canliIzleme,
         QStringLiteral("Personel ekranı için yetkiniz yok.")},
        {"part", {-1}, false, {QuickKind::part, QStringLiteral("P-1"), {}, {}}, A::handOver, AppPage::isGuncelle, {}},
        {"part without right",
         {1050},
         true,
         {QuickKind::part, QStringLiteral("P-1"), {}, {}},
         A::message,
         AppPage::canliIzleme,
         QStringLiteral("İş Güncelle ekranı için yetkiniz yok.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QuickRoute route = routeQuickResult(c.result, allowedNavItems(blocking(c.blocked)), c.connected);
        EXPECT_EQ(route.action, c.action);
        // Only the field that belongs to the action is compared. The page in the message rows is
        // therefore a filler, and the empty message in the other rows is not checked.
        if (c.action == A::message)
            EXPECT_EQ(route.message, c.message);
        else
            EXPECT_EQ(route.page, c.page);
    }
}
