#pragma once

#include "core/app_settings.h"
#include "ui/shell_types.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;

namespace talvoro {

class AppDatabase;
class UserSession;
class Sidebar;
class TopBar;
class Toast;

// The quick-search dialog as the shell opens it: the offered pages as (name, label) pairs; the chosen hit or none.
using QuickSearchLauncher = std::function<QCoro::Task<std::optional<QuickResult>>(
    QWidget* parent, AppDatabase& db, QList<QPair<QString, QString>> pages, UserSession& session)>;

// The main window for the whole run after the splash: one page at a time, opened pages kept alive, rights and
// shortcuts.
class MainShell : public QWidget {
    Q_OBJECT
public:
    MainShell(AppSettings settings, AppDatabase& db, UserSession& session, QString aboutText,
              QWidget* parent = nullptr);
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
    void showMessage(const QString& text);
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
    void rebuild();
    QWidget* createPage(AppPage page, ActiveFlag* active);
    void applyRoute(const QuickRoute& route, const QString& value);
    QCoro::Task<void> runQuickSearch();
    QCoro::Task<void> registerTags();
    void finishRefresh();

    AppSettings m_settings;
    AppDatabase& m_db;
    UserSession& m_session;
    QString m_aboutText;

    QList<OpenPage> m_open;
    std::optional<AppPage> m_current;
    GraphTargetHolder m_graphTarget;
    ShellTargetHolder m_shellTarget;
    qint64 m_targetSeq = 0;
    bool m_refreshing = false;
    quint64 m_generation = 0;
    bool m_quickSearchOpen = false;
    QString m_lastMessage;
    QuickSearchLauncher m_quickSearch;

    Sidebar* m_sidebar = nullptr;
    TopBar* m_topBar = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    Toast* m_toast = nullptr;
};

} // namespace talvoro
