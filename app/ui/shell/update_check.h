#pragma once

#include "ui/ui_task.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QTimer;
class QWidget;

namespace talvoro {

class AppDatabase;
class UpdateRepository;
class UserSession;
struct AppRelease;
struct ShellTimings;

// The update dialog as the shell opens it; completes when the dialog closes.
using UpdateDialogLauncher =
    std::function<QCoro::Task<void>(QWidget* parent, QString appVersion, bool mandatory,
                                    std::optional<AppRelease> release, UpdateRepository& repository)>;

// The shell's update check: silent at start and every hour, offered from the sidebar button; opens the update
// dialog (one at a time) and shows a short info text under the button.
class UpdateCheck : public QObject {
    Q_OBJECT
public:
    // view: the shell, parent of the dialog; checks act only while it is visible.
    UpdateCheck(AppDatabase& db, UserSession& session, QWidget* view, const ShellTimings& timings,
                QObject* parent = nullptr);
    ~UpdateCheck() override;

    // The start's check (offering the dialog when autoUpdate is on), then the hourly silent one.
    void start(bool autoUpdate);
    QCoro::Task<void> check(bool silent, bool offer = true);
    void showInfo(const QString& text);

    std::optional<QString> info() const { return m_info; }
    bool busy() const { return m_busy; }
    void setDialogLauncher(UpdateDialogLauncher launcher) { m_dialog = std::move(launcher); }

Q_SIGNALS:
    void infoChanged(const std::optional<QString>& text);
    // A check has run to its end (tests wait for it).
    void checkDone();

private:
    UiTask checkBody(bool silent, bool offer);

    AppDatabase& m_db;
    UserSession& m_session;
    QWidget* m_view;
    const ShellTimings& m_timings;
    UpdateDialogLauncher m_dialog;
    QTimer* m_timer = nullptr;
    QTimer* m_infoTimer = nullptr;
    bool m_busy = false;
    std::optional<QString> m_info;
};

} // namespace talvoro
