/*
 * Publishes a chosen installer file as a release on the server and shows which release is there
 * now. Picking a file records its path, size and hash; publishing checks the versions, asks the
 * user, reads the file again, compares it with that record and sends the bytes through the
 * repository. The widgets are drawn by sync() from the chosen file, the current release, the
 * progress and the message, so code that changes this state calls sync() afterwards. Progress
 * having a value means that a publication is running, and this locks the form. After a
 * publication, successful or not, the server's release is read again.
 */
#include "ui/settings/publish_tab.h"

#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/settings/settings_logic.h"
#include "ui/settings/settings_page.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// One text serves each way in which the second reading can fail: the file cannot be opened or
// read, or its size or hash differs.
const QString kChangedAfterChoice = QString::fromUtf8("Dosya seçildikten sonra değişti; yeniden seçin.");

// Cuts at backslashes as well, which QFileInfo does not take as separators on every platform. If
// fileName() returns "C:\kur\app.exe" whole, the last backslash is at 6 and mid(7) gives
// "app.exe". Without a backslash, lastIndexOf() gives -1 and mid(0) keeps the name.
QString baseName(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    setThemedStyleSheet(label, u"font-size: 12px; font-weight: 600; color: @mutedText;"_s);
    return label;
}

QLabel* hintLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    setThemedStyleSheet(label, u"font-size: 12px; color: @mutedText;"_s);
    return label;
}

// The progress callback holds only a guarded pointer: a publication outlives a tab that was left.
std::function<void(double)> progressTo(PublishTab* tab, void (PublishTab::*set)(double))
{
    QPointer<PublishTab> guard(tab);
    return [guard, set](double share) {
        if (guard)
            (guard.data()->*set)(share);
    };
}

// The release went live although the parts of the other versions could not be removed after it. A refusal of its
// own words, so that the notice tells it as it stands also when the tab went meanwhile.
class PublishedWithLeftovers : public WriteRefused {
public:
    using WriteRefused::WriteRefused;
};

QString leftoversText(const QString& version, const ReleaseCleanupFailed& failure)
{
    return version + u" sürümü yayınlandı; önceki sürümlerin sunucudaki parçaları silinemedi (bir sonraki yayında "_s
        + u"silinir): "_s + friendlyError(failure.cause());
}

// Turns a failed cleanup after the release into PublishedWithLeftovers, which publishTask() counts
// as a success with its own message. Other exceptions pass through unchanged and count as
// failures.
QCoro::Task<void> publishTellingWhatStands(QCoro::Task<void> publishing, QString version)
{
    std::optional<QString> leftovers;
    try {
        co_await publishing;
    } catch (const ReleaseCleanupFailed& e) {
        leftovers = leftoversText(version, e);
    }
    if (leftovers)
        throw PublishedWithLeftovers(*leftovers);
}

} // namespace

// Feeds the hash from the open file, so the content need not be held in memory as a whole just for
// choosing it. The size and hash are what readChosenInstaller() later holds the file against.
ChosenInstaller inspectInstaller(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(u"Dosya okunamadı: "_s + file.errorString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw AppError(u"Dosya okunamadı: "_s + file.errorString());
    return {path, file.size(), hash.result()};
}

QByteArray readChosenInstaller(const ChosenInstaller& chosen)
{
    QFile file(chosen.path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(kChangedAfterChoice);
    const QByteArray bytes = file.readAll();
    // readAll() cannot report an error by its return value, so the file is asked for one. The
    // cheap comparison of sizes comes before the hash, which is computed only if the sizes agree.
    if (file.error() != QFileDevice::NoError || bytes.size() != chosen.size
        || QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != chosen.sha256)
        throw AppError(kChangedAfterChoice);
    return bytes;
}

PublishTab::PublishTab(PageContext context, QWidget* parent) : QWidget(parent), m_context(std::move(context))
{
    setObjectName(u"PublishTab"_s);
    const AppColors c = AppColors::of(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    auto* column = new QWidget(scroll);
    column->setObjectName(u"publishColumn"_s);
    column->setStyleSheet(u"QWidget#publishColumn { background: transparent; }"_s);
    // The form keeps its 560 inside the panel's insets.
    column->setFixedWidth(560 + 32);
    // Not narrower than the form: a small window scrolls the whole tab sideways, not the form inside its panel.
    scroll->setMinimumWidth(560 + 32 + scroll->verticalScrollBar()->sizeHint().width());
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);

    m_server = new QLabel(column);
    setThemedStyleSheet(m_server, u"font-weight: 700; color: @text;"_s);
    layout->addWidget(m_server);
    m_status = new QLabel(column);
    m_status->setObjectName(u"status"_s);
    setThemedStyleSheet(m_status, u"color: @text;"_s);
    layout->addWidget(m_status);
    layout->addSpacing(8);

    auto* fileRow = new QHBoxLayout;
    m_pick = new QPushButton(u"Dosya Seç"_s, column);
    setThemedIcon(m_pick, u"folder_open"_s, u"@primary"_s, 20);
    m_pick->setMinimumHeight(48);
    setThemedStyleSheet(
        m_pick,
        u"QPushButton { border: 1px solid @border; border-radius: 8px; padding: 0 16px; color: @primary; }"
        "QPushButton:disabled { color: @mutedText; }"_s);
    connect(m_pick, &QPushButton::clicked, this, &PublishTab::pick);
    fileRow->addWidget(m_pick);
    m_file = new QLabel(column);
    m_file->setObjectName(u"file"_s);
    setThemedStyleSheet(m_file, u"color: @text;"_s);
    fileRow->addWidget(m_file, 1);
    layout->addLayout(fileRow);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(u"Sürüm"_s, column));
    m_version = new QLineEdit(column);
    m_version->setObjectName(u"version"_s);
    m_version->setMinimumHeight(36);
    layout->addWidget(m_version);
    layout->addWidget(hintLabel(u"Örnek: 2.0.9+10"_s, column));
    layout->addWidget(fieldLabel(u"Sürüm notu"_s, column));
    m_note = new QPlainTextEdit(column);
    m_note->setObjectName(u"note"_s);
    m_note->setFixedHeight(90);
    layout->addWidget(m_note);
    layout->addWidget(fieldLabel(u"En düşük sürüm (isteğe bağlı)"_s, column));
    m_minVersion = new QLineEdit(column);
    m_minVersion->setObjectName(u"minVersion"_s);
    m_minVersion->setMinimumHeight(36);
    layout->addWidget(m_minVersion);
    layout->addWidget(hintLabel(u"Bundan eski sürümler açılmaz. Boşsa önceki değer kalır."_s, column));
    layout->addSpacing(8);

    m_publish = new QPushButton(u"Yayınla"_s, column);
    setThemedIcon(m_publish, u"upload"_s, u"@onPrimary"_s, 20);
    m_publish->setObjectName(u"publish"_s);
    m_publish->setMinimumHeight(40);
    setThemedStyleSheet(
        m_publish,
        u"QPushButton { background: @primary; color: @onPrimary; border: none; border-radius: 8px; padding: 0 18px; }"
        "QPushButton:disabled { background: @mutedText/25; color: @mutedText; }"_s);
    connect(m_publish, &QPushButton::clicked, this, [this] { publish(); });
    layout->addWidget(m_publish, 0, Qt::AlignLeft);
    m_bar = new QProgressBar(column);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    setThemedStyleSheet(m_bar,
                        u"QProgressBar { border: none; border-radius: 4px; background: @primary/15; }"
                        "QProgressBar::chunk { border-radius: 4px; background: @primary; }"_s);
    layout->addWidget(m_bar);
    m_message = new QLabel(column);
    m_message->setObjectName(u"message"_s);
    m_message->setWordWrap(true);
    setThemedStyleSheet(m_message, u"color: @text; font-weight: 600;"_s);
    layout->addWidget(m_message);
    layout->addStretch(1);
    scroll->setWidget(column);
    // In the titled panel every other settings item has, under the item's own name.
    outer->addWidget(new SettingsPanel(u"Paket Yayınla"_s, scroll, nullptr, this));

    // The publish button depends on the connection, so a change of it has to redraw the form.
    m_context.onConnectionChanged(this, [this](bool) { sync(); });
    // Drawn once before the read, so that the status tells that the server's package is being
    // read.
    sync();
    loadCurrent();
}

QString PublishTab::statusText() const
{
    return m_status->text();
}

// Returns the label's text, which sync() may have shortened in the middle; the full text is in the
// tooltip.
QString PublishTab::fileText() const
{
    return m_file->text();
}

QCoro::Task<void> PublishTab::loadCurrent()
{
    return m_context.run(this, {}, loadCurrentTask());
}

QCoro::Task<void> PublishTab::publish()
{
    return m_context.run(this, {}, publishTask());
}

// With `quiet`, a failed read leaves the message alone, so the reason for a failed publication
// stays on screen. A failed read also keeps the earlier m_current, and a successful one does not
// touch the message.
UiTask PublishTab::loadCurrentTask(bool quiet)
{
    UpdateRepository repo = m_context.repository<UpdateRepository>();
    try {
        m_current = co_await repo.latest();
    } catch (const std::exception& e) {
        if (!quiet)
            setMessage(u"Sunucudaki paket okunamadı: "_s + friendlyError(e));
    }
    // Set after a failure too, as the attempt is over and the status must not go on saying that
    // the package is being read.
    m_loaded = true;
    sync();
}

void PublishTab::pick()
{
    // A running publication keeps its file; a new choice would show a file on the form other than
    // the one being sent.
    if (m_progress)
        return;
    const std::optional<QString> path =
        m_context.files().openFile(this, u"Kurulum dosyası seç"_s, {FileTypeGroup{u"Kurulum"_s, {u"exe"_s}}});
    // Closing the file dialog without a choice keeps the file chosen before.
    if (!path)
        return;
    try {
        m_chosen = inspectInstaller(*path);
    } catch (const std::exception& e) {
        // The earlier file is dropped as well. Otherwise it would stay ready to publish under an
        // error about a different file.
        m_chosen.reset();
        setMessage(friendlyError(e));
        sync();
        return;
    }
    // Overwrites the version typed so far with a proposal made from the file name and the running
    // program's version; the user can still change it.
    m_version->setText(versionOf(baseName(*path), m_context.session().appVersion()));
    setMessage({}); // the message was about the file before
    sync();
}

// Takes the share sent so far, from 0 to 1. The callback given to the repository ends up here.
void PublishTab::setProgress(double share)
{
    m_progress = share;
    sync();
}

// Only stores the text; it appears with the next sync(), so the callers set the message first.
void PublishTab::setMessage(const QString& text)
{
    m_messageText = text;
}

UiTask PublishTab::publishTask()
{
    // The button is disabled in these cases, but publish() can also be called from code.
    if (!m_chosen || m_progress)
        co_return;
    // Both versions are read once, before the question, so the values that were checked and
    // confirmed are the ones sent.
    const QString version = m_version->text().trimmed();
    const QString minVersion = m_minVersion->text().trimmed();
    if (const auto problem = publishCheck(version, minVersion)) {
        setMessage(*problem);
        sync();
        co_return;
    }
    UpdateRepository repo = m_context.repository<UpdateRepository>();
    // A copy, so that the file named in the question is also the one sent, whatever happens to
    // m_chosen while the coroutine waits.
    const ChosenInstaller chosen = *m_chosen;
    const QString fileName = baseName(chosen.path);
    QString text =
        fileName + u" dosyası "_s + repo.serverHost() + u" sunucusuna "_s + version + u" sürümü olarak yüklenecek. "_s;
    // The sentence on the release to be deleted needs a known one; if none was read, it is left
    // out.
    if (m_current)
        text += u"Sunucudaki "_s + m_current->version + u" sürümü silinecek. "_s;
    text += u"Bu sunucuya bağlanan kullanıcılara güncelleme önerilecek. "_s;
    if (!minVersion.isEmpty())
        text += minVersion + u" sürümünden eski uygulamalar güncellenmeden açılmayacak. "_s;
    text += u"Onaylıyor musunuz?"_s;
    const bool confirmed = co_await confirmRisky(this, u"Paket yayınlama"_s, text, u"Yayınla"_s);
    if (!confirmed)
        co_return;

    // The bytes sent are the bytes checked: read once, compared with what was chosen.
    QByteArray bytes;
    try {
        bytes = readChosenInstaller(chosen);
    } catch (const std::exception& e) {
        setMessage(friendlyError(e));
        sync();
        co_return;
    }
    const QString noteText = m_note->toPlainText().trimmed();
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    // An empty field goes as nullopt and not as an empty version. The hint under the field says
    // that the earlier minimum then stays.
    const std::optional<QString> minimum = minVersion.isEmpty() ? std::nullopt : std::optional<QString>(minVersion);
    // From here on the publication counts as running. The sync() below locks the fields and shows
    // the bar at 0 before the first progress report arrives.
    m_progress = 0;
    setMessage({});
    sync();
    const std::function<void(double)> progress = progressTo(this, &PublishTab::setProgress);
    const QString failed = u"Paket yayınlanamadı"_s;
    bool ok = true;
    QString error;
    std::optional<QString> published;
    try {
        // Told in the shell's notice when the tab went meanwhile (its page closed as the connection dropped).
        QCoro::Task<void> publishing =
            writeOrTell(publishTellingWhatStands(repo.publish(version, fileName, bytes, note, minimum, progress),
                                                 version),
                        failed, this, &m_context.messages());
        // PublishedWithLeftovers is caught ahead of the general handler, which would report a
        // release that is already live as failed. It leaves `ok` true and only replaces the
        // success text.
        co_await publishing;
    } catch (const PublishedWithLeftovers& e) {
        published = e.text();
    } catch (const std::exception& e) {
        ok = false;
        error = writeFailureText(e, failed);
    }
    // Cleared on both paths before the next sync(); with a value left, the form would stay locked.
    m_progress.reset();
    if (ok) {
        setMessage(published.value_or(version + u" sürümü yayınlandı."_s));
        // Without a chosen file the publish button goes off, so the same file is not sent again by
        // a second click. The version field keeps its text.
        m_chosen.reset();
        m_note->clear();
        m_minVersion->clear();
        sync();
        co_await loadCurrentTask();
    } else {
        // The chosen file, the note and the versions stay as they are for another try.
        setMessage(error);
        sync();
        // Another publish may have gone live meanwhile (a refusal says so): the server's release is read again, and
        // the refusal stays the message.
        co_await loadCurrentTask(true);
    }
}

void PublishTab::sync()
{
    UpdateRepository repo = m_context.repository<UpdateRepository>();
    m_server->setText(u"Sunucu: "_s + repo.serverHost());
    if (!m_loaded)
        m_status->setText(u"Sunucudaki paket okunuyor..."_s);
    else if (m_current)
        m_status->setText(u"Sunucudaki sürüm: "_s + m_current->version + u" ("_s + m_current->fileName + u")"_s);
    else
        m_status->setText(u"Sunucuda yayınlanmış paket yok."_s);
    const QString fileText =
        m_chosen ? baseName(m_chosen->path) + u" ("_s + mebibytes(m_chosen->size) + u" MB)"_s : u"Dosya seçilmedi"_s;
    // The tooltip gets the whole text before the label is cut to 360 pixels. Cutting in the middle
    // keeps the start of the name and the size at the end in view.
    m_file->setToolTip(fileText);
    m_file->setText(m_file->fontMetrics().elidedText(fileText, Qt::ElideMiddle, 360));
    const bool publishing = m_progress.has_value();
    m_pick->setEnabled(!publishing);
    m_version->setEnabled(!publishing);
    m_note->setEnabled(!publishing);
    m_minVersion->setEnabled(!publishing);
    // Publishing needs a file, a connection and no publication under way.
    m_publish->setEnabled(!publishing && m_chosen && m_context.connected());
    m_bar->setVisible(publishing);
    // The bar runs from 0 to 1000, so a share of 0.5 gives 500. The cast cuts off the rest: 0.9996
    // gives 999, and the bar is full only at 1.
    m_bar->setValue(int(m_progress.value_or(0) * 1000));
    m_message->setText(m_messageText);
    m_message->setVisible(!m_messageText.isEmpty());
}

} // namespace talvoro
