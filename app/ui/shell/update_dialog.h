#pragma once

#include "data/update_repository.h"
#include "ui/ui_task.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace talvoro {

// What an update check does with its answers.
struct UpdateDecision {
    bool openDialog = false;
    bool mandatory = false;
    bool newer = false;
};

// mandatory: running below the minimum; newer: the latest release above running. The dialog opens for a
// mandatory update, or for a newer release when an offer is allowed.
UpdateDecision decideUpdate(const QString& running, const std::optional<AppRelease>& latest,
                            const std::optional<QString>& minVersion, bool offer);

// The installer's silent-install switches, each a separate argument.
const QStringList& installerSwitches();

// "İndiriliyor... %37", or the start text once the whole package is in.
QString downloadProgressText(double fraction);

// Offers a release, or demands one when the running version is no longer supported; downloads, checks and
// starts the installer, then ends the application.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(UpdateRepository& repository, std::optional<AppRelease> release, QString appVersion, bool mandatory,
                 QWidget* parent = nullptr);

    bool busy() const { return m_busy; }
    QString errorText() const { return m_error; }
    QString statusText() const;
    QPushButton* laterButton() const { return m_later; }
    QPushButton* installButton() const { return m_install; }

    static QString failureMessage()
    {
        return QStringLiteral("Güncelleme indirilemedi. Lütfen daha sonra tekrar deneyin.");
    }

    void reject() override;
    // Starts the installation; the test drives it through the button as well.
    QCoro::Task<void> install();
    void setFraction(double fraction);

private:
    void refresh();
    QString versionsText() const;
    // The notes of the release on offer, when it has any that are not blank.
    void showNotes();
    // The server's release and minimum read again after a failed try: the release is kept for the next try only
    // when it is above the running version, and the update is mandatory again only when the minimum says so.
    void takeServerAnswer(const std::optional<AppRelease>& latest, const std::optional<QString>& minimum);
    static QString notNewerText(const QString& serverVersion);
    UiTask installBody();

    UpdateRepository& m_repository;
    std::optional<AppRelease> m_release;
    QString m_appVersion;
    bool m_mandatory;
    std::optional<double> m_fraction;
    bool m_busy = false;
    QString m_error;

    QLabel* m_title = nullptr;
    QLabel* m_why = nullptr;
    QLabel* m_versions = nullptr;
    QLabel* m_notes = nullptr;
    QWidget* m_notesArea = nullptr; // made when a release with notes is first shown
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_later = nullptr;
    QPushButton* m_install = nullptr;
};

// Opens the dialog and completes when it closes.
QCoro::Task<void> showUpdateDialog(QWidget* parent, QString appVersion, bool mandatory,
                                   std::optional<AppRelease> release, UpdateRepository& repository);

} // namespace talvoro
