// DB: the shell runs on a real session loaded from the test server.
#include "shell_fixture.h"
#include "print_qt.h"
#include "ui/shell/empty_state.h"
#include "ui/shell/quick_search.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_button.h"
#include "ui/widgets/confirm_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

using namespace talvoro;
using namespace talvoro::test;

namespace {

const QString kAll = QStringLiteral("HEPSI");
const QString kNoLive = QStringLiteral("CANLISIZ");
const QString kTwo = QStringLiteral("IKI");

// The quick-search dialog's stand-in: answers from a queue and remembers the offered pages.
QList<QuickResult> g_answers;
QList<QList<QPair<QString, QString>>> g_offered;
QCoro::Task<std::optional<QuickResult>> fakeQuickSearch(QWidget*, PageContext, QList<QPair<QString, QString>> pages)
{
    g_offered << pages;
    std::optional<QuickResult> result;
    if (!g_answers.isEmpty())
        result = g_answers.takeFirst();
    co_return result;
}

class ShellTest : public ShellFixture {
protected:
    static void SetUpTestSuite()
    {
        resetDatabase();
        AdminConnection admin;
        admin.exec(
            QStringLiteral("INSERT INTO users (USERNAME, YETKIKODU) VALUES ('HEPSI','YONETICI'), ('CANLISIZ',''),"
                           " ('IKI','')"));
        admin.exec(QStringLiteral("INSERT INTO aclblocks VALUES ('HEPSI',-1), ('CANLISIZ',-1), ('CANLISIZ',1030),"
                                  " ('IKI',-1), ('IKI',1000), ('IKI',1010), ('IKI',1020), ('IKI',1040), ('IKI',1060),"
                                  " ('IKI',1070), ('IKI',1080), ('IKI',1090)"));
        admin.exec(QStringLiteral("INSERT INTO aclsections VALUES ('HEPSI','CNC'), ('CANLISIZ','CNC'), ('IKI','CNC')"));
    }
    MainShell& start(const QString& user, ShellTimings timings = shortTimings())
    {
        MainShell& s = ShellFixture::start(user, timings);
        QApplication::setActiveWindow(&s);
        s.setFocus();
        return s;
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shell.get(), Qt::Key(key),
                        modifiers);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ShellTest, StartOpensTheLivePageOnlyWhenAllowed)
{
    MainShell& s = start(kAll);
    EXPECT_EQ(s.openPages(), QList<AppPage>{AppPage::canliIzleme});
    EXPECT_EQ(s.title(), QStringLiteral("Canlı İzleme"));
    EXPECT_TRUE(s.activeFlag(AppPage::canliIzleme)->value());

    shell.reset();
    MainShell& other = start(kNoLive);
    EXPECT_TRUE(other.openPages().isEmpty());
    EXPECT_EQ(other.currentPage(), std::nullopt);
    EXPECT_EQ(other.title(), QStringLiteral("Talvoro"));
    EXPECT_TRUE(other.findChild<EmptyState*>()->isVisible());
}

TEST_F(ShellTest, SidebarShowsAllowedEntriesWithTheirShortcutHints)
{
    struct Case {
        QString user;
        QStringList labels;
        QStringList hints;
    };
    const Case cases[] = {
        {kAll,
         {QStringLiteral("Canlı İzleme"), QStringLiteral("Grafikler"), QStringLiteral("Raporlar"),
          QStringLiteral("İş Güncelle"), QStringLiteral("İş Emirleri"), QStringLiteral("Fire"),
          QStringLiteral("Personel"), QStringLiteral("Bakım"), QStringLiteral("Ayarlar")},
         {QStringLiteral("Ctrl+1"), QStringLiteral("Ctrl+2"), QStringLiteral("Ctrl+3"), QStringLiteral("Ctrl+4"),
          QStringLiteral("Ctrl+5"), QStringLiteral("Ctrl+6"), QStringLiteral("Ctrl+7"), QStringLiteral("Ctrl+8"),
          QString()}},
        {kTwo,
         {QStringLiteral("Canlı İzleme"), QStringLiteral("İş Güncelle")},
         {QStringLiteral("Ctrl+1"), QStringLiteral("Ctrl+2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        shell.reset();
        MainShell& s = start(c.user);
        QStringList labels, hints;
        for (SidebarButton* b : s.findChild<Sidebar*>()->buttons()) {
            labels << b->item().label;
            hints << b->hint();
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(hints, c.hints);
    }
}

TEST_F(ShellTest, CtrlNumberOpensOnlyAllowedEntriesAndPagesStayAlive)
{
    MainShell& s = start(kAll);
    QWidget* live = s.pageWidget(AppPage::canliIzleme);
    key(Qt::Key_2);
    EXPECT_EQ(s.currentPage(), AppPage::grafikler);
    key(Qt::Key_9); // no ninth shortcut
    EXPECT_EQ(s.currentPage(), AppPage::grafikler);
    key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier); // not without Shift
    EXPECT_EQ(s.currentPage(), AppPage::grafikler);
    key(Qt::Key_1);
    EXPECT_EQ(s.currentPage(), AppPage::canliIzleme);
    // Opening an open page only makes it current: same widget, same order.
    EXPECT_EQ(s.pageWidget(AppPage::canliIzleme), live);
    EXPECT_EQ(s.openPages(), (QList<AppPage>{AppPage::canliIzleme, AppPage::grafikler}));
    EXPECT_EQ(s.findChild<QStackedWidget*>()->currentWidget(), live);

    shell.reset();
    MainShell& two = start(kTwo);
    key(Qt::Key_3);
    EXPECT_EQ(two.currentPage(), AppPage::canliIzleme);
    key(Qt::Key_2);
    EXPECT_EQ(two.currentPage(), AppPage::isGuncelle);
}

TEST_F(ShellTest, PagesThatNeedTheDatabaseDoNotOpenWhileDisconnected)
{
    // The connection stays down while the test looks: no retry comes between its steps on a busy machine.
    ShellTimings timings = shortTimings();
    timings.firstRetryMs = 3600000;
    timings.reconnectMs = 3600000;
    MainShell& s = start(kAll, timings);
    run(db->close());
    QCoreApplication::processEvents();
    key(Qt::Key_2);
    EXPECT_EQ(s.currentPage(), AppPage::canliIzleme);
    key(Qt::Key_4); // the part-assignment page works without the database
    EXPECT_EQ(s.currentPage(), AppPage::isGuncelle);
    s.openGraph(QStringLiteral("M01"));
    EXPECT_EQ(s.currentPage(), AppPage::isGuncelle);
    EXPECT_EQ(s.graphTarget().value(), std::nullopt);
    const QList<SidebarButton*> buttons = s.findChild<Sidebar*>()->buttons();
    EXPECT_TRUE(buttons.at(0)->isEnabled());
    EXPECT_FALSE(buttons.at(1)->isEnabled());
}

TEST_F(ShellTest, F5ReloadsOnlyTheCurrentPage)
{
    MainShell& s = start(kAll);
    key(Qt::Key_2);
    key(Qt::Key_3);
    QMap<AppPage, QList<bool>> changes;
    for (AppPage page : s.openPages())
        QObject::connect(s.activeFlag(page), &ActiveFlag::changed, [&changes, page](bool v) { changes[page] << v; });
    key(Qt::Key_F5, Qt::NoModifier);
    ASSERT_TRUE(spinUntil([&] { return !s.refreshing(); }));
    EXPECT_EQ(changes.value(AppPage::raporlar), (QList<bool>{false, true}));
    EXPECT_TRUE(changes.value(AppPage::canliIzleme).isEmpty());
    EXPECT_TRUE(changes.value(AppPage::grafikler).isEmpty());
}

TEST_F(ShellTest, SessionChangeRemovesDisallowedPagesAndRestartsTheOthers)
{
    MainShell& s = start(kAll);
    key(Qt::Key_4); // İş Güncelle
    key(Qt::Key_2); // Grafikler, current
    QWidget* partAssign = s.pageWidget(AppPage::isGuncelle);
    ASSERT_EQ(run(session->load(kTwo)), std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.openPages(), (QList<AppPage>{AppPage::canliIzleme, AppPage::isGuncelle}));
    EXPECT_EQ(s.currentPage(), std::nullopt);
    EXPECT_EQ(s.title(), QStringLiteral("Talvoro"));
    EXPECT_NE(s.pageWidget(AppPage::isGuncelle), partAssign); // another user: started afresh
}

// Every change of user (and every reconnection to another server) builds the open pages afresh; a widget that a
// page leaves outside its own tree outlives it, one more with each build, for the rest of the run.
TEST_F(ShellTest, PagesBuiltAfreshLeaveNoWidgetBehind)
{
    MainShell& s = start(kAll);
    const auto openAll = [&] {
        for (const NavItem& item : s.allowedItems())
            s.open(item.page);
        EXPECT_TRUE(spinUntil([&] { return db->pending() == 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto strays = [&] {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &s)
                out << QString::fromLatin1(w->metaObject()->className());
        return out;
    };
    openAll();
    const qsizetype widgets = QApplication::allWidgets().size();
    const QStringList before = strays();
    for (const QString& user : {kTwo, kAll}) {
        ASSERT_EQ(run(session->load(user)), std::nullopt);
        openAll();
    }
    EXPECT_EQ(s.openPages().size(), s.allowedItems().size());
    EXPECT_EQ(strays(), before);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
}

TEST_F(ShellTest, QuickSearchHandsOverWithGrowingSequenceNumbers)
{
    MainShell& s = start(kAll);
    g_answers = {{QuickKind::person, QStringLiteral("17"), {}, {}},
                 {QuickKind::person, QStringLiteral("17"), {}, {}},
                 {QuickKind::machine, QStringLiteral("M02"), {}, {}}};
    g_offered.clear();
    s.setQuickSearchLauncher(&fakeQuickSearch);
    key(Qt::Key_K);
    ASSERT_TRUE(s.shellTarget().value().has_value());
    const qint64 first = s.shellTarget().value()->seq;
    EXPECT_EQ(s.currentPage(), AppPage::personel);
    key(Qt::Key_F);
    EXPECT_EQ(s.shellTarget().value()->seq, first + 1);
    key(Qt::Key_K);
    EXPECT_EQ(s.currentPage(), AppPage::grafikler);
    EXPECT_EQ(s.graphTarget().value(), QStringLiteral("M02"));
    ASSERT_EQ(g_offered.size(), 3);
    EXPECT_EQ(g_offered.at(0).size(), 9);
    EXPECT_EQ(g_offered.at(0).at(0),
              (QPair<QString, QString>{QStringLiteral("canliIzleme"), QStringLiteral("Canlı İzleme")}));
}

namespace {
// The quick-search dialog the shell shows, once it is up.
QuickSearchDialog* shownQuickSearch(MainShell& shell)
{
    QuickSearchDialog* shown = nullptr;
    spinUntil(
        [&] {
            for (QuickSearchDialog* d : shell.findChildren<QuickSearchDialog*>())
                if (d->isVisible())
                    shown = d;
            return shown != nullptr;
        },
        5000);
    return shown;
}
} // namespace

TEST_F(ShellTest, RealQuickSearchOpensAgainAfterEachCloseAndActsOnTheChosenHit)
{
    MainShell& s = start(kAll); // the real dialog: no stand-in launcher
    const int keys[] = {Qt::Key_K, Qt::Key_F, Qt::Key_K};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The offscreen platform does not give the window back its focus when a dialog closes; a desktop does.
        QApplication::setActiveWindow(&s);
        s.setFocus();
        key(keys[round]);
        QPointer<QuickSearchDialog> d = shownQuickSearch(s);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(spinUntil([&] { return !d->loading(); }));
        if (round < 2) {
            QTest::keyClick(d->field(), Qt::Key_Escape);
            // Gone once closed (deleted after the shell has taken its answer).
            ASSERT_TRUE(spinUntil([&] { return !d; }));
            continue;
        }
        d->field()->setText(QStringLiteral("Raporlar"));
        QTest::keyClick(d->field(), Qt::Key_Return);
    }
    ASSERT_TRUE(spinUntil([&] { return s.currentPage() == AppPage::raporlar; }, 5000));
    // Closed dialogs do not pile up under the shell.
    EXPECT_TRUE(spinUntil([&] { return s.findChildren<QuickSearchDialog*>().isEmpty(); }, 5000));
}

namespace {
// A key as the platform delivers it: to the window that has the keyboard. With none, the key is lost.
bool pressInFocusWindow(int key, Qt::KeyboardModifiers modifiers)
{
    QWindow* target = QGuiApplication::focusWindow();
    if (!target)
        return false;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QCoreApplication::processEvents();
    return true;
}
} // namespace

// A screen without a window manager activates no window when a dialog closes (neither does the offscreen
// platform): the shell takes the keyboard back itself, so the search opens again by keys alone, each time, and
// Ctrl+number works after it.
TEST_F(ShellTest, TheKeyboardComesBackToTheShellEachTimeTheQuickSearchClosesWithEscape)
{
    MainShell& s = start(kAll); // the real dialog: no stand-in launcher
    ASSERT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == s.windowHandle(); }));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(pressInFocusWindow(Qt::Key_K, Qt::ControlModifier)) << "no window has the keyboard";
        QPointer<QuickSearchDialog> d = shownQuickSearch(s);
        ASSERT_NE(d, nullptr) << "Ctrl+K opened nothing";
        ASSERT_TRUE(spinUntil([&] { return !d->loading(); }));
        ASSERT_TRUE(pressInFocusWindow(Qt::Key_Escape, Qt::NoModifier));
        ASSERT_TRUE(spinUntil([&] { return !d; }));
        EXPECT_TRUE(spinUntil([&] { return QGuiApplication::focusWindow() == s.windowHandle(); }));
    }
    ASSERT_TRUE(pressInFocusWindow(Qt::Key_2, Qt::ControlModifier));
    EXPECT_EQ(s.currentPage(), AppPage::grafikler);
}

// The program's window holds the shell and takes no focus itself. A page rebuilds while a dialog it opened is up
// (an import, a save): the button that had the focus goes and new widgets come. When the dialog closes the focus
// goes back to the page that opened it, and the shortcuts work.
TEST_F(ShellTest, ADialogGivesTheFocusBackToThePageThatOpenedIt)
{
    ASSERT_EQ(run(session->load(kAll, loadUserList)), std::nullopt);
    QWidget root;
    root.setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(&root);
    auto* s = new MainShell(db->settings(), *db, *session, aboutText, &root, shortTimings());
    layout->addWidget(s);
    QSignalSpy checked(&s->updates(), &UpdateCheck::checkDone);
    root.resize(1280, 800);
    root.show();
    ASSERT_TRUE(spinUntil([&] { return !checked.isEmpty(); }, 20000));
    QApplication::setActiveWindow(&root);
    QWidget* page = s->pageWidget(AppPage::canliIzleme);
    ASSERT_NE(page, nullptr);
    auto* opener = new QPushButton(QStringLiteral("Aktar"), page);
    opener->show();
    opener->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), opener);

    auto* dialog = new ConfirmDialog(QStringLiteral("Aktar"), QStringLiteral("Aktarılsın mı?"), QStringLiteral("Evet"),
                                     false, page);
    QCoro::Task<int> answer = openAndWait(dialog);
    ASSERT_TRUE(spinUntil([&] { return dialog->isVisible(); }));
    QApplication::setActiveWindow(dialog);
    delete opener;
    (new QPushButton(QStringLiteral("Aktar"), page))->show();
    dialog->reject();
    run(std::move(answer));
    QApplication::setActiveWindow(&root); // the desktop gives the window back
    // The focus is back where the dialog came from: the page that opened it, its button being gone.
    EXPECT_EQ(QApplication::focusWidget(), page);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &root, Qt::Key_2, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(s->currentPage(), AppPage::grafikler);
    delete dialog;
}
