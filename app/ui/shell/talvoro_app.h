#pragma once

#include "core/app_settings.h"
#include "ui/shell/main_shell.h"
#include "ui/shell/splash_page.h"
#include "ui/theme.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace talvoro {

class AppDatabase;
class ConfirmDialog;
class UserSession;

// The root view: the splash page until the start is ready, then the main shell for the rest of the run.
// Follows the selected colour set and animates a change over 200 ms: the new set is put into effect once and the
// old look fades out over it.
class TalvoroApp : public QWidget {
    Q_OBJECT
public:
    explicit TalvoroApp(QWidget* parent = nullptr);
    ~TalvoroApp() override;

    // Shows the splash page with the version text; it starts after the first frame.
    void showSplash(const QString& versionText);
    // The splash page's ready handler: turns the window into the main window and puts the shell in place.
    void onReady(AppSettings settings, std::unique_ptr<AppDatabase> db, std::unique_ptr<UserSession> session);

    SplashPage* splash() const { return m_splash; }
    // The picture of the old look while a change of set fades out; none otherwise.
    QWidget* themeFade() const { return m_fade; }
    MainShell* shell() const { return m_shell; }
    const QString& versionText() const { return m_version; }

    // How long a close request waits for changes under way before it asks; tests shorten it (a wait under way
    // starts again with the new length).
    void setCloseWaitMs(int ms);
    // A close request is waiting for changes under way (or asking what to do with them, or with hours whose
    // summaries wait and that only this run keeps, or waiting for their recompute).
    bool closeWaiting() const;
    // Where the close's question about hours that only this run keeps stands.
    enum class HoursQuestion {
        none,      // not asked
        asking,    // "Bekle" starts their recompute
        waiting,   // they are recomputed; the window closes once they are done
        failed,    // the recompute did not get them done: asked again
        elsewhere, // none waits on this server: they are another server's, which this connection cannot recompute
    };
    HoursQuestion hoursQuestion() const { return m_unsavedQuestion.isNull() ? HoursQuestion::none : m_hoursQuestion; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void animateTo(const AppColors& colors);
    // No change is under way and every hour whose summaries wait is kept where the next start finds it.
    bool nothingToLose() const;
    void onWritesSettled();
    void startCloseWait();
    UiTask askCloseUnsaved();
    ConfirmDialog* newHoursQuestion();
    void showHoursQuestion(HoursQuestion state);
    void onHoursAnswer();
    // "Bekle": the hours a close would lose, recomputed with the question open.
    UiTask recomputeUnkept();
    void onHoursProgress();
    // The user asked to close the window while a dialog blocks it (Qt itself drops such a request).
    void onBlockedCloseRequest();
    void closeNow();

    QString m_version;
    QVBoxLayout* m_layout = nullptr;
    QPointer<SplashPage> m_splash;
    QPointer<MainShell> m_shell;
    std::unique_ptr<AppDatabase> m_db;
    std::unique_ptr<UserSession> m_session;
    QVariantAnimation m_themeAnimation;
    QPointer<QWidget> m_fade;
    QTimer m_closeWait;
    int m_closeWaitMs = 5000;
    quint64 m_finishedAtWait = 0; // statements finished when the wait began
    bool m_closeNow = false;
    QPointer<ConfirmDialog> m_unsavedQuestion;
    HoursQuestion m_hoursQuestion = HoursQuestion::none; // of the question open now, when it asks about hours
    bool m_askAgain = false; // the question open now no longer fits: it goes and the fitting one is asked
};

// The small borderless start window (563 x 307, not maximized, minimized or full screen), centred on the
// display under the cursor, titled "Talvoro".
void setUpSplashWindow();

// A second start brings the window forward: restored when minimized, shown, focused.
void activateWindow();

// Applies the selected set at once (start-up) and keeps the application theme following it.
void applySelectedTheme();

} // namespace talvoro
