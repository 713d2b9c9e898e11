#pragma once

#include "core/app_settings.h"
#include "ui/ui_task.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QGraphicsOpacityEffect;

namespace talvoro {

class AppDatabase;
class UserSession;

// The servers the splash offers after a failed connection: only for the privileged account, the [servers]
// entries whose address differs from the host that failed, in file order.
IniEntries offeredServers(const AppSettings& settings, const QString& failedHost);

// Settings, connection and session of a successful start; the receiver owns them from then on.
using SplashReady = std::function<void(AppSettings, std::unique_ptr<AppDatabase>, std::unique_ptr<UserSession>)>;

// The first view: reads the settings, connects, loads the user, then hands the three over.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    // Pauses of the sequence (tests shorten them).
    struct Timings {
        int beforeSettingsMs = 300;
        int beforeConnectMs = 500;
        int beforeReadyMs = 200;
        int fadeMs = 250;
    };

    SplashPage(QString version, SplashReady onReady, QWidget* parent = nullptr);
    ~SplashPage() override;

    void setTimings(Timings timings) { m_timings = timings; }
    // Starts the sequence (the root view calls it after the first frame).
    void start();

    const QString& status() const { return m_status; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& chosenServer() const { return m_chosenServer; }
    const IniEntries& offered() const { return m_offered; }
    bool running() const { return m_running; }

    // "Tekrar dene" and a choice of the server menu.
    void retry();
    void chooseServer(const QString& address);

    static QString unreadableSettingsText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A failure of the sequence or the menu ends on the splash itself, as its error.
    class FailureSink : public MessageSink {
    public:
        explicit FailureSink(SplashPage& page) : m_page(page) {}
        void showMessage(const QString& text) override { m_page.fail(text); }

    private:
        SplashPage& m_page;
    };

    void startRun();
    UiTask run();
    UiTask serverMenu();
    void setStatus(const QString& status);
    void fail(const QString& text);
    void refresh();

    QString m_version;
    SplashReady m_onReady;
    Timings m_timings;
    QString m_status;
    std::optional<QString> m_error;
    std::optional<QString> m_chosenServer;
    IniEntries m_offered;
    bool m_running = false;
    bool m_started = false;
    QPixmap m_picture;

    QWidget* m_content = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QLabel* m_product = nullptr;
    QWidget* m_progressPart = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_errorPart = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_serverButton = nullptr;
    QPushButton* m_retryButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    FailureSink m_failures{*this};
};

} // namespace talvoro
