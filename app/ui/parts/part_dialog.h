#pragma once

#include "data/parts_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace talvoro {

template <typename T>
class SelectorCard;

inline constexpr qint64 kMaxAttachmentBytes = 1024 * 1024;

// A target cycle time as the part dialog writes it: 12 for 12.0, "12,5" for 12.5, "" without one.
QString targetText(std::optional<double> value);
// The typed target: none for an empty text; false in `ok` when it is no number ("1.2.3").
std::optional<double> parseTarget(const QString& text, bool* ok);
// The stored colours (0x00BBGGRR) of the dialog's twelve palette colours, in palette order.
const QList<qint64>& partPalette();
// A file name piece made of the part code: only letters, digits, '.', '_' and '-' are kept.
QString safeFileStem(const QString& partId);
// A picture decoded with the reader's allocation limit; a null image when it cannot be read.
QImage decodePicture(const QByteArray& bytes);

// Creates one part code or edits a stored one, with its attachments once it is saved.
class PartDialog : public AppDialog {
    Q_OBJECT
public:
    PartDialog(PageContext context, std::optional<Part> part, bool canDelete, QWidget* parent = nullptr);
    ~PartDialog() override;

    bool isNew() const;
    // The part was saved or deleted.
    bool changed() const { return m_changed; }
    bool loaded() const { return m_unitsLoaded && (isNew() || m_existingLoaded); }
    bool used() const { return m_used; }
    const std::optional<QString>& errorText() const { return m_error; }
    const QList<CountFormat>& units() const { return m_units; }
    const QList<PartAttachment>& attachments() const { return m_attachments; }
    std::optional<qint64> colour() const { return m_colour; }
    void setColour(std::optional<qint64> colour);
    const QString& unit() const { return m_unit; }
    void setUnit(const QString& unit);
    // The swatches as shown: automatic first, then the palette, then a stored colour outside it.
    QList<QWidget*> swatches() const { return m_swatches; }

    QLineEdit* codeField() const { return m_code; }
    QLineEdit* textField() const { return m_text; }
    QLineEdit* targetField() const { return m_target; }
    QLabel* codeHint() const { return m_codeHint; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* addPdfButton() const { return m_addPdf; }
    QPushButton* addPictureButton() const { return m_addPicture; }
    QWidget* unitCard() const;
    QLabel* attachmentsNote() const { return m_attachmentsNote; }

    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    QCoro::Task<void> addAttachment(AttachmentType type);
    QCoro::Task<void> openAttachment(PartAttachment attachment);
    QCoro::Task<void> deleteAttachment(PartAttachment attachment);

Q_SIGNALS:
    void loadFinished();
    void attachmentsShown();
    // A picture was opened in its own dialog (tests and screenshots look at it).
    void pictureOpened(QDialog* viewer);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The dialog takes its form's height: opened, attachments read, an error told.
    UiTask loadUnits();
    UiTask loadExisting();
    UiTask saveBody();
    UiTask removeBody();
    UiTask addBody(AttachmentType type);
    UiTask openBody(PartAttachment attachment);
    UiTask deleteAttachmentBody(PartAttachment attachment);
    // After an attachment's write: the list read again when it was stored or may have been. One that may have been
    // stored leaves the list unsure: adding waits until it was read, again once the connection is back if need be.
    UiTask afterAttachmentWrite(std::optional<WriteFailure> failure);
    UiTask readAttachments();
    // After a save or deletion: accepted once stored; a failure stays shown, or closes the dialog when the write may
    // have been stored all the same (closeIfMayStand).
    void afterWrite(const std::optional<WriteFailure>& failure);
    void setError(std::optional<QString> text);
    void setBusyState(bool busy);
    void buildSwatches();
    void showAttachments();
    std::optional<CountFormat> unitFormat() const;

    PageContext m_context;
    std::optional<Part> m_part;
    bool m_canDelete;
    bool m_changed = false;
    bool m_unitsLoaded = false;
    bool m_existingLoaded = false;
    bool m_used = false;
    bool m_askingRemove = false; // "Sil" reads whether the part is used or waits for the question
    bool m_attachmentsUnsure = false; // an attachment's write may have been stored; the list is not read since
    std::optional<QString> m_error;
    QList<CountFormat> m_units;
    QList<PartAttachment> m_attachments;
    std::optional<qint64> m_colour;
    QString m_unit;

    QLineEdit* m_code = nullptr;
    QLabel* m_codeHint = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_target = nullptr;
    SelectorCard<QString>* m_unitCard = nullptr;
    QWidget* m_swatchRow = nullptr;
    QList<QWidget*> m_swatches;
    QPushButton* m_addPdf = nullptr;
    QPushButton* m_addPicture = nullptr;
    QLabel* m_attachmentsNote = nullptr;
    QWidget* m_attachmentList = nullptr;
    QVBoxLayout* m_attachmentRows = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// Opens the part dialog over the parent and waits: true when the part was saved or deleted, or a save or deletion
// was tried: the opener reads the parts again.
QCoro::Task<bool> showPartDialog(PageContext context, QWidget* parent, std::optional<Part> part,
                                 bool canDelete = false);

} // namespace talvoro
