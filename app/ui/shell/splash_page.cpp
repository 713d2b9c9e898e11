/*
 * Runs the start sequence behind a picture: read and check the settings, connect, load the user,
 * then pass all three to the callback. run() is a coroutine, so the page keeps painting during the
 * waits. The outcome lives in a few members, such as the status, the error and the offered
 * servers, and refresh() derives the visible widgets from them. A failure ends in fail(), which
 * shows the error part; from there retry() or a server choice starts a new run. Just one run may
 * be active at a time, which m_running guards.
 */
#include "ui/shell/splash_page.h"

#include "core/friendly_error.h"
#include "core/install_config.h"
#include "core/log.h"
#include "data/database.h"
#include "data/session.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/platform.h"
#include "ui/theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

IniEntries offeredServers(const AppSettings& settings, const QString& failedHost)
{
    IniEntries offered;
    // For other accounts the list stays empty, and refresh() then keeps the server button hidden.
    if (!InstallConfig::current().isServiceUser(settings.userid()))
        return offered;
    for (const auto& entry : settings.servers())
        if (entry.second != failedHost)
            offered.append(entry);
    return offered;
}

QString SplashPage::unreadableSettingsText()
{
    return u"SETTINGS.INI dosyası okunamadı. Dosyanın okunabilir ve UTF-8 kodlu olduğundan emin olun."_s;
}

SplashPage::SplashPage(QString version, SplashReady onReady, QWidget* parent)
    : QWidget(parent), m_version(std::move(version)), m_onReady(std::move(onReady)),
      m_picture(u":/assets/images/splash2.jpg"_s)
{
    setObjectName(u"SplashPage"_s);

    // The effect sits on this child, not on the page, so the contents fade in while the picture
    // painted by the page is there from the start.
    m_content = new QWidget(this);
    m_fade = new QGraphicsOpacityEffect(m_content);
    m_fade->setOpacity(0.0);
    m_content->setGraphicsEffect(m_fade);
    auto* outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(28, 24, 28, 22);
    outer->setSpacing(10);
    outer->addStretch();

    m_product = new QLabel(u"Talvoro"_s, m_content);
    m_product->setObjectName(u"splashProduct"_s);
    outer->addWidget(m_product);

    m_progressPart = new QWidget(m_content);
    auto* progressLayout = new QVBoxLayout(m_progressPart);
    progressLayout->setContentsMargins(0, 4, 0, 0);
    progressLayout->setSpacing(8);
    m_progress = new QProgressBar(m_progressPart);
    // An empty range makes the bar show activity without a percentage, as the length of the steps
    // is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    progressLayout->addWidget(m_progress);
    m_statusLabel = new QLabel(m_progressPart);
    m_statusLabel->setObjectName(u"splashStatus"_s);
    progressLayout->addWidget(m_statusLabel);
    outer->addWidget(m_progressPart);

    m_errorPart = new QWidget(m_content);
    auto* errorRow = new QHBoxLayout(m_errorPart);
    errorRow->setContentsMargins(0, 4, 0, 0);
    errorRow->setSpacing(10);
    m_errorIcon = new QLabel(m_errorPart);
    m_errorIcon->setFixedSize(22, 22);
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorLabel = new QLabel(m_errorPart);
    m_errorLabel->setObjectName(u"splashError"_s);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorRow->addWidget(m_errorLabel, 1);
    m_serverButton = new QPushButton(u"Sunucu seç"_s, m_errorPart);
    m_serverButton->setObjectName(u"serverButton"_s);
    m_serverButton->setFlat(true);
    m_retryButton = new QPushButton(u"Tekrar dene"_s, m_errorPart);
    m_retryButton->setObjectName(u"retryButton"_s);
    m_retryButton->setFlat(true);
    m_closeButton = new QPushButton(u"Kapat"_s, m_errorPart);
    m_closeButton->setObjectName(u"closeButton"_s);
    for (QPushButton* b : {m_serverButton, m_retryButton, m_closeButton}) {
        b->setCursor(Qt::PointingHandCursor);
        errorRow->addWidget(b, 0, Qt::AlignVCenter);
    }
    outer->addWidget(m_errorPart);

    connect(m_retryButton, &QPushButton::clicked, this, &SplashPage::retry);
    connect(m_closeButton, &QPushButton::clicked, this, [] { Platform::process().exit(1); });
    connect(m_serverButton, &QPushButton::clicked, this,
            [this] { runUi(this, &m_failures, u"Sunucu seçilemedi"_s, serverMenu()); });
    // The style sheet and the error icon contain fixed colour values, so they must be built again
    // when the theme changes.
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] { refresh(); });
    refresh();
}

SplashPage::~SplashPage() = default;

void SplashPage::start()
{
    // Later calls do nothing, so the fade and the first run happen once; retry() goes through
    // startRun() instead.
    if (m_started)
        return;
    m_started = true;
    auto* fade = new QPropertyAnimation(m_fade, "opacity", this);
    fade->setDuration(m_timings.fadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    startRun();
}

void SplashPage::startRun()
{
    // An exception that run() does not handle itself is meant to reach the page's own sink, whose
    // showMessage() calls fail(), so it also shows as a splash error.
    runUi(this, &m_failures, u"Başlatılamadı"_s, run());
}

void SplashPage::setStatus(const QString& status)
{
    m_status = status;
    refresh();
}

void SplashPage::fail(const QString& text)
{
    m_error = text;
    m_status.clear();
    // Without this, retry() would return at once and the button would have no effect.
    m_running = false;
    refresh();
}

void SplashPage::retry()
{
    // A second run beside an active one would share its status and error, so the call is ignored.
    if (m_running)
        return;
    // Clearing the error brings the progress part back. A chosen server is kept, so later attempts
    // go to it as well.
    m_error.reset();
    m_offered.clear();
    refresh();
    startRun();
}

void SplashPage::chooseServer(const QString& address)
{
    m_chosenServer = address;
    retry();
}

UiTask SplashPage::serverMenu()
{
    QList<AppMenuEntryView> entries;
    // The menu's index refers to this copy. retry() clears m_offered, and the address passed to
    // chooseServer() is a reference that must outlive that.
    const IniEntries servers = m_offered;
    for (const auto& server : servers) {
        AppMenuOptions options;
        options.icon = u"dns"_s;
        options.trailing = server.second;
        entries.append(AppMenuEntryView{server.first, options});
    }
    auto* popup = new AppMenuPopup(m_serverButton, entries, appMenuConstraints());
    popup->openBelow(m_serverButton);
    const int index = co_await runAppMenu(popup);
    // An index outside the list means no choice, and the error stays as it is.
    if (index >= 0 && index < servers.size())
        chooseServer(servers.at(index).second);
}

UiTask SplashPage::run()
{
    m_running = true;
    // The session is built on the database, so it is declared second: locals go in reverse order
    // and the session is destroyed first on every exit.
    std::unique_ptr<AppDatabase> db;
    std::unique_ptr<UserSession> session;
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_timings.beforeSettingsMs));
    setStatus(u"Ayar dosyası yükleniyor..."_s);

    std::optional<AppSettings> loaded;
    bool unreadable = false;
    try {
        loaded = AppSettings::load();
    } catch (const std::exception&) {
        qCDebug(lcTalvoro).noquote() << u"settings read failed: "_s + failureText(std::current_exception());
        unreadable = true;
    }
    if (unreadable) {
        fail(unreadableSettingsText());
        co_return;
    }
    const AppSettings settings = *loaded;
    // The first check that fails decides the message, so they go from the file itself to its
    // contents: a missing file is not reported as a missing server address.
    if (!settings.path()) {
        fail(u"SETTINGS.INI dosyası bulunamadı."_s);
        co_return;
    }
    if (settings.serverip().isEmpty()) {
        fail(u"SETTINGS.INI içinde ServerIP tanımlı değil."_s);
        co_return;
    }
    if (const std::optional<QString> problem = connectionTargetProblem(settings.serverip(), settings.dbport())) {
        fail(*problem);
        co_return;
    }
    if (!settings.userValid()) {
        fail(u"SETTINGS.INI içindeki kullanıcı bilgileri geçersiz."_s);
        co_return;
    }

    co_await QCoro::sleepFor(std::chrono::milliseconds(m_timings.beforeConnectMs));
    setStatus(u"Veritabanına bağlanılıyor..."_s);

    db = std::make_unique<AppDatabase>(settings);
    // A chosen server applies to this connection only; the settings keep their address.
    if (m_chosenServer)
        db->setHost(*m_chosenServer);
    const bool opened = co_await db->tryOpen();
    if (!opened) {
        // The list must be set before fail(), whose refresh() decides on the server button. It
        // leaves out the host just tried, not the one in the settings: if the settings name A and
        // a chosen B fails, A is offered again when it is listed.
        m_offered = offeredServers(settings, db->host());
        fail(u"Veritabanına bağlanılamadı ("_s + hostForMessage(db->host()) + u")."_s);
        co_return;
    }

    session = std::make_unique<UserSession>(*db, m_version);
    // Both outcomes are kept and handled after the try block, because closing the database needs
    // co_await, which C++ does not allow inside a catch handler. A returned text is a refusal; no
    // text means the user was loaded.
    std::optional<QString> refusal;
    std::optional<QString> loadFailure;
    try {
        refusal = co_await session->load(settings.userid(), true);
    } catch (const std::exception&) {
        loadFailure = u"Kullanıcı bilgileri yüklenemedi: "_s + friendlyError(std::current_exception());
    }
    if (refusal || loadFailure) {
        // The session goes before the connection it was built on is closed.
        session.reset();
        co_await db->close();
        fail(refusal ? *refusal : *loadFailure);
        co_return;
    }

    co_await QCoro::sleepFor(std::chrono::milliseconds(m_timings.beforeReadyMs));
    // The callback takes over database and session and is the last step, so run() uses no member
    // after it. Without a callback both are destroyed here.
    m_running = false;
    if (m_onReady)
        m_onReady(settings, std::move(db), std::move(session));
}

// Shows either the progress part or the error part, depending on whether an error is set. Code
// that changes one of those members has to call this afterwards.
void SplashPage::refresh()
{
    const AppColors c = AppColors::of(this);
    const bool failed = m_error.has_value();
    m_progressPart->setVisible(!failed);
    m_errorPart->setVisible(failed);
    m_statusLabel->setText(m_status);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_serverButton->setVisible(failed && !m_offered.isEmpty());
    QPixmap icon(QSize(22, 22) * devicePixelRatioF());
    icon.setDevicePixelRatio(devicePixelRatioF());
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter p(&icon);
        p.setFont(iconFont(22));
        p.setPen(c.danger);
        p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, iconGlyph(u"error"_s));
    }
    m_errorIcon->setPixmap(icon);
    const QString primary = c.primary.name();
    setStyleSheet(
        u"#splashProduct { color: white; font-size: 34px; font-weight: 900; letter-spacing: 0.5px; }"
        u" #splashStatus { color: rgba(255,255,255,210); font-size: 13px; }"
        u" #splashError { color: white; font-size: 13px; }"
        u" QProgressBar { background: rgba(255,255,255,40); border: none; border-radius: 2px; }"
        u" QProgressBar::chunk { background: %1; border-radius: 2px; }"
        u" #serverButton { color: %1; background: transparent; border: none; font-weight: 500; padding: 6px 10px; }"
        u" #retryButton { color: white; background: transparent; border: none; padding: 6px 10px; }"
        u" #retryButton:hover, #serverButton:hover { background: rgba(255,255,255,30); border-radius: 8px; }"
        u" #closeButton { color: white; background: rgba(255,255,255,36); border: 1px solid rgba(255,255,255,70);"
        u" border-radius: 8px; padding: 6px 16px; }"
        u" #closeButton:hover { background: rgba(255,255,255,60); }"_s.arg(primary));
    update();
}

void SplashPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content widget is in no layout of the page, so its size has to follow by hand.
    m_content->setGeometry(rect());
}

void SplashPage::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // This colour stays visible under the shade when the picture could not be loaded.
    p.fillRect(rect(), c.sidebarBackground);
    if (!m_picture.isNull()) {
        // Cover: fill the page, keep the proportions, crop what is left over.
        const QSizeF scaled = QSizeF(m_picture.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // On a page of 800 x 600, a picture of 1600 x 900 scales to about 1067 x 600 and starts at
        // x = -133, so both sides lose the same amount.
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
    }
    // The shade grows from about 20 % opacity at the top to 93 % at the bottom, where the stretch
    // in the layout pushes the white text.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor::fromRgba(0x330F172A));
    shade.setColorAt(1, QColor::fromRgba(0xEE0F172A));
    p.fillRect(rect(), shade);
}

} // namespace talvoro
