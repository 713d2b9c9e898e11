#include "ui/shell/main_shell.h"

#include "data/database.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "ui/assign/part_assign_page.h"
#include "ui/graphs/graphs_page.h"
#include "ui/live/live_screen_page.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/personel/personel_page.h"
#include "ui/reports/reports_page.h"
#include "ui/scrap/scrap_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell/connection_pill.h"
#include "ui/shell/connection_watch.h"
#include "ui/shell/empty_state.h"
#include "ui/shell/sidebar.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/toast.h"
#include "ui/shell/top_bar.h"
#include "ui/shell/quick_search.h"
#include "ui/shell/window_focus_return.h"
#include "ui/theme.h"
#include "ui/workorders/work_orders_page.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

MainShell::MainShell(AppSettings settings, AppDatabase& db, UserSession& session, QString aboutText, QWidget* parent,
                     ShellTimings timings)
    : QWidget(parent), m_settings(std::move(settings)), m_db(db), m_session(session), m_aboutText(std::move(aboutText)),
      m_quickSearch(&showQuickSearch), m_timings(timings)
{
    setObjectName(u"MainShell"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_services.db = &m_db;
    m_services.session = &m_session;
    m_services.messages = this;
    m_services.graphTarget = &m_graphTarget;
    m_services.shellTarget = &m_shellTarget;
    {
        QPointer<MainShell> self(this);
        m_services.openGraph = [self](const QString& machineId) {
            if (self)
                self->openGraph(machineId);
        };
    }
    m_shellActive = new ActiveFlag(true, this);
    m_updates = new UpdateCheck(m_db, m_session, this, m_timings, this);
    m_connection =
        new ConnectionWatch(m_db, m_session, *m_updates, this, this, m_aboutText, m_timings, m_current, this);
    // Hours that a change left without their summaries are recomputed on their own (the connection back, a start
    // of the program, a retry); told here, as the page or dialog that wrote them may be long gone.
    connect(&PendingSummaries::of(m_db), &PendingSummaries::waitingRecomputed, this,
            [this](int hours) { showMessage(recomputedNotice(hours)); });
    // Hours may be lost with a damaged file: said where it stays until the user has read it, not in a passing notice.
    connect(&PendingSummaries::of(m_db), &PendingSummaries::waitingFileSetAside, this,
            [this](const QString& aside) { (void)runUi(this, nullptr, {}, tellSetAside(aside)); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_sidebar = new Sidebar(session, this);
    row->addWidget(m_sidebar);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    m_topBar = new TopBar(m_timings.clockMs, this);
    column->addWidget(m_topBar);
    m_stack = new QStackedWidget(this);
    m_empty = new EmptyState(m_stack);
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);
    row->addLayout(column, 1);
    m_toast = new Toast(this);

    connect(m_sidebar, &Sidebar::openRequested, this, [this](AppPage page) {
        // The sidebar shows allowed entries only and disables those that cannot open.
        if (canOpen(navItemOf(page)))
            open(page);
    });
    connect(m_sidebar, &Sidebar::updateRequested, this, [this] { m_updates->check(false); });
    connect(m_sidebar, &Sidebar::userChangeRequested, this,
            [this](const QString& name) { m_connection->changeUser(name); });
    connect(m_topBar->pill(), &ConnectionPill::serverChosen, this,
            [this](const QString& address) { m_connection->changeServer(address); });
    connect(m_updates, &UpdateCheck::infoChanged, m_sidebar, &Sidebar::setUpdateInfo);
    connect(m_connection, &ConnectionWatch::changed, this, &MainShell::rebuild);
    connect(m_connection, &ConnectionWatch::lastPingChanged, this, &MainShell::refreshChrome);
    connect(m_connection, &ConnectionWatch::userReloaded, this, &MainShell::onUserReloaded);

    // Shortcuts work wherever the focus is inside the shell, also after a dialog closed on a screen that has no
    // window manager to activate the window again.
    new WindowFocusReturn(this);
    for (int i = 0; i < 8; ++i) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, i] { openNth(i); });
    }
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f5, &QShortcut::activated, this, &MainShell::refreshCurrent);
    for (const QKeyCombination key : {Qt::CTRL | Qt::Key_K, Qt::CTRL | Qt::Key_F}) {
        auto* search = new QShortcut(QKeySequence(key), this);
        search->setContext(Qt::WidgetWithChildrenShortcut);
        connect(search, &QShortcut::activated, this, &MainShell::quickSearch);
    }

    // Start: listen, start the activity and ping timers, register the page tags (not awaited), open the live
    // page when allowed, check for updates, start the hourly check.
    connect(&m_session, &UserSession::loaded, this, &MainShell::onSessionChanged);
    connect(&m_db, &AppDatabase::connectedChanged, this, [this](bool) { onDbChanged(); });
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] { rebuild(); });
    m_connection->start();
    if (m_session.isAllowed(Acl::kTagLive))
        open(AppPage::canliIzleme);
    else
        rebuild();
    m_updates->start(m_settings.autoUpdate());
}

MainShell::~MainShell()
{
    // The watch and the check go first with their timers; nothing may fire into a half-destroyed object, and
    // their runs stop at their next await.
    delete m_connection;
    delete m_updates;
    disconnect(&m_db, nullptr, this, nullptr);
    disconnect(&m_session, nullptr, this, nullptr);
    // Pages go before the holders and flags they refer to.
    for (OpenPage& page : m_open)
        delete page.widget.data();
}

QList<NavItem> MainShell::allowedItems() const
{
    const UserSession* session = &m_session;
    return allowedNavItems([session](int tag) { return session->isAllowed(tag); });
}

bool MainShell::canOpen(const NavItem& item) const
{
    return canOpenNavItem(item, m_db.connected());
}

void MainShell::open(AppPage page)
{
    bool present = false;
    for (const OpenPage& p : m_open)
        present = present || p.page == page;
    if (!present)
        m_open.append(OpenPage{page, m_generation, m_session.userName(), nullptr, new ActiveFlag(false, this)});
    m_current = page;
    rebuild();
}

void MainShell::openNth(int n)
{
    if (const std::optional<AppPage> page = nthOpenablePage(n, allowedItems(), m_db.connected()))
        open(*page);
}

void MainShell::refreshCurrent()
{
    if (!m_current || m_refreshing)
        return;
    m_refreshing = true;
    rebuild();
    // After the next frame the flag turns true again and the page reloads.
    QTimer::singleShot(0, this, [this] { finishRefresh(); });
}

void MainShell::finishRefresh()
{
    m_refreshing = false;
    rebuild();
}

void MainShell::quickSearch()
{
    if (!m_quickSearch || m_quickSearchOpen)
        return;
    runUi(this, this, u"Arama yapılamadı"_s, runQuickSearch());
}

namespace {
QList<QPair<QString, QString>> offeredPages(const QList<NavItem>& allowed, bool connected)
{
    QList<QPair<QString, QString>> pages;
    for (const NavItem& item : allowed)
        if (canOpenNavItem(item, connected))
            pages.append({pageName(item.page), item.label});
    return pages;
}
} // namespace

UiTask MainShell::tellSetAside(QString aside)
{
    DialogHandle<ConfirmDialog> note(
        new ConfirmDialog(u"Bekleyen saatlik özetler"_s, setAsideNotice(aside), u"Tamam"_s, false, this));
    note->cancelButton()->hide();
    co_await openAndWait(note.get());
}

UiTask MainShell::runQuickSearch()
{
    m_quickSearchOpen = true;
    const QList<QPair<QString, QString>> pages = offeredPages(allowedItems(), m_db.connected());
    std::optional<QuickResult> result;
    try {
        result = co_await m_quickSearch(this, pageContext(m_shellActive), pages);
    } catch (const std::exception&) {
        // The helper shows the failure; the next Ctrl+K opens the dialog again.
        m_quickSearchOpen = false;
        throw;
    }
    m_quickSearchOpen = false;
    if (!result || !isVisible())
        co_return;
    applyRoute(routeQuickResult(*result, allowedItems(), m_db.connected()), result->value);
}

void MainShell::applyRoute(const QuickRoute& route, const QString& value)
{
    switch (route.action) {
    case QuickRoute::Action::none:
        return;
    case QuickRoute::Action::open:
        open(route.page);
        return;
    case QuickRoute::Action::openWithGraphTarget:
        m_graphTarget.set(value);
        open(route.page);
        return;
    case QuickRoute::Action::handOver:
        ++m_targetSeq;
        m_shellTarget.set(ShellTarget{route.targetKind, value, m_targetSeq});
        open(route.page);
        return;
    case QuickRoute::Action::message:
        showMessage(route.message);
        return;
    }
}

void MainShell::openGraph(const QString& machineId)
{
    if (!m_db.connected() || !m_session.isAllowed(Acl::kTagGraphs))
        return;
    m_graphTarget.set(machineId);
    open(AppPage::grafikler);
}

void MainShell::showMessage(const QString& text)
{
    m_lastMessage = text;
    if (!isVisible()) {
        // An answer taken within the constructor's call comes before the first show: it is shown with the shell.
        m_heldMessage = text;
        return;
    }
    // A dialog open over the window would hide the notice, and it may be the one the notice is about (hours it left
    // waiting, recomputed now): the notice is shown once, where the dialog leaves it in view and clear of its
    // buttons, or at the top of the dialog when it leaves no room.
    QWidget* dialog = dialogOnTop();
    Toast* over = dialog ? dialog->findChild<Toast*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!dialog) {
        m_toast->showText(text);
        return;
    }
    const QRect frame = dialog->frameGeometry();
    if (m_toast->showTextClearOf(text, QRect(mapFromGlobal(frame.topLeft()), frame.size()))) {
        if (over)
            over->hide();
        return;
    }
    if (!over)
        over = new Toast(dialog);
    over->showTextAtTop(text);
}

QWidget* MainShell::dialogOnTop() const
{
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* w = modal ? modal->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (w == window())
            return modal;
    }
    return nullptr;
}

void MainShell::onDbChanged()
{
    if (!isVisible()) {
        rebuild();
        return;
    }
    if (!m_db.connected()) {
        // The live and part-assignment pages work without the database; every other page closes.
        closePagesWhere([](AppPage page) { return navItemOf(page).needsDatabase; });
    }
    rebuild();
    m_connection->connectionChanged();
}

void MainShell::onUserReloaded(std::optional<AppPage> reopen)
{
    // Another server: every page starts afresh, the page shown before the change opens again when allowed.
    ++m_generation;
    rebuild();
    if (reopen && m_session.isAllowed(navItemOf(*reopen).tag.id))
        open(*reopen);
}

// ---- session ----------------------------------------------------------------------------------------------------

void MainShell::closePagesWhere(const std::function<bool(AppPage)>& close)
{
    QList<OpenPage> kept;
    for (OpenPage& page : m_open) {
        if (!close(page.page)) {
            kept.append(page);
            continue;
        }
        delete page.widget.data();
        page.active->deleteLater();
        if (m_current == page.page)
            m_current.reset();
    }
    m_open = kept;
}

void MainShell::onSessionChanged()
{
    const UserSession* session = &m_session;
    closePagesWhere([session](AppPage page) { return !session->isAllowed(navItemOf(page).tag.id); });
    rebuild();
}

QList<AppPage> MainShell::openPages() const
{
    QList<AppPage> pages;
    for (const OpenPage& p : m_open)
        pages.append(p.page);
    return pages;
}

QWidget* MainShell::pageWidget(AppPage page) const
{
    for (const OpenPage& p : m_open)
        if (p.page == page)
            return p.widget;
    return nullptr;
}

ActiveFlag* MainShell::activeFlag(AppPage page) const
{
    for (const OpenPage& p : m_open)
        if (p.page == page)
            return p.active;
    return nullptr;
}

QString MainShell::title() const
{
    return m_current ? navItemOf(*m_current).label : u"Talvoro"_s;
}

PageContext MainShell::pageContext(ActiveFlag* active)
{
    return PageContext(&m_services, active);
}

QWidget* MainShell::createPage(AppPage page, ActiveFlag* active)
{
    const PageContext context = pageContext(active);
    switch (page) {
    case AppPage::canliIzleme:
        return new LiveScreenPage(context);
    case AppPage::grafikler:
        return new GraphsPage(context);
    case AppPage::raporlar:
        return new ReportsPage(context);
    case AppPage::isGuncelle:
        return new PartAssignPage(context);
    case AppPage::isEmirleri:
        return new WorkOrdersPage(context);
    case AppPage::fire:
        return new ScrapPage(context);
    case AppPage::personel:
        return new PersonelPage(context);
    case AppPage::bakim:
        return new MaintenancePage(context);
    case AppPage::ayarlar:
        return new SettingsPage(context);
    }
    return nullptr;
}

void MainShell::rebuild()
{
    // Each page lives under the key (page, generation, user): a new key makes it start afresh.
    const QString user = m_session.userName();
    for (int i = 0; i < m_open.size(); ++i) {
        OpenPage& p = m_open[i];
        if (p.widget && (p.generation != m_generation || p.user != user)) {
            delete p.widget.data();
            p.active->deleteLater();
            p.active = new ActiveFlag(false, this);
        }
        p.generation = m_generation;
        p.user = user;
        if (!p.widget) {
            p.widget = createPage(p.page, p.active);
            // Stack order is the order of first opening; index 0 holds the empty state.
            m_stack->insertWidget(i + 1, p.widget);
        }
    }
    for (const OpenPage& p : m_open)
        p.active->set(m_current == p.page && !m_refreshing);

    if (QWidget* current = m_current ? pageWidget(*m_current) : nullptr)
        m_stack->setCurrentWidget(current);
    else
        m_stack->setCurrentWidget(m_empty);
    m_sidebar->setState(allowedItems(), m_current, m_db.connected());
    m_topBar->setTitle(title());
    m_topBar->setConnected(m_db.connected());
    refreshChrome();
    update();
    Q_EMIT rebuilt();
}

void MainShell::refreshChrome()
{
    // The server menu is the privileged account's only.
    const IniEntries servers = m_session.isServiceUser() ? m_settings.servers() : IniEntries{};
    m_topBar->pill()->setState(m_db.connected(), m_connection->lastPing(), m_timings.pingMs, servers, m_db.host());
}

void MainShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // A drop noticed before the first show (a statement of the constructor's loads that failed within its call)
    // found the shell hidden: its pages close and the reconnection starts now.
    if (!std::exchange(m_shownOnce, true) && !m_db.connected())
        onDbChanged();
    if (m_heldMessage)
        m_toast->showText(*std::exchange(m_heldMessage, std::nullopt));
}

void MainShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).pageBackground);
}

} // namespace talvoro
