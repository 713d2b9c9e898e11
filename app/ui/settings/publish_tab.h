#pragma once

#include "data/update_repository.h"
#include "ui/page_context.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace talvoro {

// The installer as chosen: its size and SHA-256 then. The bytes sent at "Yayınla" must still be these.
struct ChosenInstaller {
    QString path;
    qint64 size = 0;
    QByteArray sha256;
};

// Reads the installer once and returns its bytes, or throws AppError "Dosya seçildikten sonra değişti; yeniden
// seçin." when its size or digest differs from the chosen one (or it cannot be read).
QByteArray readChosenInstaller(const ChosenInstaller& chosen);
// Size and digest of a file, read in slices; throws AppError when it cannot be read.
ChosenInstaller inspectInstaller(const QString& path);

// Publishes a new installer into the release tables of the connected database (privileged account only).
class PublishTab : public QWidget {
    Q_OBJECT
public:
    explicit PublishTab(PageContext context, QWidget* parent = nullptr);

    QCoro::Task<void> loadCurrent();
    void pick();
    QCoro::Task<void> publish();

    QLineEdit* versionField() const { return m_version; }
    QPlainTextEdit* noteField() const { return m_note; }
    QLineEdit* minVersionField() const { return m_minVersion; }
    QPushButton* publishButton() const { return m_publish; }
    QString statusText() const;
    QString fileText() const;
    QString message() const { return m_messageText; }
    const std::optional<AppRelease>& current() const { return m_current; }
    const std::optional<ChosenInstaller>& chosen() const { return m_chosen; }
    std::optional<double> progress() const { return m_progress; }
    // The share of parts stored; the publication's progress reports land here (also used by the gallery).
    void setProgress(double share);

private:
    // Reads the server's release; a failure is the message unless `quiet`.
    UiTask loadCurrentTask(bool quiet = false);
    UiTask publishTask();
    void setMessage(const QString& text);
    void sync();

    PageContext m_context;
    std::optional<AppRelease> m_current;
    bool m_loaded = false;
    std::optional<ChosenInstaller> m_chosen;
    std::optional<double> m_progress;
    QString m_messageText;

    QLabel* m_server;
    QLabel* m_status;
    QPushButton* m_pick;
    QLabel* m_file;
    QLineEdit* m_version;
    QPlainTextEdit* m_note;
    QLineEdit* m_minVersion;
    QPushButton* m_publish;
    QProgressBar* m_bar;
    QLabel* m_message;
};

} // namespace talvoro
