#include "ui/shell/talvoro_app.h"

#include "core/startup_values.h"
#include "data/database.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "ui/shell/main_shell.h"
#include "ui/platform.h"
#include "ui/shell/splash_page.h"

#include "ui/widgets/confirm_dialog.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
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

namespace {

// A picture of the window before a change of set, drawn over the new look with a falling opacity.
class ThemeFade : public QWidget {
public:
    ThemeFade(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture))
    {
        setObjectName(u"themeFade"_s);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

} // namespace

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
    // Frames only repaint the picture of the old look; restyling every widget per frame was slow and let pages
    // rebuild in the middle of Qt's own walk.
    connect(&m_themeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* fade = static_cast<ThemeFade*>(m_fade.data()))
            fade->setOpacity(1.0 - value.toDouble());
    });
    connect(&m_themeAnimation, &QVariantAnimation::finished, this, [this] { delete m_fade.data(); });
    connect(&AppThemes::instance(), &AppThemes::selectedChanged, this,
            [this](const AppColors& colors) { animateTo(colors); });
    m_closeWait.setSingleShot(true);
    connect(&m_closeWait, &QTimer::timeout, this, [this] { (void)runUi(this, nullptr, {}, askCloseUnsaved()); });
}

TalvoroApp::~TalvoroApp()
{
    // The shell and the session refer to the database: they go first.
    delete m_shell.data();
    delete m_splash.data();
    m_session.reset();
    m_db.reset();
}

void TalvoroApp::closeEvent(QCloseEvent* event)
{
    // A change the user already asked for is finished before the program ends (the process exit would cut it
    // off): the close waits a few seconds for it, then asks. Hours whose summaries wait and that no file keeps
    // would be lost by the close as well: it asks for them at once, as waiting does not store them.
    if (m_closeNow || nothingToLose()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    if (closeWaiting())
        return;
    if (m_db->pendingWrites() == 0) {
        (void)runUi(this, nullptr, {}, askCloseUnsaved());
        return;
    }
    if (m_shell)
        m_shell->showMessage(u"Kayıt tamamlanıyor; ardından program kapanacak."_s);
    startCloseWait();
}

void TalvoroApp::startCloseWait()
{
    m_finishedAtWait = m_db ? m_db->finishedStatements() : 0;
    m_closeWait.start(m_closeWaitMs);
}

void TalvoroApp::setCloseWaitMs(int ms)
{
    m_closeWaitMs = ms;
    if (m_closeWait.isActive())
        m_closeWait.start(ms);
}

bool TalvoroApp::closeWaiting() const
{
    return m_closeWait.isActive() || !m_unsavedQuestion.isNull();
}

bool TalvoroApp::nothingToLose() const
{
    return !m_db || (m_db->pendingWrites() == 0 && PendingSummaries::of(*m_db).allKept());
}

void TalvoroApp::onWritesSettled()
{
    // Told from the event loop: a change that started meanwhile is waited for as well.
    if (!nothingToLose())
        return;
    if (m_unsavedQuestion) {
        m_unsavedQuestion->accept(); // nothing is left to lose
        return;
    }
    if (m_closeWait.isActive()) {
        m_closeWait.stop();
        closeNow();
    }
}

UiTask TalvoroApp::askCloseUnsaved()
{
    if (nothingToLose()) {
        closeNow();
        co_return;
    }
    // A change of many statements may still be moving on: the server is then answering, only not done yet.
    const bool movingOn = m_db->finishedStatements() != m_finishedAtWait;
    QString title = u"Kayıt tamamlanamadı"_s;
    QString text = movingOn ? u"Son değişiklik henüz tamamlanmadı: işlem sürüyor. Program şimdi kapanırsa "
                              u"değişiklik yarım kalabilir."_s
                            : u"Son değişiklik henüz kaydedilmedi: sunucu yanıt vermiyor. Program şimdi "
                              u"kapanırsa değişiklik kaydedilmeyebilir."_s;
    if (m_db->pendingWrites() == 0) {
        title = u"Saatlik özetler bekliyor"_s;
        text = u"%1 saatlik özet henüz yeniden hesaplanmadı ve bu saatler bilgisayarda saklanamadı. Program şimdi "
               u"kapanırsa unutulurlar; özetleri sonra \"Bakım\" sayfasından yeniden hesaplatın."_s.arg(
                   PendingSummaries::of(*m_db).unkeptCount());
    }
    DialogHandle<ConfirmDialog> dialog(new ConfirmDialog(title, text, u"Kaydetmeden kapat"_s, true, this, u"Bekle"_s));
    m_unsavedQuestion = dialog.get();
    const int result = co_await openAndWait(dialog.get());
    m_unsavedQuestion.clear();
    if (result == QDialog::Accepted || nothingToLose())
        closeNow();
    else
        startCloseWait();
}

void TalvoroApp::closeNow()
{
    m_closeNow = true;
    close();
    m_closeNow = false; // a hold (a report preview) may have refused it
}

void TalvoroApp::animateTo(const AppColors& colors)
{
    const bool same = AppColors::of(this) == colors;
    m_themeAnimation.stop();
    delete m_fade.data();
    if (!same && isVisible()) {
        m_fade = new ThemeFade(grab(), this);
        m_fade->show();
        m_fade->raise();
    }
    applyAppTheme(buildAppTheme(colors));
    if (m_fade)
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
    // Queued: the last change may end inside a statement's completion or a coroutine's unwinding.
    connect(m_db.get(), &AppDatabase::writesSettled, this, &TalvoroApp::onWritesSettled, Qt::QueuedConnection);
    connect(&PendingSummaries::of(*m_db), &PendingSummaries::changed, this, &TalvoroApp::onWritesSettled,
            Qt::QueuedConnection);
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
    // Shown now, not from the event loop as the layout would: the shell acts on answers (the start's update check,
    // which may have them before that show came round) only while it is visible.
    m_shell->show();
    m_shell->setFocus(Qt::OtherFocusReason);
}

} // namespace talvoro
