/*
 * Holds the application's pages in a stack beside a sidebar and under a top bar, and decides which
 * of them exists, shows and is active. Navigation, shortcuts, search results, session changes,
 * connection changes and theme changes alter a little state and then call rebuild(), which brings
 * widgets, flags and chrome into line with it. Pages are created there on first opening and kept
 * until the user changes or loses the right to them. Values for a page travel through the two
 * target holders, which are filled before the page is opened.
 */
#include "ui/main_shell.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "data/database.h"
#include "data/session.h"
#include "ui/assign/part_assign_page.h"
#include "ui/graphs/graphs_page.h"
#include "ui/live/live_screen_page.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/personel/personel_page.h"
#include "ui/reports/reports_page.h"
#include "ui/scrap/scrap_page.h"
#include "ui/settings/settings_page.h"
#include "ui/shell_chrome.h"
#include "ui/theme.h"
#include "ui/workorders/work_orders_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

MainShell::MainShell(AppSettings settings, AppDatabase& db, UserSession& session, QString aboutText,
                     QWidget* parent)
    : QWidget(parent), m_settings(std::move(settings)), m_db(db), m_session(session),
      m_aboutText(std::move(aboutText))
{
    setObjectName(u"MainShell"_s);
    // Lets the shell itself take the focus, which showEvent() gives it.
    setFocusPolicy(Qt::StrongFocus);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    m_sidebar = new Sidebar(session, this);
    row->addWidget(m_sidebar);
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    m_topBar = new TopBar(this);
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

    // Shortcuts work wherever the focus is inside the shell.
    for (int i = 0; i < 8; ++i) {
        // Key_1 + i covers Ctrl+1 to Ctrl+8, while openNth() receives the position counted from
        // zero: Ctrl+3 passes 2.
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

    // Start: listen, register the page tags (not awaited), open the live page when allowed.
    connect(&m_session, &UserSession::loaded, this, &MainShell::onSessionChanged);
    // A lost or regained connection changes which entries can open, so the sidebar and top bar
    // need the new state; pages already open stay.
    connect(&m_db, &AppDatabase::connectedChanged, this, [this](bool) { rebuild(); });
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] { rebuild(); });
    registerTags();
    if (m_session.isAllowed(Acl::kTagLive))
        open(AppPage::canliIzleme);
    else
        rebuild();
}

// QWidget would delete the child pages itself, but only after this class's members are gone, and
// the pages hold references to the target holders among them. The guarded pointer is null for a
// page already deleted, which makes the delete harmless.
MainShell::~MainShell()
{
    // Pages go before the holders and flags they refer to.
    for (OpenPage& page : m_open)
        delete page.widget.data();
}

// Nobody awaits this task, so a failure ends here in the log and start-up goes on without it.
QCoro::Task<void> MainShell::registerTags()
{
    QPointer<MainShell> self(this);
    try {
        co_await Acl::updateTags(m_db, m_session.userName(), m_aboutText, Acl::mainTags());
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << u"tag registration failed: "_s + failureText(std::current_exception());
    }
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

// Rights and connection are not checked here. There is one entry per page, so opening a page again
// just makes it current and keeps its widget and what it holds.
void MainShell::open(AppPage page)
{
    bool present = false;
    for (const OpenPage& p : m_open)
        present = present || p.page == page;
    // The entry starts without a widget and with its flag off; rebuild() creates the page first
    // and turns the flag on afterwards.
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

// Reloads by switching the current page's flag off and, on a later turn of the event loop, on
// again; the widget itself stays. Further requests are ignored until finishRefresh() has run.
void MainShell::refreshCurrent()
{
    if (!m_current || m_refreshing)
        return;
    // Must be set before rebuild(), which turns all flags off while it is true.
    m_refreshing = true;
    rebuild();
    // After the next frame the flag turns true again and the page reloads.
    QPointer<MainShell> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->finishRefresh();
    });
}

void MainShell::finishRefresh()
{
    m_refreshing = false;
    rebuild();
}

// Does nothing without a launcher, or while an earlier search is still running, so two dialogs
// cannot stand open together.
void MainShell::quickSearch()
{
    if (!m_quickSearch || m_quickSearchOpen)
        return;
    runQuickSearch();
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

// The shell may be destroyed while the dialog is awaited, so both paths check the guarded pointer
// before touching a member. Both also clear the open mark, as otherwise no further search could
// start.
QCoro::Task<void> MainShell::runQuickSearch()
{
    QPointer<MainShell> self(this);
    m_quickSearchOpen = true;
    try {
        const QList<QPair<QString, QString>> pages = offeredPages(allowedItems(), m_db.connected());
        const std::optional<QuickResult> result = co_await m_quickSearch(this, m_db, pages, m_session);
        if (!self)
            co_return;
        m_quickSearchOpen = false;
        if (!result || !isVisible())
            co_return;
        // Rights and connection are read again here, since they may have changed while the dialog
        // was open.
        applyRoute(routeQuickResult(*result, allowedItems(), m_db.connected()), result->value);
    } catch (...) {
        if (!self)
            co_return;
        m_quickSearchOpen = false;
        showMessage(u"Arama yapılamadı: "_s + friendlyError(std::current_exception()));
    }
}

// Targets are set before open(), because open() may construct the page at once and hand it the
// holder.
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
        // The rising number tells two hand-overs of the same value apart: searching one value
        // twice gives, say, 1 and then 2.
        ++m_targetSeq;
        m_shellTarget.set(ShellTarget{route.targetKind, value, m_targetSeq});
        open(route.page);
        return;
    case QuickRoute::Action::message:
        showMessage(route.message);
        return;
    }
}

// Makes the checks that open() leaves to its callers; without them a request from the live page
// could open graphs the user has no right to.
void MainShell::openGraph(const QString& machineId)
{
    if (!m_db.connected() || !m_session.isAllowed(Acl::kTagGraphs))
        return;
    m_graphTarget.set(machineId);
    open(AppPage::grafikler);
}

void MainShell::showMessage(const QString& text)
{
    // Kept even when the shell is hidden and no toast appears, so lastMessage() still reports it.
    m_lastMessage = text;
    if (!isVisible())
        return;
    m_toast->showText(text);
}

// Closes the pages the session no longer allows. If the current one is among them, none is current
// and rebuild() shows the empty state.
void MainShell::onSessionChanged()
{
    QList<OpenPage> kept;
    for (OpenPage& page : m_open) {
        if (m_session.isAllowed(navItemOf(page.page).tag.id)) {
            kept.append(page);
            continue;
        }
        // The page goes at once and its flag later, because the page holds a reference to the
        // flag.
        delete page.widget.data();
        page.active->deleteLater();
        if (m_current == page.page)
            m_current.reset();
    }
    // The list must be replaced before rebuild(), which would create a fresh widget for any closed
    // entry still in it.
    m_open = kept;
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

// Do not keep the result: rebuild() replaces the flag when the page starts afresh for another
// user.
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

// The page comes back without a parent; rebuild() puts it in the stack, which takes it over. The
// flag and holders are passed by reference and must outlive the page.
QWidget* MainShell::createPage(AppPage page, ActiveFlag* active)
{
    switch (page) {
    case AppPage::canliIzleme: {
        QPointer<MainShell> self(this);
        return new LiveScreenPage(m_db, m_session, *active, [self](const QString& machineId) {
            if (self)
                self->openGraph(machineId);
        });
    }
    case AppPage::grafikler:
        return new GraphsPage(m_db, m_session, *active, m_graphTarget);
    case AppPage::raporlar:
        return new ReportsPage(m_db, m_session, *active);
    case AppPage::isGuncelle:
        return new PartAssignPage(m_db, m_session, m_shellTarget, *active);
    case AppPage::isEmirleri:
        return new WorkOrdersPage(m_db, m_session, *active);
    case AppPage::fire:
        return new ScrapPage(m_db, m_session, *active);
    case AppPage::personel:
        return new PersonelPage(m_db, m_session, m_shellTarget, *active);
    case AppPage::bakim:
        return new MaintenancePage(m_db);
    case AppPage::ayarlar:
        return new SettingsPage(m_db, m_session);
    }
    return nullptr;
}

// Can be called at any time, as it derives everything from the current state. If the user changes
// from A to B, each open page is deleted and built again with a new flag, in the same place in the
// stack.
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
            // Entries before this one already have their widgets, so the position exists: the
            // third page opened has i = 2 and goes to index 3.
            p.widget = createPage(p.page, p.active);
            // Stack order is the order of first opening; index 0 holds the empty state.
            m_stack->insertWidget(i + 1, p.widget);
        }
    }
    // Runs after all widgets exist. At most one flag is on, and none during a refresh or without a
    // current page.
    for (const OpenPage& p : m_open)
        p.active->set(m_current == p.page && !m_refreshing);

    if (QWidget* current = m_current ? pageWidget(*m_current) : nullptr)
        m_stack->setCurrentWidget(current);
    else
        m_stack->setCurrentWidget(m_empty);
    m_sidebar->setState(allowedItems(), m_current, m_db.connected());
    m_topBar->setTitle(title());
    m_topBar->setConnected(m_db.connected());
    update();
    // Sent last, so listeners find stack, flags, sidebar and title in agreement.
    Q_EMIT rebuilt();
}

void MainShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The shortcuts work only with the focus inside the shell, so it takes the focus on showing
    // instead of waiting for a click.
    setFocus(Qt::OtherFocusReason);
}

void MainShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::of(this).pageBackground);
}

} // namespace talvoro
