#pragma once

#include "data/stop_note_match.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace talvoro {

template <typename T>
class SelectorCard;

// A time-of-day field: typed as "14:05", or picked with the clock inside it.
class StopNoteTimeBox : public QWidget {
    Q_OBJECT
public:
    StopNoteTimeBox(const QString& label, int seconds, QWidget* parent = nullptr);

    // The host's value: replaces the text unless it already reads as that value (not an edit).
    void setSeconds(int seconds);
    // A picked time: always shown, and the field is valid again.
    void setPicked(int seconds);
    void setPickEnabled(bool enabled);
    QLineEdit* field() const { return m_field; }
    QAction* pickAction() const { return m_pick; }
    QString errorText() const;

Q_SIGNALS:
    // After every edit of the text: the seconds read, or none.
    void edited(std::optional<int> seconds);
    void pickRequested();

private:
    int m_seconds;
    QLineEdit* m_field = nullptr;
    QAction* m_pick = nullptr;
    QLabel* m_error = nullptr;
};

// Adds or edits one stop note over a day's range.
class StopNoteEditor : public AppDialog {
    Q_OBJECT
public:
    // The NOTE column holds 500 characters; the editor never lets more through.
    static constexpr int kMaxNoteLength = 500;

    StopNoteEditor(PageContext context, QString machineId, QString machineText, QDateTime day,
                   std::optional<SegmentSpan> span, std::optional<NoteMatch> match, QWidget* parent = nullptr);

    int startSeconds() const { return m_start; }
    int endSeconds() const { return m_end; }
    bool saving() const { return m_saving; }
    // The last save was refused because the note is gone (another client deleted it meanwhile).
    bool noteGone() const { return m_noteGone; }
    bool reasonsLoaded() const { return m_reasonsLoaded; }
    QString errorText() const;
    std::optional<QString> reason() const { return m_reason; }
    // The texts the reason list offers ("Seçilmedi" first).
    QStringList reasonItems() const;
    void chooseReason(const std::optional<QString>& reason);

    StopNoteTimeBox* startBox() const { return m_startBox; }
    StopNoteTimeBox* endBox() const { return m_endBox; }
    SelectorCard<std::optional<QString>>* reasonCard() const { return m_reasonCard; }
    QPlainTextEdit* noteEdit() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* subtitle() const { return m_subtitle; }

    // Sets a picked time on a field as the picker does.
    void applyPicked(bool endField, int hour, int minute);
    // Validates and writes the note; closes with Accepted when it was stored.
    QCoro::Task<void> save();
    QCoro::Task<void> pick(bool endField);
    // The time picker while one is open.
    QDialog* picker() const { return m_picker; }

Q_SIGNALS:
    void reasonsFinished();

private:
    // Quiet: a failure is only logged, so that what the editor says stays (after a refused save).
    UiTask loadReasons(bool quiet = false);
    UiTask saveNote();
    UiTask pickTime(bool endField);
    void startEdited(std::optional<int> seconds);
    void endEdited(std::optional<int> seconds);
    void fillReasons();
    void limitNote();
    void setError(std::optional<QString> error);
    void setSaving(bool saving);

    PageContext m_context;
    QString m_machineId;
    QString m_machineText;
    QDateTime m_day;
    std::optional<SegmentSpan> m_span;
    std::optional<NoteMatch> m_match;
    QPointer<QDialog> m_picker;
    int m_start = 0;
    int m_end = 0;
    bool m_startValid = true;
    bool m_endValid = true;
    // Only a time the user typed or picked is written back, so a note reaching into another day keeps the
    // range it was stored with.
    bool m_startTouched = false;
    bool m_endTouched = false;
    std::optional<QString> m_reason;
    QStringList m_reasons;
    bool m_reasonsLoaded = false;
    bool m_saving = false;
    bool m_noteGone = false;
    std::optional<QString> m_error;

    QLabel* m_subtitle = nullptr;
    StopNoteTimeBox* m_startBox = nullptr;
    StopNoteTimeBox* m_endBox = nullptr;
    SelectorCard<std::optional<QString>>* m_reasonCard = nullptr;
    QStringList m_reasonLabels;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// The notes of one stop span (or of notes that no longer match a stop), with add, edit and delete.
class StopNotesList : public AppDialog {
    Q_OBJECT
public:
    StopNotesList(PageContext context, QString machineId, QString machineText, QDateTime day,
                  std::optional<SegmentSpan> span, QList<NoteMatch> matches, QWidget* parent = nullptr);

    bool canEdit(const StopNote& note) const;
    QLabel* subtitle() const { return m_subtitle; }
    // A note of the list turned out to be gone (another client deleted it): its tile went, and whoever shows the
    // notes reads them again.
    bool foundGone() const { return m_foundGone; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* closeButton() const { return m_close; }
    QList<QWidget*> tiles() const { return m_tiles; }
    // The dialog an action is waiting on (editor or confirmation), if any.
    QDialog* pendingDialog() const { return m_pending; }

    QCoro::Task<void> add();
    QCoro::Task<void> edit(NoteMatch match);
    QCoro::Task<void> remove(StopNote note);

private:
    UiTask addNote();
    UiTask editNote(NoteMatch match);
    UiTask removeNote(StopNote note);
    QWidget* buildTile(const NoteMatch& match);
    QString timeText(const QDateTime& t) const;
    // Takes the tile of a note that a refusal found gone out of the list.
    void dropNote(qint64 id);

    PageContext m_context;
    QString m_machineId;
    QString m_machineText;
    QDateTime m_day;
    std::optional<SegmentSpan> m_span;
    QList<NoteMatch> m_matches;
    QList<QWidget*> m_tiles;
    QPointer<QDialog> m_pending;
    bool m_foundGone = false;
    QWidget* m_tileBody = nullptr;
    QWidget* m_tileScroll = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_add = nullptr;
};

// Opens the notes of a stop span: the list when there are notes (or no span), else the editor of a new note.
// True when a note was added, changed or deleted, also when a refusal found one another client had deleted or a
// change lost its answer and may stand.
QCoro::Task<bool> showStopNotes(PageContext context, QWidget* host, QDateTime day, QString machineId,
                                QString machineText, QList<NoteMatch> matches, std::optional<SegmentSpan> span);

} // namespace talvoro
