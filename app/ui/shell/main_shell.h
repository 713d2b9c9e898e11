#pragma once

#include "core/app_settings.h"
#include "ui/page_context.h"
#include "ui/shell/shell_types.h"
#include "ui/shell/update_check.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTimer;

namespace talvoro {

class AppDatabase;
class UserSession;
class ConnectionWatch;
class Sidebar;
class TopBar;
class Toast;

// The quick-search dialog as the shell opens it: the offered pages as (name, label) pairs; the chosen hit or none.
using QuickSearchLauncher = std::function<QCoro::Task<std::optional<QuickResult>>(
    QWidget* parent, PageContext context, QList<QPair<QString, QString>> pages)>;

// The shell's intervals in milliseconds; tests shorten them.
struct ShellTimings {
    int pingMs = 60000;
    int activityMs = 300000;
    int updateMs = 3600000;
    int reconnectMs = 60000;
    int firstRetryMs = 100;
    int clockMs = 1000;
    int updateInfoMs = 4000;
};

// The main window for the whole run after the splash: one page at a time, opened pages kept alive, rights and
// shortcuts.
class MainShell : public QWidget, public MessageSink {
    Q_OBJECT
public:
    MainShell(AppSettings settings, AppDatabase& db, UserSession& session, QString aboutText, QWidget* parent = nullptr,
              ShellTimings timings = {});
    ~MainShell() override;

    const AppSettings& settings() const { return m_settings; }
    const QString& aboutText() const { return m_aboutText; }

    QList<NavItem> allowedItems() const;
    bool canOpen(const NavItem& item) const;
    // Appends the page when new, makes it current; callers check rights and the connection first.
    void open(AppPage page);
    void openNth(int n);
    void refreshCurrent();
    void quickSearch();
    // The floating notice; every page's messages come here. Shown on top of a dialog open over the window as well.
    void showMessage(const QString& text) override;
    // The dialog that holds the window (a modal one opened over it), if any.
    QWidget* dialogOnTop() const;
    // What a page (or a dialog the shell opens) gets from the shell.
    PageContext pageContext(ActiveFlag* active);
    // The live page's request to show a machine's graphs.
    void openGraph(const QString& machineId);

    std::optional<AppPage> currentPage() const { return m_current; }
    QList<AppPage> openPages() const;
    QWidget* pageWidget(AppPage page) const;
    ActiveFlag* activeFlag(AppPage page) const;
    bool refreshing() const { return m_refreshing; }
    GraphTargetHolder& graphTarget() { return m_graphTarget; }
    ShellTargetHolder& shellTarget() { return m_shellTarget; }
    qint64 targetSequence() const { return m_targetSeq; }
    QString title() const;
    QString lastMessage() const { return m_lastMessage; }

    void setQuickSearchLauncher(QuickSearchLauncher launcher) { m_quickSearch = std::move(launcher); }

    // The connection watch (ping, activity log, reconnection, server and user change) and the update check.
    ConnectionWatch& connection() const { return *m_connection; }
    UpdateCheck& updates() const { return *m_updates; }

    quint64 generation() const { return m_generation; }
    const ShellTimings& timings() const { return m_timings; }
    Sidebar* sidebar() const { return m_sidebar; }
    TopBar* topBar() const { return m_topBar; }

Q_SIGNALS:
    void rebuilt();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct OpenPage {
        AppPage page;
        quint64 generation;
        QString user;
        QPointer<QWidget> widget;
        ActiveFlag* active = nullptr;
    };

    void onSessionChanged();
    void onDbChanged();
    void closePagesWhere(const std::function<bool(AppPage)>& close);
    void onUserReloaded(std::optional<AppPage> reopen);
    void refreshChrome();
    void rebuild();
    QWidget* createPage(AppPage page, ActiveFlag* active);
    void applyRoute(const QuickRoute& route, const QString& value);
    UiTask runQuickSearch();
    UiTask tellSetAside(QString aside);
    void finishRefresh();

    AppSettings m_settings;
    AppDatabase& m_db;
    UserSession& m_session;
    QString m_aboutText;

    QList<OpenPage> m_open;
    std::optional<AppPage> m_current;
    GraphTargetHolder m_graphTarget;
    ShellTargetHolder m_shellTarget;
    ShellServices m_services;
    ActiveFlag* m_shellActive = nullptr; // the flag of dialogs the shell opens itself: always true
    qint64 m_targetSeq = 0;
    bool m_refreshing = false;
    quint64 m_generation = 0;
    bool m_quickSearchOpen = false;
    QString m_lastMessage;
    std::optional<QString> m_heldMessage; // told while hidden: shown with the shell
    bool m_shownOnce = false;
    QuickSearchLauncher m_quickSearch;

    ShellTimings m_timings;
    UpdateCheck* m_updates = nullptr;
    ConnectionWatch* m_connection = nullptr;

    Sidebar* m_sidebar = nullptr;
    TopBar* m_topBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    Toast* m_toast = nullptr;
};

} // namespace talvoro
