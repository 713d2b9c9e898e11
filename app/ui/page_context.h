#pragma once

#include "ui/page_types.h"
#include "ui/platform.h"
#include "ui/ui_task.h"

#include <QObject>
#include <QString>

#include <concepts>
#include <functional>
#include <utility>

namespace talvoro {

class AppDatabase;
class UserSession;
class WriteHold;

// What the shell lends to all pages for its run. Tests build one over their own objects.
struct ShellServices {
    AppDatabase* db = nullptr;
    UserSession* session = nullptr;
    MessageSink* messages = nullptr;
    GraphTargetHolder* graphTarget = nullptr;
    ShellTargetHolder* shellTarget = nullptr;
    // Opens the graphs page on a machine (the live page's double tap); may be empty.
    std::function<void(const QString& machineId)> openGraph;
};

// Everything a page or dialog works with: repositories (never the raw database), the session, the shell's targets,
// the page's active flag, the message sink, the platform services, and the one way to start a UI coroutine.
// Cheap to copy; a dialog gets its page's context.
class PageContext {
public:
    PageContext(const ShellServices* services, ActiveFlag* active);

    // Any repository of app/data: built over the connection on demand (they hold nothing but it).
    template <typename Repository>
    requires std::constructible_from<Repository, AppDatabase&> Repository repository()
    const { return Repository(database()); }

    // Holds the close of the window for a change the page makes of several writes (see WriteHold); taken when
    // the change starts, kept to its end.
    WriteHold holdWrites() const;

    UserSession& session() const { return *m_services->session; }
    bool connected() const;
    // Calls back on the receiver whenever the connection opens or drops.
    QMetaObject::Connection onConnectionChanged(QObject* receiver, std::function<void(bool connected)> callback) const;

    ActiveFlag& active() const { return *m_active; }
    GraphTargetHolder& graphTarget() const { return *m_services->graphTarget; }
    ShellTargetHolder& shellTarget() const { return *m_services->shellTarget; }
    void openGraph(const QString& machineId) const;

    MessageSink& messages() const { return *m_services->messages; }
    void showMessage(const QString& text) const { m_services->messages->showMessage(text); }

    FileDialogs& files() const { return Platform::files(); }
    Printing& printing() const { return Platform::printing(); }
    UrlLauncher& urls() const { return Platform::urls(); }
    ScreenInfo& screens() const { return Platform::screens(); }
    WindowControl& window() const { return Platform::window(); }

    // Starts a UI coroutine owned by owner (see runUi); failures reach the message sink with the prefix.
    QCoro::Task<void> run(QObject* owner, QString prefix, UiTask task, LoadSequence* sequence = nullptr) const
    {
        return runUi(owner, m_services->messages, std::move(prefix), std::move(task), sequence);
    }

private:
    AppDatabase& database() const { return *m_services->db; }

    const ShellServices* m_services;
    ActiveFlag* m_active;
};

} // namespace talvoro
