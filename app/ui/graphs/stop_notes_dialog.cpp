/*
 * Lets the user add, change and delete the notes on a machine's stops. A stop without notes opens
 * the editor at once; otherwise a list of tiles opens, from which the editor or a delete question
 * is started. The work runs in coroutines started through the page context, and m_saving, m_picker
 * and m_pending keep a second one from starting while a dialog or a save is open. The editor holds
 * times as seconds of the shown day and turns them into date-times when saving. An accepted dialog
 * means that a note was written or deleted, and this result is passed up to the caller.
 */
#include "ui/graphs/stop_notes_dialog.h"

#include "core/calendar.h"
#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/session.h"
#include "data/stop_notes_repository.h"
#include "data/transaction_helpers.h"
#include "ui/graphs/timeline_logic.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

const QColor kAmber(0xF5, 0x9E, 0x0B);

QLabel* titleLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // machine names and notes are shown as typed
    QFont f = label->font();
    f.setPixelSize(18);
    f.setBold(true);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

QLabel* mutedLabel(const QString& text, QWidget* parent, int pixelSize = 13)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setWordWrap(true);
    setThemedStyleSheet(label, u"color: @mutedText;"_s);
    return label;
}

// The dialog's main action, filled with the key colour; `extra` adds to its sheet.
void makeFilled(QPushButton* button, const QString& extra = QString())
{
    setThemedStyleSheet(button,
                        u"QPushButton { background: @primary; color: @onPrimary; border: 1px solid @primary; }"
                        "QPushButton:disabled { background: @primary/35; color: @onPrimary/70;"
                        " border-color: @primary/35; }"_s
                            + extra);
}

// The repository goes with the write, which may outlive the dialog that started it.
QCoro::Task<void> writeNote(StopNotesRepository notes, StopNote note, std::optional<QString> editedBy)
{
    // A name in editedBy means that the note is already stored and is updated under that name;
    // without one it is inserted. The parameters are taken by value because a coroutine's frame
    // keeps its own copies, while references could dangle at the first wait.
    if (editedBy)
        co_await notes.update(std::move(note), *editedBy);
    else
        co_await notes.insert(std::move(note));
}

QCoro::Task<void> removeStoredNote(StopNotesRepository notes, qint64 id, QString deletedBy)
{
    // The name is a parameter by value, as in writeNote(), so it lives as long as the coroutine.
    co_await notes.remove(id, deletedBy);
}

// Cuts a text to `limit` UTF-16 units without splitting a surrogate pair.
QString cutTo(const QString& text, int limit)
{
    if (text.size() <= limit)
        return text;
    // With a limit of 5 and a pair in units 4 and 5, unit 4 is the high half, so n drops to 4 and
    // the whole pair is left out. The test for n > 0 keeps a limit of 0 from reading before the
    // text.
    int n = limit;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// A yes/no question with a filled "yes".
class ConfirmDialog : public AppDialog {
public:
    ConfirmDialog(const QString& text, const QString& no, const QString& yes, QWidget* parent) : AppDialog(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(22, 18, 22, 14);
        layout->setSpacing(16);
        auto* label = new QLabel(text, this);
        QFont f = label->font();
        f.setPixelSize(15);
        label->setFont(f);
        layout->addWidget(label);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        auto* noButton = new QPushButton(no, this);
        auto* yesButton = new QPushButton(yes, this);
        makeFilled(yesButton);
        buttons->addWidget(noButton);
        buttons->addWidget(yesButton);
        layout->addLayout(buttons);
        // The caller compares the result with Accepted, so any other way of closing the question
        // counts as a no.
        connect(noButton, &QPushButton::clicked, this, &QDialog::reject);
        connect(yesButton, &QPushButton::clicked, this, &QDialog::accept);
    }
};

} // namespace

// ---------------------------------------------------------------------------

StopNoteTimeBox::StopNoteTimeBox(const QString& label, int seconds, QWidget* parent)
    : QWidget(parent), m_seconds(seconds)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(mutedLabel(label, this, 12));
    m_field = new QLineEdit(stopNoteClock(seconds, true), this);
    QFont f = m_field->font();
    f.setPixelSize(16); // Roboto's digits are of equal width
    m_field->setFont(f);
    // The clock sits inside the field, as the calendar does in every date and time field of the program.
    m_pick = new QAction(u"Saat seç"_s, this);
    m_pick->setToolTip(u"Saat seç"_s);
    setThemedIcon(m_pick, u"access_time"_s, u"@primary"_s, 20);
    m_field->addAction(m_pick, QLineEdit::TrailingPosition);
    layout->addWidget(m_field);
    m_error = new QLabel(this);
    QFont ef = m_error->font();
    ef.setPixelSize(12);
    m_error->setFont(ef);
    setThemedStyleSheet(m_error, u"color: @error;"_s);
    m_error->hide();
    layout->addWidget(m_error);

    connect(m_pick, &QAction::triggered, this, &StopNoteTimeBox::pickRequested);
    // textEdited comes from the user's typing and not from setText(), so setSeconds() and
    // setPicked() can write the field without being reported back as edits. Text that cannot be
    // read is reported as an empty value. m_seconds is not changed here; the editor hands a valid
    // time back through setSeconds().
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        const std::optional<int> seconds = parseTimeInput(text);
        m_error->setText(u"Örnek: 14:05"_s);
        m_error->setVisible(!seconds);
        Q_EMIT edited(seconds);
    });
}

void StopNoteTimeBox::setSeconds(int seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    // Text that already means this time is left as typed, so the field is not rewritten under the
    // user's cursor. An end typed as midnight comes back as kDaySeconds, which differs from the
    // parsed 0, and the field is then rewritten.
    if (parseTimeInput(m_field->text()) == seconds)
        return;
    m_field->setText(stopNoteClock(seconds, true));
    m_error->hide();
}

void StopNoteTimeBox::setPicked(int seconds)
{
    // Writes the field without the comparisons of setSeconds(). The field may hold unreadable text
    // while m_seconds is still 50700 (14:05); picking 14:05 again would return early there and
    // leave the bad text and its error standing.
    m_seconds = seconds;
    m_field->setText(stopNoteClock(seconds, true));
    m_error->hide();
}

void StopNoteTimeBox::setPickEnabled(bool enabled)
{
    m_field->setEnabled(enabled);
    // The action has an enabled state of its own, so it is switched together with the field.
    m_pick->setEnabled(enabled);
}

QString StopNoteTimeBox::errorText() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false for a
    // shown error while the dialog is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

// ---------------------------------------------------------------------------

StopNoteEditor::StopNoteEditor(PageContext context, QString machineId, QString machineText, QDateTime day,
                               std::optional<SegmentSpan> span, std::optional<NoteMatch> match, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_machineId(std::move(machineId)),
      m_machineText(std::move(machineText)), m_day(std::move(day)), m_span(std::move(span)), m_match(std::move(match))
{
    // An existing note's times come before those of the stop, and without either both fields start
    // at 0.
    m_start = m_match ? m_match->start : m_span ? m_span->start : 0;
    m_end = m_match ? m_match->end : m_span ? m_span->end : 0;
    if (m_match)
        m_reason = m_match->note.reason;

    const QString title = m_match ? u"Duruş açıklamasını düzenle"_s : u"Duruş açıklaması ekle"_s;
    setWindowTitle(title);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(titleLabel(title, this));
    QString sub = m_machineText + u"  •  "_s + formatDmy(m_day);
    if (m_span)
        sub += u"  •  duruş "_s + stopNoteClock(m_span->start) + u" – "_s + stopNoteClock(m_span->end);
    m_subtitle = mutedLabel(sub, this);
    outer->addWidget(m_subtitle);

    auto* column = new QWidget(this);
    column->setFixedWidth(440);
    auto* cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 4, 0, 0);
    cv->setSpacing(12);
    auto* times = new QHBoxLayout();
    times->setSpacing(16);
    m_startBox = new StopNoteTimeBox(u"Başlangıç"_s, m_start, column);
    m_endBox = new StopNoteTimeBox(u"Bitiş"_s, m_end, column);
    times->addWidget(m_startBox, 1);
    times->addWidget(m_endBox, 1);
    cv->addLayout(times);

    // The card starts without items; fillReasons() supplies them further down. The callback keeps
    // m_reason, which saving reads, in step with the value the card shows.
    m_reasonCard = new SelectorCard<std::optional<QString>>(
        u"DURUŞ NEDENİ"_s, u"warning"_s, m_reason, {},
        [this](const std::optional<QString>& reason) {
            m_reason = reason;
            m_reasonCard->setValue(reason);
        },
        column);
    cv->addWidget(m_reasonCard);

    cv->addWidget(mutedLabel(u"Açıklama"_s, column, 12));
    m_note = new QPlainTextEdit(column);
    m_note->setTabChangesFocus(true);
    const int line = QFontMetrics(m_note->font()).lineSpacing();
    // Between three and five lines high: a line spacing of 16 gives 66 and 98. Longer notes scroll
    // inside the field.
    m_note->setMinimumHeight(line * 3 + 18);
    m_note->setMaximumHeight(line * 5 + 18);
    if (m_match && m_match->note.note)
        m_note->setPlainText(cutTo(*m_match->note.note, kMaxNoteLength));
    cv->addWidget(m_note);
    m_counter = mutedLabel(QString(), column, 11);
    m_counter->setAlignment(Qt::AlignRight);
    cv->addWidget(m_counter);
    m_errorLabel = new QLabel(column);
    m_errorLabel->setWordWrap(true);
    setThemedStyleSheet(m_errorLabel, u"color: @error;"_s);
    m_errorLabel->hide();
    cv->addWidget(m_errorLabel);
    outer->addWidget(column);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_save = new QPushButton(u"Kaydet"_s, this);
    makeFilled(m_save);
    // Enter in a time saves; in the note it starts a new line.
    m_save->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    // Filled once before the list is read, so that "Seçilmedi" and the note's own reason can be
    // chosen right away and remain if the reading fails. limitNote() gives the counter its first
    // text.
    fillReasons();
    limitNote();
    connect(m_startBox, &StopNoteTimeBox::edited, this, &StopNoteEditor::startEdited);
    connect(m_endBox, &StopNoteTimeBox::edited, this, &StopNoteEditor::endEdited);
    connect(m_startBox, &StopNoteTimeBox::pickRequested, this, [this] { pick(false); });
    connect(m_endBox, &StopNoteTimeBox::pickRequested, this, [this] { pick(true); });
    // Connected after the widgets are built, because limitNote() writes to the counter, which is
    // created after the note field has been filled.
    connect(m_note, &QPlainTextEdit::textChanged, this, &StopNoteEditor::limitNote);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_context.run(this, u""_s, loadReasons());
}

QString StopNoteEditor::errorText() const
{
    return m_error.value_or(QString());
}

QStringList StopNoteEditor::reasonItems() const
{
    return m_reasonLabels;
}

void StopNoteEditor::chooseReason(const std::optional<QString>& reason)
{
    // A reason that is not on offer is ignored, while an empty one is accepted and clears the
    // choice. The first label is skipped because it stands for no reason.
    if (reason && !m_reasonLabels.mid(1).contains(*reason))
        return;
    m_reason = reason;
    m_reasonCard->setValue(reason);
}

UiTask StopNoteEditor::loadReasons(bool quiet)
{
    StopNotesRepository repo = m_context.repository<StopNotesRepository>();
    try {
        const QStringList reasons = co_await repo.reasons();
        m_reasons = reasons;
        m_reasonsLoaded = true;
        // Rebuilds the items and then sets m_reason again, so a choice made while the list was
        // being read is kept. If the reading fails, m_reasons still holds the earlier list.
        fillReasons();
    } catch (const std::exception& e) {
        const QString text = u"Duruş nedenleri okunamadı: "_s + friendlyError(e);
        // saveNote() asks for a quiet reload while its own refusal is on show; setError() would
        // replace that text.
        if (quiet)
            qCDebug(lcTalvoro).noquote() << text;
        else
            setError(text);
    }
    // Sent after a failed reading too, so a listener is not left waiting for the list.
    Q_EMIT reasonsFinished();
}

void StopNoteEditor::fillReasons()
{
    // "Seçilmedi", the list, then the note's own reason when it has left the list; each once.
    QList<SelectorItem<std::optional<QString>>> items{{std::nullopt, u"Seçilmedi"_s, {}}};
    m_reasonLabels = QStringList{u"Seçilmedi"_s};
    for (const QString& r : m_reasons) {
        // The first label is left out of the comparison because it means "no reason". A stored
        // reason with that same wording would still be added as a real one.
        if (m_reasonLabels.mid(1).contains(r))
            continue;
        m_reasonLabels.append(r);
        items.append({r, r, {}});
    }
    if (m_reason && !m_reasonLabels.mid(1).contains(*m_reason)) {
        m_reasonLabels.append(*m_reason);
        items.append({*m_reason, *m_reason, {}});
    }
    // The items come first, so that the chosen reason is already among them when the value is set.
    m_reasonCard->setItems(items);
    m_reasonCard->setValue(m_reason);
}

void StopNoteEditor::limitNote()
{
    const QString text = m_note->toPlainText();
    // setPlainText() would emit textChanged and call this method again, hence the blocker. It also
    // puts the cursor at the start, so the cursor is moved to the end for typing to go on there.
    // Both the limit and the counter are in UTF-16 units, so a character outside the basic plane
    // counts as two.
    if (text.size() > kMaxNoteLength) {
        const QSignalBlocker block(m_note);
        m_note->setPlainText(cutTo(text, kMaxNoteLength));
        m_note->moveCursor(QTextCursor::End);
    }
    m_counter->setText(u"%1/%2"_s.arg(m_note->toPlainText().size()).arg(kMaxNoteLength));
}

void StopNoteEditor::startEdited(std::optional<int> seconds)
{
    // Set for unreadable input as well. From then on saving builds the start from m_start and no
    // longer takes the stored one. Unreadable text leaves m_start at its last good value, and
    // m_startValid = false is what stops the save.
    m_startTouched = true;
    m_startValid = seconds.has_value();
    if (seconds) {
        m_start = *seconds;
        m_startBox->setSeconds(m_start);
    }
}

void StopNoteEditor::endEdited(std::optional<int> seconds)
{
    // Works like startEdited(), except for midnight: with 0 as the end, a stop from 22:00 (79200)
    // to 00:00 would fail the test in saveNote() that the start lies before the end.
    m_endTouched = true;
    m_endValid = seconds.has_value();
    if (seconds) {
        // Midnight as an end is the end of the day.
        m_end = *seconds == 0 ? kDaySeconds : *seconds;
        m_endBox->setSeconds(m_end);
    }
}

void StopNoteEditor::applyPicked(bool endField, int hour, int minute)
{
    // 14:05 becomes 14 * 3600 + 5 * 60 = 50700; a picked time is always a whole minute.
    int value = hour * 3600 + minute * 60;
    if (endField) {
        // The same midnight rule as for typed ends. The valid and touched flags are set by hand in
        // both branches, because setPicked() emits no edited signal that would set them.
        if (value == 0)
            value = kDaySeconds;
        m_end = value;
        m_endValid = true;
        m_endTouched = true;
        m_endBox->setPicked(value);
    } else {
        m_start = value;
        m_startValid = true;
        m_startTouched = true;
        m_startBox->setPicked(value);
    }
}

QCoro::Task<void> StopNoteEditor::pick(bool endField)
{
    return m_context.run(this, u""_s, pickTime(endField));
}

UiTask StopNoteEditor::pickTime(bool endField)
{
    // One picker at a time, and none while a save is running, since the save has already taken its
    // times.
    if (m_saving || m_picker)
        co_return;
    const int seconds = endField ? m_end : m_start;
    // The remainder is for an end at the end of the day: 86400 / 3600 = 24 would be no valid hour
    // for QTime, and 24 % 24 gives 0. A value of 50700 gives 14 and 5.
    DialogHandle<TimePickerDialog> dialog(new TimePickerDialog(QTime(seconds / 3600 % 24, seconds % 3600 / 60), this));
    m_picker = dialog.get();
    const int result = co_await openAndWait(dialog.get());
    m_picker = nullptr;
    // The handle is tested again because the picker may be gone once the wait is over.
    if (result == QDialog::Accepted && dialog) {
        const QTime t = dialog->timeEdit()->time();
        applyPicked(endField, t.hour(), t.minute());
    }
}

void StopNoteEditor::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
}

void StopNoteEditor::setSaving(bool saving)
{
    // saveNote() and pickTime() test this flag before they start. The inputs are disabled too, so
    // what is on screen stays what is being written, and can be corrected if the write fails.
    m_saving = saving;
    setBusy(saving);
    m_startBox->setPickEnabled(!saving);
    m_endBox->setPickEnabled(!saving);
    m_reasonCard->setEnabled(!saving);
    m_note->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
}

QCoro::Task<void> StopNoteEditor::save()
{
    return m_context.run(this, u"Açıklama kaydedilemedi"_s, saveNote());
}

UiTask StopNoteEditor::saveNote()
{
    if (m_saving)
        co_return;
    const QString text = m_note->toPlainText().trimmed();
    // Tested before the comparison below, because after unreadable input m_start and m_end still
    // hold the last good times and would be judged in place of what is on screen.
    if (!m_startValid || !m_endValid) {
        setError(u"Saatleri 14:05 gibi yazın."_s);
        co_return;
    }
    // Equal times are refused too, so a saved note covers at least some time.
    if (m_start >= m_end) {
        setError(u"Bitiş saati başlangıç saatinden sonra olmalı."_s);
        co_return;
    }
    // Either a reason or a text is enough. The text was trimmed above, so one of blanks alone
    // counts as empty.
    if (!m_reason && text.isEmpty()) {
        setError(u"Bir duruş nedeni seçin ya da açıklama yazın."_s);
        co_return;
    }
    setError(std::nullopt);

    StopNote note;
    const StopNote* stored = m_match ? &m_match->note : nullptr;
    note.id = stored ? stored->id : std::nullopt;
    note.machineId = m_machineId;
    // A time the user did not touch is written back exactly as stored. Building it again from
    // m_day and the seconds would lose a date other than the shown day.
    note.start = stored && !m_startTouched ? stored->start : timeOfDay(m_day, m_start);
    note.end = stored && !m_endTouched ? stored->end : timeOfDay(m_day, m_end);
    // The range recorded with the note is kept when it is edited, because the list quotes it as
    // the range at the time of writing. The current stop fills in where nothing was recorded, and
    // without a stop the field stays empty.
    if (stored && stored->segmentStart)
        note.segmentStart = stored->segmentStart;
    else if (m_span)
        note.segmentStart = timeOfDay(m_day, m_span->start);
    if (stored && stored->segmentEnd)
        note.segmentEnd = stored->segmentEnd;
    else if (m_span)
        note.segmentEnd = timeOfDay(m_day, m_span->end);
    note.reason = m_reason;
    // An empty text leaves the optional unset and is not stored as an empty string.
    if (!text.isEmpty())
        note.note = text;
    // The author stays the same when someone else edits the note, and canEdit() judges by this
    // name. The editing user goes into editedBy, whose presence also makes writeNote() update
    // instead of insert.
    note.userName = stored ? stored->userName : m_context.session().userName();

    // Stays open with the input and the reason when the write surely failed (a note another client deleted
    // meanwhile); when a cut connection closed the editor first, the notice tells.
    std::optional<QString> editedBy;
    if (stored)
        editedBy = m_context.session().userName();
    const QString prefix = u"Açıklama kaydedilemedi"_s;
    setSaving(true);
    // The task gets its own repository and copies of the note and the name, so it does not depend
    // on the members of this dialog while it runs.
    QCoro::Task<void> write = writeNote(m_context.repository<StopNotesRepository>(), note, editedBy);
    QCoro::Task<std::optional<WriteFailure>> writing = tryWrite(std::move(write), prefix, this, noticePlace());
    const std::optional<WriteFailure> failure = co_await writing;
    setSaving(false);
    if (failure) {
        setError(failure->text);
        // Read by the list after the editor has closed, which then drops the tile of a note that
        // no longer exists.
        m_noteGone = failure->is<RowGone>();
        // When this returns true there is nothing more to do here. Otherwise the editor stays open
        // with the error and the input for another try.
        if (closeIfMayStand(*failure))
            co_return;
        // The refusal may come of a reason list another client changed: it is read again, the refusal kept.
        co_await loadReasons(true);
        co_return;
    }
    // Reached only when the write reported no failure, so callers can take Accepted as "a note was
    // written".
    accept();
}

// ---------------------------------------------------------------------------

StopNotesList::StopNotesList(PageContext context, QString machineId, QString machineText, QDateTime day,
                             std::optional<SegmentSpan> span, QList<NoteMatch> matches, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_machineId(std::move(machineId)),
      m_machineText(std::move(machineText)), m_day(std::move(day)), m_span(std::move(span)),
      m_matches(std::move(matches))
{
    // The editors it opens tell there too.
    setNoticeWhenGone(m_context.messages());
    const QString title = m_machineText + u"  •  Duruş açıklamaları"_s;
    setWindowTitle(title);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(10);
    outer->addWidget(titleLabel(title, this));
    // The length is rounded to whole minutes with halves going up: 90 seconds are 1.5 and show as
    // 2. Without a stop the line says that the range is no longer one.
    const QString sub = m_span ? u"Duruş: "_s + stopNoteClock(m_span->start) + u" – "_s + stopNoteClock(m_span->end)
            + u"  ("_s + QString::number(qint64(roundHalfAway((m_span->end - m_span->start) / 60.0))) + u" dk)"_s
                               : u"Bu açıklamaların aralığı artık duruş (bekliyor) olarak görünmüyor."_s;
    m_subtitle = mutedLabel(sub, this);
    outer->addWidget(m_subtitle);

    auto* list = new QWidget();
    m_tileBody = list;
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 4, 0);
    lv->setSpacing(8);
    // m_tiles is filled in the order of m_matches, and dropNote() relies on one index fitting both
    // lists.
    for (const NoteMatch& m : m_matches) {
        QWidget* tile = buildTile(m);
        lv->addWidget(tile);
        m_tiles.append(tile);
    }
    lv->addStretch();
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Has to follow setWidget(), which turns on the background fill of the widget it is given.
    // With both fills off, the dialog's own background shows behind the tiles.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // As tall as the tiles, up to a limit past which the list scrolls.
    const int contentHeight = list->sizeHint().height();
    // Tiles 300 high give a scroll area of 300, and tiles 700 high one of 420. dropNote() uses the
    // same limit when it fits the height again.
    scroll->setFixedHeight(std::min(contentHeight, 420));
    scroll->setMinimumWidth(480);
    outer->addWidget(scroll);
    m_tileScroll = scroll;

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_close = new QPushButton(u"Kapat"_s, this);
    // Push buttons in a dialog answer to Enter by default; with this off on both buttons, Enter
    // neither closes the list nor adds a note.
    m_close->setAutoDefault(false);
    buttons->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // A new note needs a stop to take its times from, so without one m_add is not created here.
    if (m_span) {
        m_add = new QPushButton(u"Açıklama ekle"_s, this);
        makeFilled(m_add, u"QPushButton { padding-left: 12px; text-align: center; }"_s);
        setThemedIcon(m_add, u"add_comment"_s, u"@onPrimary"_s, 18);
        m_add->setAutoDefault(false);
        buttons->addWidget(m_add);
        connect(m_add, &QPushButton::clicked, this, [this] { add(); });
    }
    outer->addLayout(buttons);
}

bool StopNotesList::canEdit(const StopNote& note) const
{
    const UserSession& s = m_context.session();
    // Decides from the note's author and the current user's name and rights whether buildTile()
    // gives the tile its edit and delete buttons.
    return canEditStopNote(note.userName, s.userName(), s.rightsCode(), s.isServiceUser());
}

QString StopNotesList::timeText(const QDateTime& t) const
{
    // The day and month are added when the time falls on another day than the one shown, for
    // instance when a stop runs past midnight.
    return t.date() == m_day.date() ? t.toString(u"HH:mm"_s) : t.toString(u"dd.MM HH:mm"_s);
}

void StopNotesList::dropNote(qint64 id)
{
    // Set even if no tile matches the id. showStopNotes() then reports a change although the list
    // itself is closed without being accepted.
    m_foundGone = true;
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        if (m_matches[i].note.id != id)
            continue;
        QWidget* tile = m_tiles.takeAt(i);
        m_matches.removeAt(i);
        // Taken out of the layout at once, so that the height worked out below no longer counts
        // it. The tile itself is deleted later, from the event loop.
        m_tileBody->layout()->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
        break;
    }
    m_tileScroll->setFixedHeight(std::min(m_tileBody->sizeHint().height(), 420));
    adjustSize();
}

QWidget* StopNotesList::buildTile(const NoteMatch& match)
{
    const StopNote& n = match.note;
    auto* tile = new QFrame();
    // The name limits the style to the tile. QLabel is a QFrame too, so a rule for plain QFrame
    // would draw the border around the labels inside as well.
    tile->setObjectName(u"noteTile"_s);
    setThemedStyleSheet(tile,
                        u"QFrame#noteTile { border: 1px solid @border; border-radius: 10px; background: @text/3; }"_s);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(8);
    auto* col = new QVBoxLayout();
    col->setSpacing(4);
    if (n.reason) {
        auto* reason = new QLabel(*n.reason, tile);
        reason->setTextFormat(Qt::PlainText);
        QFont f = reason->font();
        f.setBold(true);
        reason->setFont(f);
        col->addWidget(reason);
    }
    if (n.note && !n.note->isEmpty()) {
        auto* text = new QLabel(*n.note, tile);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        col->addWidget(text);
    }
    QString info = timeText(n.start) + u" – "_s + timeText(n.end) + u"  •  "_s + n.userName;
    if (n.createdAt)
        info += u"  •  "_s + n.createdAt->toString(u"dd.MM.yyyy HH:mm"_s);
    if (n.updatedBy)
        info += u"  •  düzenleyen: "_s + *n.updatedBy;
    auto* infoLabel = mutedLabel(info, tile, 11);
    infoLabel->setTextFormat(Qt::PlainText);
    col->addWidget(infoLabel);
    // A note whose stop is gone gets the first warning. The second needs both recorded ends, since
    // it quotes them; a changed range without them shows no warning.
    std::optional<QString> warning;
    if (!match.span)
        warning = u"Bu aralık artık duruş olarak görünmüyor."_s;
    else if (match.changed && n.segmentStart && n.segmentEnd)
        warning = u"Duruş aralığı değişti; yazıldığında "_s + timeText(*n.segmentStart) + u" – "_s
            + timeText(*n.segmentEnd) + u" idi."_s;
    if (warning) {
        auto* line = new QHBoxLayout();
        line->setSpacing(4);
        auto* icon = new QLabel(tile);
        icon->setPixmap(materialIcon(u"info"_s, kAmber, 14).pixmap(14, 14));
        line->addWidget(icon);
        auto* text = new QLabel(*warning, tile);
        QFont f = text->font();
        f.setPixelSize(12);
        text->setFont(f);
        text->setWordWrap(true);
        setThemedStyleSheet(text, u"color: @warning;"_s);
        line->addWidget(text, 1);
        col->addLayout(line);
    }
    row->addLayout(col, 1);
    if (canEdit(n)) {
        auto* editButton = new QToolButton(tile);
        editButton->setObjectName(u"editNote"_s);
        setThemedIcon(editButton, u"edit"_s, u"@secondaryText"_s, 18);
        editButton->setToolTip(u"Düzenle"_s);
        styleIconButton(editButton);
        auto* deleteButton = new QToolButton(tile);
        deleteButton->setObjectName(u"deleteNote"_s);
        setThemedIcon(deleteButton, u"delete"_s, u"@danger"_s, 18);
        deleteButton->setToolTip(u"Sil"_s);
        styleIconButton(deleteButton);
        row->addWidget(editButton, 0, Qt::AlignTop);
        row->addWidget(deleteButton, 0, Qt::AlignTop);
        // The lambdas hold copies of the match and the note. References into m_matches would
        // dangle once dropNote() removes an entry.
        connect(editButton, &QToolButton::clicked, this, [this, match] { edit(match); });
        connect(deleteButton, &QToolButton::clicked, this, [this, n] { remove(n); });
    }
    return tile;
}

QCoro::Task<void> StopNotesList::add()
{
    return m_context.run(this, u""_s, addNote());
}

QCoro::Task<void> StopNotesList::edit(NoteMatch match)
{
    return m_context.run(this, u""_s, editNote(std::move(match)));
}

QCoro::Task<void> StopNotesList::remove(StopNote note)
{
    return m_context.run(this, u"Açıklama silinemedi"_s, removeNote(std::move(note)));
}

UiTask StopNotesList::addNote()
{
    // m_pending is shared by adding, editing and deleting, so one of their dialogs is open at a
    // time.
    if (m_pending)
        co_return;
    DialogHandle<StopNoteEditor> editor(
        new StopNoteEditor(m_context, m_machineId, m_machineText, m_day, m_span, std::nullopt, this));
    m_pending = editor.get();
    const int result = co_await openAndWait(editor.get());
    m_pending = nullptr;
    // After a save the list closes as accepted and is not refilled, as its tiles no longer show
    // what is stored.
    if (result == QDialog::Accepted)
        accept();
    else
        closeAfter(editor.get());
}

UiTask StopNotesList::editNote(NoteMatch match)
{
    if (m_pending)
        co_return;
    // Both are copied out first, because match is moved into the editor below and must not be read
    // afterwards.
    const std::optional<SegmentSpan> span = match.span;
    const std::optional<qint64> id = match.note.id;
    DialogHandle<StopNoteEditor> editor(
        new StopNoteEditor(m_context, m_machineId, m_machineText, m_day, span, std::move(match), this));
    m_pending = editor.get();
    const int result = co_await openAndWait(editor.get());
    m_pending = nullptr;
    // If the editor was closed without saving, the list stays unless closeAfter() returns true.
    // When the editor's write found its note deleted, that note's tile is taken out.
    if (result == QDialog::Accepted)
        accept();
    else if (!closeAfter(editor.get()) && editor && editor->noteGone() && id)
        dropNote(*id);
}

UiTask StopNotesList::removeNote(StopNote note)
{
    // A note without an id has not been stored, so there is nothing to delete, and *note.id below
    // relies on this test.
    if (m_pending || !note.id)
        co_return;
    DialogHandle<ConfirmDialog> confirm(new ConfirmDialog(u"Bu açıklama silinsin mi?"_s, u"Hayır"_s, u"Sil"_s, this));
    m_pending = confirm.get();
    const int result = co_await openAndWait(confirm.get());
    m_pending = nullptr;
    if (result != QDialog::Accepted)
        co_return;
    // When a cut connection closes the page and this list under the removal, the notice tells its failure.
    const QString prefix = u"Açıklama silinemedi"_s;
    setBusy(true);
    QCoro::Task<void> write =
        removeStoredNote(m_context.repository<StopNotesRepository>(), *note.id, m_context.session().userName());
    QCoro::Task<std::optional<WriteFailure>> writing = tryWrite(std::move(write), prefix, this, noticePlace());
    const std::optional<WriteFailure> failure = co_await writing;
    setBusy(false);
    if (failure) {
        // As in saveNote(), true ends the work here. Otherwise the list stays open, and since it
        // has no error line of its own the text goes to the page's messages.
        if (closeIfMayStand(*failure))
            co_return;
        m_context.showMessage(failure->text);
        // Deleted elsewhere meanwhile: the list no longer offers it.
        if (failure->is<RowGone>())
            dropNote(*note.id);
        co_return;
    }
    // A deletion closes the list as accepted, like a saved note, so showStopNotes() returns true.
    accept();
}

// ---------------------------------------------------------------------------

QCoro::Task<bool> showStopNotes(PageContext context, QWidget* host, QDateTime day, QString machineId,
                                QString machineText, QList<NoteMatch> matches, std::optional<SegmentSpan> span)
{
    // A stop without notes has nothing to list, so the editor for a new note opens directly. A
    // call without a stop goes to the list even if there are no matches.
    if (span && matches.isEmpty()) {
        DialogHandle<StopNoteEditor> editor(
            new StopNoteEditor(context, machineId, machineText, day, span, std::nullopt, host));
        // StopNotesList does this in its constructor; an editor opened without the list needs it
        // set here.
        editor->setNoticeWhenGone(context.messages());
        const int result = co_await openAndWait(editor.get());
        // True tells the caller that the stored notes may have changed: the note was saved, or the
        // editor closed while its write may still have taken effect.
        co_return result == QDialog::Accepted || (editor && editor->writeMayStand());
    }
    DialogHandle<StopNotesList> list(
        new StopNotesList(context, machineId, machineText, day, span, std::move(matches), host));
    const int result = co_await openAndWait(list.get());
    // Closing the list with "Kapat" still gives true when a note was found to be deleted elsewhere
    // or a write may stand. The handle is tested first, as the list may be gone after the wait.
    co_return result == QDialog::Accepted || (list && (list->foundGone() || list->writeMayStand()));
}

} // namespace talvoro
