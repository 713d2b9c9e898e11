#include "ui/shell/talvoro_app.h"

#include "core/startup_values.h"
#include "data/database.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "ui/shell/main_shell.h"
#include "ui/platform.h"
#include "ui/shell/splash_page.h"

#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/styled_controls.h"

#include <QCloseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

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
    // would be lost by the close as well: it asks for them at once, and waits for their recompute when told to.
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
    if (!nothingToLose()) {
        // The change the question was about has ended and left hours that only this run keeps: they are asked about.
        if (m_unsavedQuestion && m_hoursQuestion == HoursQuestion::none && m_db->pendingWrites() == 0) {
            m_askAgain = true;
            m_unsavedQuestion->reject();
        }
        onHoursProgress();
        return;
    }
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
    const bool change = m_db->pendingWrites() > 0;
    ConfirmDialog* asked = nullptr;
    if (change) {
        // A change of many statements may still be moving on: the server is then answering, only not done yet.
        const bool movingOn = m_db->finishedStatements() != m_finishedAtWait;
        const QString text = movingOn ? u"Son değişiklik henüz tamamlanmadı: işlem sürüyor. Program şimdi kapanırsa "
                                        u"değişiklik yarım kalabilir."_s
                                      : u"Son değişiklik henüz kaydedilmedi: sunucu yanıt vermiyor. Program şimdi "
                                        u"kapanırsa değişiklik kaydedilmeyebilir."_s;
        asked = new ConfirmDialog(u"Kayıt tamamlanamadı"_s, text, u"Kaydetmeden kapat"_s, true, this, u"Bekle"_s);
    } else {
        asked = newHoursQuestion();
    }
    DialogHandle<ConfirmDialog> dialog(asked);
    m_unsavedQuestion = dialog.get();
    const int result = co_await openAndWait(dialog.get());
    m_unsavedQuestion.clear();
    m_hoursQuestion = HoursQuestion::none;
    if (result == QDialog::Accepted || nothingToLose())
        closeNow();
    else if (std::exchange(m_askAgain, false))
        (void)runUi(this, nullptr, {}, askCloseUnsaved());
    else if (change)
        startCloseWait();
    // Else the user turned the question about the hours down: the window stays, and the close is not asked again.
}

ConfirmDialog* TalvoroApp::newHoursQuestion()
{
    auto* dialog = new ConfirmDialog(u"Saatlik özetler bekliyor"_s, QString(), u"Özetleri beklemeden kapat"_s, true,
                                     this, u"Bekle"_s);
    // "Bekle" waits with the question open, which then says what it waits for.
    disconnect(dialog->cancelButton(), &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog->cancelButton(), &QPushButton::clicked, this, &TalvoroApp::onHoursAnswer);
    // Enter keeps the hours: the answer that drops them is never the default.
    dialog->confirmButton()->setDefault(false);
    dialog->confirmButton()->setAutoDefault(false);
    dialog->cancelButton()->setDefault(true);
    dialog->cancelButton()->setFocus(Qt::OtherFocusReason);
    m_unsavedQuestion = dialog;
    showHoursQuestion(PendingSummaries::of(*m_db).unkeptHere() == 0 ? HoursQuestion::elsewhere : HoursQuestion::asking);
    return dialog;
}

void TalvoroApp::showHoursQuestion(HoursQuestion state)
{
    m_hoursQuestion = state;
    ConfirmDialog* dialog = m_unsavedQuestion;
    if (!dialog)
        return;
    const int unkept = PendingSummaries::of(*m_db).unkeptCount();
    const QString forgotten = u"Program şimdi kapanırsa bu saatler unutulur; özetleri sonra “Bakım” sayfasından "
                              u"yeniden hesaplatın."_s;
    QString text;
    switch (state) {
    case HoursQuestion::none:
        return;
    case HoursQuestion::asking:
        text = u"%1 saatlik özet henüz yeniden hesaplanmadı ve bu saatler bilgisayarda saklanamadı; değişiklikler "
               u"kaydedildi. "_s.arg(unkept)
            + forgotten + u" “Bekle” özetleri şimdi hesaplatır ve program ardından kapanır."_s;
        break;
    case HoursQuestion::waiting: {
        // Only the hours a close would lose are waited for; those in the file go on at the next start.
        const int kept = PendingSummaries::of(*m_db).keptHere();
        text = u"%1 saatlik özet yeniden hesaplanıyor; ardından program kapanacak."_s.arg(
            PendingSummaries::of(*m_db).unkeptHere());
        if (kept > 0)
            text += u" Bilgisayarda saklanan %1 saatlik özet programın bir sonraki açılışında hesaplanır."_s.arg(kept);
        break;
    }
    case HoursQuestion::failed:
        text = (m_db->connected() ? u"Saatlik özetler yeniden hesaplanamadı: sunucu hata verdi ya da bu saatler başka "
                                    u"bir yerde hesaplanıyor. "_s
                                  : u"Saatlik özetler yeniden hesaplanamadı: sunucuya bağlanılamadı. "_s)
            + u"%1 saat bilgisayarda saklanamadı. "_s.arg(unkept) + forgotten + u" “Bekle” yeniden dener."_s;
        break;
    case HoursQuestion::elsewhere:
        // This connection cannot recompute them; the connection's return to their server does.
        text = u"%1 saatlik özet başka bir sunucuda bekliyor ve bilgisayarda saklanamadı; bu bağlantıdan yeniden "
               u"hesaplanamaz. O sunucuya yeniden bağlanınca kendiliğinden hesaplanır. Program şimdi kapanırsa bu "
               u"saatler unutulur; özetleri sonra o sunucuda “Bakım” sayfasından yeniden hesaplatın."_s.arg(unkept);
        break;
    }
    dialog->textLabel()->setText(text);
    const bool waits = state == HoursQuestion::waiting || state == HoursQuestion::elsewhere;
    dialog->cancelButton()->setText(waits ? u"Vazgeç"_s : u"Bekle"_s);
    // Each state is a new question: as high as its text, lower too, with no band under a shorter one.
    fitToLayout(dialog);
}

void TalvoroApp::onHoursAnswer()
{
    if (m_hoursQuestion == HoursQuestion::waiting || m_hoursQuestion == HoursQuestion::elsewhere) {
        if (m_unsavedQuestion)
            m_unsavedQuestion->reject(); // the close is called off; a recompute under way goes on
        return;
    }
    showHoursQuestion(HoursQuestion::waiting);
    (void)runUi(this, nullptr, {}, recomputeUnkept());
}

UiTask TalvoroApp::recomputeUnkept()
{
    PendingSummaries& pending = PendingSummaries::of(*m_db);
    try {
        co_await pending.recomputeUnkept();
    } catch (const std::exception&) {
        // The question says it below.
    }
    // Done: the list's change closes the window once nothing is left to lose.
    if (!m_unsavedQuestion || m_hoursQuestion != HoursQuestion::waiting || nothingToLose())
        co_return;
    // Some of this server's failed, or only another server's are left.
    showHoursQuestion(pending.unkeptHere() == 0 ? HoursQuestion::elsewhere : HoursQuestion::failed);
}

void TalvoroApp::onHoursProgress()
{
    if (!m_unsavedQuestion || !m_db || nothingToLose())
        return;
    // A background run may have done some of the hours the question counts.
    // The wait's own end (recomputeUnkept) says how it went.
    if (m_hoursQuestion == HoursQuestion::asking || m_hoursQuestion == HoursQuestion::failed)
        showHoursQuestion(m_hoursQuestion);
}

void TalvoroApp::onBlockedCloseRequest()
{
    // A dialog stands over the window. A change under way, or hours a close would lose, are waited for or asked
    // about as when nothing stood over it; else the dialog is dealt with first, as with any close under a dialog.
    if (!nothingToLose())
        close();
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
    connect(&PendingSummaries::of(*m_db), &PendingSummaries::waitingRecomputed, this, &TalvoroApp::onWritesSettled,
            Qt::QueuedConnection);
    WindowControl& window = Platform::window();
    window.takeBlockedCloseRequests(this, [this] { onBlockedCloseRequest(); });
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
