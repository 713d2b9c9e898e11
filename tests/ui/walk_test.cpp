// DB: the walk over every page, tab and settings item of the real program on the demo database, across the seams
// between pages: a change of colour set, a change of user and a cut connection. A new page, tab or settings item
// goes into kWalk below.
#include "core/app_settings.h"
#include "core/install_config.h"
#include "data/database.h"
#include "data/session.h"
#include "db_test_support.h"
#include "fake_platform.h"
#include "print_qt.h"
#include "run_task.h"
#include "tcp_proxy.h"
#include "ui/assign/part_assign_page.h"
#include "ui/graphs/graphs_page.h"
#include "ui/personel/personel_page.h"
#include "ui/reports/reports_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/connection_watch.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/talvoro_app.h"
#include "ui/theme.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace talvoro;
using namespace talvoro::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// One place the user can reach: a page and, where the page has them, one of its tabs, report kinds or settings
// items (-1: the page as it opens). `ordinary` is the user the privileged account switches to on that page: one who
// may open the page when its tabs depend on the user, one who may not otherwise.
struct Stop {
    const char* name;
    AppPage page;
    int tab;
    const char* ordinary;
};

// Every page, tab and settings item of the program. Add a new one here.
const Stop kWalk[] = {
    {"Canlı İzleme", AppPage::canliIzleme, -1, "KISITLI"},
    {"Grafikler / Günlük", AppPage::grafikler, int(GraphsPage::Tab::daily), "KISITLI"},
    {"Grafikler / Haftalık", AppPage::grafikler, int(GraphsPage::Tab::weekly), "KISITLI"},
    {"Grafikler / Aylık", AppPage::grafikler, int(GraphsPage::Tab::monthly), "KISITLI"},
    {"Grafikler / Çalışma zaman çizelgesi", AppPage::grafikler, int(GraphsPage::Tab::timeline), "KISITLI"},
    {"Raporlar / 1", AppPage::raporlar, 0, "KISITLI"},
    {"Raporlar / 2", AppPage::raporlar, 1, "KISITLI"},
    {"Raporlar / 3", AppPage::raporlar, 2, "KISITLI"},
    {"Raporlar / 4", AppPage::raporlar, 3, "KISITLI"},
    {"Raporlar / 5", AppPage::raporlar, 4, "KISITLI"},
    {"Raporlar / 6", AppPage::raporlar, 5, "KISITLI"},
    {"Raporlar / 7", AppPage::raporlar, 6, "KISITLI"},
    {"Raporlar / 8", AppPage::raporlar, 7, "KISITLI"},
    {"Raporlar / 9", AppPage::raporlar, 8, "KISITLI"},
    {"Raporlar / 10", AppPage::raporlar, 9, "KISITLI"},
    {"İş Güncelle / Makinalar", AppPage::isGuncelle, 0, "KISITLI"},
    {"İş Güncelle / İş kodları", AppPage::isGuncelle, 1, "KISITLI"},
    {"İş Güncelle / Geçmiş", AppPage::isGuncelle, 2, "KISITLI"},
    {"İş Emirleri", AppPage::isEmirleri, -1, "KISITLI"},
    {"Fire", AppPage::fire, -1, "KISITLI"},
    {"Personel / Atama", AppPage::personel, 0, "KISITLI"},
    {"Personel / Geçmiş", AppPage::personel, 1, "KISITLI"},
    {"Personel / Personel Listesi", AppPage::personel, 2, "KISITLI"},
    {"Bakım", AppPage::bakim, -1, "KISITLI"},
    {"Ayarlar / TV Ekranları", AppPage::ayarlar, 0, "DEMO"},
    {"Ayarlar / Kullanıcı Ekranları", AppPage::ayarlar, 1, "DEMO"},
    {"Ayarlar / Genel", AppPage::ayarlar, 2, "DEMO"},
    {"Ayarlar / Sabit Listeler", AppPage::ayarlar, 3, "DEMO"},
    {"Ayarlar / Veri Düzeltme", AppPage::ayarlar, 4, "DEMO"},
    {"Ayarlar / Yetkiler", AppPage::ayarlar, 5, "DEMO"},
    {"Ayarlar / Paket Yayınla", AppPage::ayarlar, 6, "DEMO"},
};

// The class of each settings item's tab, to tell which tab a page shows.
const char* tabClass(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::tvScreens:
        return "talvoro::TvScreensTab";
    case SettingsTab::userScreens:
        return "talvoro::UserScreensTab";
    case SettingsTab::general:
        return "talvoro::GeneralTab";
    case SettingsTab::lists:
        return "talvoro::ListsTab";
    case SettingsTab::dataFix:
        return "talvoro::DataFixTab";
    case SettingsTab::acl:
        return "talvoro::AclTab";
    case SettingsTab::publish:
        return "talvoro::PublishTab";
    }
    return "";
}

// The colours of a set as RGB values (a translucent use of a role keeps its RGB), the scheme's error colour too.
QSet<QRgb> rgbOf(const AppColors& c)
{
    QSet<QRgb> out;
    for (const QColor& colour :
         {c.primary, c.accent, c.sidebarBackground, c.sidebarHover, c.sidebarMuted, c.sidebarText, c.pageBackground,
          c.surface, c.border, c.mutedText, c.secondaryText, c.gridLine, c.text, c.overlay, c.ok, c.danger, c.stateOff,
          c.timelineOff, schemeErrorColor(c)})
        out.insert(colour.rgb() & 0xFFFFFF);
    return out;
}

// What a visible widget still shows of the previous set and not of the current one: colours in its style sheet
// and in a palette of its own.
QStringList staleColours(const AppColors& previous, const AppColors& current)
{
    const QSet<QRgb> stale = rgbOf(previous) - rgbOf(current);
    static const QRegularExpression colour(
        u"#([0-9a-fA-F]{8}|[0-9a-fA-F]{6})\\b|rgba?\\((\\d+),\\s*(\\d+),\\s*(\\d+)"_s);
    QStringList found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isVisible())
            continue;
        const QString where = QString::fromLatin1(w->metaObject()->className()) + u" "_s + w->objectName();
        QRegularExpressionMatchIterator it = colour.globalMatch(w->styleSheet());
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            QRgb rgb = 0;
            if (m.capturedLength(1) > 0)
                rgb = m.captured(1).right(6).toUInt(nullptr, 16);
            else
                rgb = (m.captured(2).toUInt() << 16) | (m.captured(3).toUInt() << 8) | m.captured(4).toUInt();
            if (stale.contains(rgb)) {
                found << where + u": "_s + w->styleSheet().simplified().left(160);
                break;
            }
        }
        if (!w->testAttribute(Qt::WA_SetPalette))
            continue;
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                               QPalette::Button, QPalette::ButtonText}) {
            if (stale.contains(w->palette().color(QPalette::Active, role).rgb() & 0xFFFFFF)) {
                found << where + u": palette role "_s + QString::number(int(role));
                break;
            }
        }
    }
    return found;
}

class WalkTest : public ::testing::Test {
protected:
    // The demo floor over the schema: the users, rights, screens and data every page shows.
    static void SetUpTestSuite()
    {
        QProcess load;
        load.setProcessChannelMode(QProcess::MergedChannels);
        load.start(
            u"bash"_s,
            {sourcePath(u"scripts/testdb.sh"_s), u"load"_s, TestDbInfo::get().dir, sourcePath(u"db/demo.sql"_s)});
        ASSERT_TRUE(load.waitForFinished(300000) && load.exitStatus() == QProcess::NormalExit && load.exitCode() == 0)
            << load.readAll().toStdString();
    }

    void SetUp() override
    {
        installFakePlatform();
        InstallConfig config;
        config.serviceUser = u"SERVIS"_s;
        InstallConfig::setCurrentForTesting(config);
        AppThemes::instance().resetForTesting();
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        // No settings file where a chosen set would be stored.
        AppSettings::setSearchFoldersForTesting({emptyFolder.path()});

        // The program's connection runs through the proxy, so a test can cut it.
        proxy = std::make_unique<TcpProxy>(quint16(TestDbInfo::get().port));
        auto database = std::make_unique<AppDatabase>(makeTestSettings(folder, u"dbport=%1"_s.arg(proxy->port())));
        run(database->open());
        auto session = std::make_unique<UserSession>(*database, u"2.0.30.31"_s);
        ASSERT_EQ(run(session->load(u"SERVIS"_s, true)), std::nullopt);
        db = database.get();
        user = session.get();
        app = std::make_unique<TalvoroApp>();
        app->resize(1400, 860);
        app->show();
        app->onReady(db->settings(), std::move(database), std::move(session));
        ASSERT_NE(app->shell(), nullptr);
        settle(*db);
    }
    void TearDown() override
    {
        if (db)
            settle(*db);
        app.reset();
        proxy.reset();
        AppThemes::instance().resetForTesting();
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
        AppSettings::resetSearchFoldersForTesting();
        InstallConfig::resetCurrentForTesting();
    }

    MainShell& shell() const { return *app->shell(); }

    // Opens the stop's page and tab; `wait` lets its loads finish.
    QWidget* open(const Stop& stop, bool wait = true)
    {
        shell().open(stop.page);
        QWidget* page = shell().pageWidget(stop.page);
        if (!page)
            return nullptr;
        if (stop.tab >= 0) {
            if (auto* graphs = qobject_cast<GraphsPage*>(page))
                graphs->selectTab(GraphsPage::Tab(stop.tab));
            else if (auto* reports = qobject_cast<ReportsPage*>(page))
                reports->select(stop.tab);
            else if (auto* assign = qobject_cast<PartAssignPage*>(page))
                assign->tabBar()->setCurrentIndex(stop.tab);
            else if (auto* personel = qobject_cast<PersonelPage*>(page)) {
                // The tabs exist once the page has loaded.
                if (wait)
                    spinUntil([&] { return !personel->loading(); }, 20000);
                personel->showTab(stop.tab);
            } else if (auto* settings = qobject_cast<SettingsPage*>(page))
                settings->selectItem(stop.tab);
            else
                ADD_FAILURE() << "no tabs known on " << stop.name;
        }
        if (wait)
            settle(*db);
        return page;
    }

    // Selects the set and waits until the change has faded in and deferred restyles ran.
    void switchTo(const AppColors& colors)
    {
        AppThemes::select(colors);
        EXPECT_TRUE(spinUntil([&] { return app->themeFade() == nullptr; }, 5000)) << "the change of set ends";
        QCoreApplication::processEvents();
        settle(*db);
    }

    // Every open page is one the user may open, and the settings page shows the tab of its selected item.
    void expectOnlyAllowed(const Stop& stop)
    {
        SCOPED_TRACE(user->userName().toStdString());
        for (const AppPage page : shell().openPages())
            EXPECT_TRUE(user->isAllowed(navItemOf(page).tag.id)) << pageName(page).toStdString() << " stayed open";
        if (auto* settings = qobject_cast<SettingsPage*>(shell().pageWidget(AppPage::ayarlar))) {
            ASSERT_FALSE(settings->items().isEmpty());
            const SettingsItem item = settings->items().at(settings->effectiveIndex());
            ASSERT_NE(settings->currentTab(), nullptr);
            EXPECT_TRUE(settings->currentTab()->inherits(tabClass(item.tab)))
                << stop.name << ": item " << item.title.toStdString() << " shows "
                << settings->currentTab()->metaObject()->className();
        }
    }

    void changeUser(const QString& name)
    {
        run(shell().connection().changeUser(name, false));
        ASSERT_EQ(user->userName(), name);
        settle(*db);
    }

    TempFolder folder;
    TempFolder emptyFolder;
    std::unique_ptr<TcpProxy> proxy;
    std::unique_ptr<TalvoroApp> app;
    AppDatabase* db = nullptr;
    UserSession* user = nullptr;
};

TEST_F(WalkTest, EveryPageAcrossAColourSetChangeAUserChangeAndACut)
{
    const AppColors dark = AppThemes::defaultSet();
    const AppColors light = AppThemes::all().at(6);
    ASSERT_EQ(light.id, u"acik"_s);
    for (const Stop& stop : kWalk) {
        SCOPED_TRACE(stop.name);
        ASSERT_NE(open(stop), nullptr) << "the page opens";

        // A change of set and back: nothing crashes and nothing visible keeps a colour of the set before.
        switchTo(light);
        EXPECT_EQ(staleColours(dark, light), QStringList()) << "after dark to light";
        switchTo(dark);
        EXPECT_EQ(staleColours(light, dark), QStringList()) << "after light to dark";

        // A switch of user and back: only pages and tabs the user may open stay.
        changeUser(QString::fromUtf8(stop.ordinary));
        expectOnlyAllowed(stop);
        changeUser(u"SERVIS"_s);
        expectOnlyAllowed(stop);

        // The connection cut while the page reloads (F5), then back: the shell reconnects, the page opens again
        // and loads.
        QSignalSpy changes(db, &AppDatabase::connectedChanged);
        proxy->setFrozen(true);
        shell().refreshCurrent();
        for (int i = 0; i < 3 && db->pending() == 0; ++i)
            QCoreApplication::processEvents();
        const bool loading = db->pending() > 0;
        proxy->cut();
        proxy->setFrozen(false);
        if (!loading)
            run(shell().connection().logFromTimer()); // a statement notices the cut
        EXPECT_TRUE(spinUntil([&] { return changes.contains(QVariantList{false}); }, 20000)) << "the cut is noticed";
        EXPECT_TRUE(spinUntil([&] { return db->connected(); }, 20000)) << "connected again";
        settle(*db);
        ASSERT_NE(open(stop), nullptr) << "the page opens again";
        EXPECT_EQ(shell().currentPage(), stop.page);
    }
}

} // namespace
