#include "ui/shell/talvoro_app.h"

#include "core/startup_values.h"
#include "data/database.h"
#include "data/session.h"
#include "ui/shell/main_shell.h"
#include "ui/platform.h"
#include "ui/shell/splash_page.h"

#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

void setUpSplashWindow()
{
    WindowControl& window = Platform::window();
    window.waitUntilReadyToShow();
    window.setTitleBarHidden(true);
    if (window.isFullScreen())
        window.setFullScreen(false);
    if (window.isMaximized())
        window.unmaximize();
    if (window.isMinimized())
        window.restore();
    window.setSize(QSizeF(563, 307));
    ScreenInfo& screens = Platform::screens();
    window.setPosition(centredWindowPosition(window.bounds().size(), screens.primaryDisplay(), screens.displays(),
                                             screens.cursorPosition()));
    window.setTitle(u"Talvoro"_s);
}

void activateWindow()
{
    WindowControl& window = Platform::window();
    if (window.isMinimized())
        window.restore();
    window.show();
    window.focus();
}

void applySelectedTheme()
{
    applyAppTheme(buildAppTheme(AppThemes::instance().selected()));
}

TalvoroApp::TalvoroApp(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"TalvoroApp"_s);
    setWindowTitle(u"Talvoro"_s);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_themeAnimation.setDuration(200);
    m_themeAnimation.setStartValue(0.0);
    m_themeAnimation.setEndValue(1.0);
    connect(&m_themeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        applyAppTheme(buildAppTheme(AppColors::blend(m_from, m_to, value.toDouble())));
        update();
    });
    connect(&m_themeAnimation, &QVariantAnimation::finished, this, [this] {
        applyAppTheme(buildAppTheme(m_to));
        update();
    });
    connect(&AppThemes::instance(), &AppThemes::selectedChanged, this,
            [this](const AppColors& colors) { animateTo(colors); });
}

TalvoroApp::~TalvoroApp()
{
    // The shell and the session refer to the database: they go first.
    delete m_shell.data();
    delete m_splash.data();
    m_session.reset();
    m_db.reset();
}

void TalvoroApp::animateTo(const AppColors& colors)
{
    m_from = AppColors::of(this);
    m_to = colors;
    m_themeAnimation.stop();
    m_themeAnimation.start();
}

void TalvoroApp::showSplash(const QString& versionText)
{
    m_version = versionText;
    QPointer<TalvoroApp> self(this);
    m_splash = new SplashPage(
        versionText,
        [self](AppSettings settings, std::unique_ptr<AppDatabase> db, std::unique_ptr<UserSession> session) {
            if (self)
                self->onReady(std::move(settings), std::move(db), std::move(session));
        });
    m_layout->addWidget(m_splash);
    QPointer<SplashPage> splash = m_splash;
    // The sequence starts after the first frame.
    QTimer::singleShot(0, this, [splash] {
        if (splash && !splash->isHidden())
            splash->start();
    });
}

void TalvoroApp::onReady(AppSettings settings, std::unique_ptr<AppDatabase> db, std::unique_ptr<UserSession> session)
{
    if (m_shell)
        return;
    m_db = std::move(db);
    m_session = std::move(session);
    WindowControl& window = Platform::window();
    window.setTitleBarHidden(false);
    window.setResizable(true);
    window.setMinimumSize(QSizeF(1024, 700));
    window.setTitle(mainWindowTitle(m_version));
    window.maximize();
    m_shell = new MainShell(std::move(settings), *m_db, *m_session, kAboutText, this);
    if (m_splash) {
        m_splash->hide();
        m_splash->deleteLater();
    }
    m_layout->addWidget(m_shell);
    m_shell->setFocus(Qt::OtherFocusReason);
}

} // namespace talvoro
