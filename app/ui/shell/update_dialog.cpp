/*
 * Decides whether an update is due and drives the dialog that downloads and starts it. The dialog
 * builds its widgets once; refresh then derives title, status, bar, error and buttons from
 * m_release, m_mandatory, m_busy, m_fraction and m_error, so code that changes one of these has to
 * call it afterwards. install runs installBody, which downloads the package, starts the installer
 * and exits the process. On failure it shows the error and, when the release's parts are gone,
 * takes over what the server offers now.
 */
#include "ui/shell/update_dialog.h"

#include "core/errors.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "core/version.h"
#include "ui/app_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/platform.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// The most the release notes take of the dialog's height; longer notes scroll.
constexpr int kNotesHeight = 200;
} // namespace

// A missing minimum or release makes its flag false. Running 1.4.0 with latest 1.5.0 and minimum
// 1.3.0 is newer but not mandatory, so the dialog opens only when offer is true; with a minimum of
// 1.4.1 it opens either way.
UpdateDecision decideUpdate(const QString& running, const std::optional<AppRelease>& latest,
                            const std::optional<QString>& minVersion, bool offer)
{
    UpdateDecision d;
    d.mandatory = minVersion && compareVersions(running, *minVersion) < 0;
    d.newer = latest && compareVersions(latest->version, running) > 0;
    d.openDialog = d.mandatory || (offer && d.newer);
    return d;
}

const QStringList& installerSwitches()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QStringList switches{u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/NORESTART"_s,
                                      u"/CLOSEAPPLICATIONS"_s, u"/RESTARTAPP=1"_s};
    return switches;
}

// 0.426 reads as 43 percent. 0.996 already rounds to 100 but still reads as downloading; the text
// about the setup comes only from 1.0 on.
QString downloadProgressText(double fraction)
{
    if (fraction >= 1.0)
        return u"Kurulum başlatılıyor; uygulama kapanıp yeniden açılacak..."_s;
    return u"İndiriliyor... %"_s + QString::number(std::lround(fraction * 100));
}

UpdateDialog::UpdateDialog(UpdateRepository& repository, std::optional<AppRelease> release, QString appVersion,
                           bool mandatory, QWidget* parent)
    : QDialog(parent), m_repository(repository), m_release(std::move(release)), m_appVersion(std::move(appVersion)),
      m_mandatory(mandatory)
{
    setObjectName(u"UpdateDialog"_s);
    returnFocusOnClose(this);
    setModal(true);
    setFixedWidth(420);
    // Without the close button a mandatory update cannot be dismissed from the title bar; reject
    // holds back Escape.
    setWindowFlag(Qt::WindowCloseButtonHint, !mandatory);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 18);
    column->setSpacing(12);
    auto* icon = new QLabel(this);
    setThemedPixmap(icon, u"system_update"_s, u"@primary"_s, 36);
    column->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setObjectName(u"title"_s);
    QFont tf = m_title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::Bold);
    m_title->setFont(tf);
    column->addWidget(m_title);
    m_why = new QLabel(u"Kullandığınız sürüm artık desteklenmiyor. Devam etmek için uygulamayı güncelleyin."_s, this);
    m_why->setWordWrap(true);
    QFont wf = m_why->font();
    wf.setWeight(QFont::DemiBold);
    m_why->setFont(wf);
    column->addWidget(m_why);
    m_versions = new QLabel(versionsText(), this);
    m_versions->setObjectName(u"versions"_s);
    column->addWidget(m_versions);
    // Has to come after m_versions was added: the notes are inserted right below that label, by
    // its index in the column.
    showNotes();
    m_bar = new QProgressBar(this);
    // A thousand steps let the bar move by tenths of a percent; refresh scales to them, so 0.4256
    // becomes 426.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    column->addWidget(m_bar);
    m_status = new QLabel(this);
    m_status->setObjectName(u"status"_s);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setWordWrap(true);
    QFont ef = m_errorLabel->font();
    ef.setWeight(QFont::DemiBold);
    m_errorLabel->setFont(ef);
    setThemedStyleSheet(m_errorLabel, u"color: @error;"_s);
    column->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_later = new QPushButton(this);
    m_later->setFlat(true);
    // Push buttons in a QDialog are auto-default; without this, Enter could press this button
    // instead of the install button.
    m_later->setAutoDefault(false);
    buttons->addWidget(m_later);
    connect(m_later, &QPushButton::clicked, this, [this] {
        // Read at the click, not when connecting, since takeServerAnswer may change m_mandatory
        // while the dialog is open.
        if (m_mandatory)
            Platform::process().exit(0);
        else
            QDialog::reject();
    });
    // Without a release at the start there is no install button and m_install stays null, which
    // refresh checks for. A release dropped later only hides it.
    if (m_release) {
        m_install = new QPushButton(u"İndir ve kur"_s, this);
        m_install->setDefault(true);
        setThemedStyleSheet(
            m_install,
            u"QPushButton { background: @primary; color: @onPrimary; border: none; border-radius: 8px;"
            " padding: 8px 16px; font-weight: 600; } QPushButton:disabled { background: @primary/40; }"_s);
        buttons->addWidget(m_install);
        connect(m_install, &QPushButton::clicked, this, [this] { install(); });
    }
    column->addLayout(buttons);
    refresh();
}

QString UpdateDialog::versionsText() const
{
    QString versions = u"Kurulu sürüm: "_s + displayVersion(m_appVersion);
    if (m_release)
        versions += u"\nYeni sürüm: "_s + displayVersion(m_release->version);
    return versions;
}

// Called by the constructor and again when the server's answer may have changed the release. The
// scroll area is created with the first notes that are not blank and reused from then on; blank
// notes hide it.
void UpdateDialog::showNotes()
{
    const std::optional<QString> notes = m_release ? m_release->notes : std::nullopt;
    const bool blank = !notes || notes->trimmed().isEmpty();
    if (blank) {
        if (m_notesArea)
            m_notesArea->hide();
        return;
    }
    if (!m_notesArea) {
        // Long notes scroll within a few lines' height: the dialog never grows past a small screen, and its
        // buttons stay on it.
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
        m_notes = new QLabel(scroll);
        m_notes->setObjectName(u"notes"_s);
        m_notes->setWordWrap(true);
        m_notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setThemedStyleSheet(m_notes, u"color: @secondaryText;"_s);
        scroll->setWidget(m_notes);
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->insertWidget(column->indexOf(m_versions) + 1, scroll);
        m_notesArea = scroll;
    }
    m_notes->setText(*notes);
    const QMargins margins = layout()->contentsMargins();
    // The label may not be laid out yet, so its height is worked out from the dialog's fixed
    // width: 420 less the margins of 24 on each side leaves 372.
    const int room = width() - margins.left() - margins.right();
    // Notes 90 pixels high get 90; notes of 350 get 200 and scroll.
    m_notesArea->setFixedHeight(std::min(m_notes->heightForWidth(room), kNotesHeight));
    m_notesArea->show();
}

// Changes the fields only; the caller refreshes the rest of the window. With 2.0.0 running and
// 2.0.0 on the server the release is dropped, the error says why, and the install button goes.
void UpdateDialog::takeServerAnswer(const std::optional<AppRelease>& latest, const std::optional<QString>& minimum)
{
    // The rule of the check that opened the dialog: only a release above the running version is installed, and
    // the minimum on the server now says whether the update may be put off.
    const UpdateDecision decision = decideUpdate(m_appVersion, latest, minimum, true);
    m_mandatory = decision.mandatory;
    m_release = decision.newer ? latest : std::nullopt;
    if (latest && !decision.newer)
        m_error = notNewerText(latest->version);
    m_versions->setText(versionsText());
    showNotes();
}

QString UpdateDialog::notNewerText(const QString& serverVersion)
{
    return u"Sunucudaki sürüm ("_s + displayVersion(serverVersion) + u") kurulu sürümden yeni değil; kurulmadı."_s;
}

QString UpdateDialog::statusText() const
{
    // The order matters: without a release m_mandatory alone picks the text, and m_busy is looked
    // at only when there is something to download.
    if (!m_release && !m_mandatory)
        return u"Güncel sürümü kullanıyorsunuz."_s;
    if (!m_release)
        return u"Sunucuda kurulacak paket yok. Sistem yöneticinize başvurun."_s;
    if (m_busy)
        return downloadProgressText(m_fraction.value_or(0));
    return u"Güncelleme indirilip kurulacak. Uygulama kapanır, kurulum bitince yeniden açılır."_s;
}

void UpdateDialog::refresh()
{
    m_title->setText(m_mandatory ? u"Güncelleme zorunlu"_s : m_release ? u"Yeni sürüm mevcut"_s : u"Yeni sürüm yok"_s);
    m_why->setVisible(m_mandatory);
    m_later->setText(m_mandatory ? u"Çıkış"_s : u"Sonra"_s);
    m_status->setText(statusText());
    m_bar->setVisible(m_release && m_busy);
    m_bar->setValue(int(std::lround(m_fraction.value_or(0) * 1000)));
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_errorLabel->setText(m_error);
    // Both buttons are off during a download, and reject refuses as well, so the user cannot
    // dismiss the dialog halfway.
    m_later->setEnabled(!m_busy);
    if (m_install) {
        m_install->setVisible(m_release.has_value());
        m_install->setEnabled(!m_busy);
    }
    // The width is fixed, so only the height follows the texts and the parts now shown.
    adjustSize();
}

void UpdateDialog::reject()
{
    // Escape and the window's close never put off a mandatory update.
    if (m_mandatory || m_busy)
        return;
    QDialog::reject();
}

void UpdateDialog::setFraction(double fraction)
{
    m_fraction = fraction;
    refresh();
}

namespace {

// The download holds this callback while the dialog may be hidden or deleted. The QPointer is null
// after deletion, so late progress is dropped.
std::function<void(double)> progressTo(QPointer<UpdateDialog> dialog)
{
    return [dialog](double fraction) {
        if (dialog && dialog->isVisible())
            dialog->setFraction(fraction);
    };
}

// The installer runs only from the per-user update folder, after its digest was checked once more.
void startInstaller(const QString& path, const QString& sha256)
{
    // Both paths are resolved, so links and ".." are gone before they are compared. Qt gives an
    // empty string for a path that does not exist; without the isEmpty test a missing folder and a
    // missing file would count as a match. A file in a subfolder is refused too.
    const QString folder = QFileInfo(UpdateRepository::updateFolder()).canonicalFilePath();
    const QFileInfo file(path);
    if (folder.isEmpty() || file.canonicalPath() != folder)
        throw AppError(u"Kurulum dosyası güncelleme klasöründe değil."_s);
    UpdateRepository::verifyInstaller(file.canonicalFilePath(), sha256);
    // Detached, because this process exits right after the start while the installer has to go on.
    if (!Platform::process().startDetached(file.canonicalFilePath(), installerSwitches()))
        throw AppError(u"Kurulum başlatılamadı."_s);
}

} // namespace

QCoro::Task<void> UpdateDialog::install()
{
    return runUi(this, nullptr, u"update download failed"_s, installBody());
}

UiTask UpdateDialog::installBody()
{
    if (!m_release || m_busy)
        co_return;
    // Set before the first co_await, so that another call during the download returns at once.
    m_busy = true;
    m_error.clear();
    m_fraction = 0.0;
    refresh();
    // The copy lives in the coroutine's frame, so the download and the digest passed to
    // startInstaller belong to the same release.
    const AppRelease release = *m_release;
    QString failure;
    // Carries the case out of the catch block, where C++ allows no co_await, to the new read
    // further down. Other failures keep m_release, so the user can simply try again.
    bool partsMissing = false;
    try {
        const QString path = co_await m_repository.download(release, progressTo(this));
        startInstaller(path, release.sha256);
    } catch (const ReleasePartsMissing&) {
        failure = failureText(std::current_exception());
        partsMissing = true;
    } catch (const std::exception&) {
        failure = failureText(std::current_exception());
    }
    if (failure.isEmpty()) {
        // m_busy stays set on this path, so the buttons remain off until the process has ended.
        Platform::process().exit(0);
        co_return;
    }
    qCDebug(lcTalvoro).noquote() << u"update download failed: "_s + failure;
    std::optional<AppRelease> latest;
    std::optional<QString> minimum;
    bool reread = false;
    if (partsMissing) {
        // A later publish removed this release's parts: the next try takes what the server offers now, if anything.
        try {
            latest = co_await m_repository.latest();
            minimum = co_await m_repository.minVersion();
            // Set only after both reads succeeded. With half an answer a minimum that could not be
            // read would look like no minimum, and a mandatory update could be put off.
            reread = true;
        } catch (const std::exception&) {
            qCDebug(lcTalvoro).noquote() << u"update release read failed: "_s
                    + failureText(std::current_exception());
        }
    }
    if (!isVisible())
        co_return;
    m_busy = false;
    // Stored before takeServerAnswer, which replaces it when the server's release is not newer
    // than the running one.
    m_error = failureMessage();
    if (reread)
        takeServerAnswer(latest, minimum);
    refresh();
}

// The dialog uses repository by reference until it closes, so the caller has to keep it alive
// across the co_await; checkBody does so with a local in its own coroutine frame.
QCoro::Task<void> showUpdateDialog(QWidget* parent, QString appVersion, bool mandatory,
                                   std::optional<AppRelease> release, UpdateRepository& repository)
{
    DialogHandle<UpdateDialog> dialog(
        new UpdateDialog(repository, std::move(release), std::move(appVersion), mandatory, parent));
    co_await openAndWait(dialog.get());
}

} // namespace talvoro
