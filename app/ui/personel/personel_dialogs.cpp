/*
 * Builds four dialogs: one ends a running plan, one corrects a record's times, one confirms the
 * records of a new assignment and one changes a plan's shift. Each keeps the entered values in
 * members and has a refresh() that redraws texts and enabled states from them. The confirming
 * button leads to a check and then to writeOrAccept() with those values; while busy() holds,
 * inputs and buttons are disabled so nothing changes under a running write. The factories at the
 * end make the writers for three of the dialogs, each binding a page context and a row or plan to
 * a repository call.
 */
#include "ui/personel/personel_dialogs.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/styled_controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// What ending a plan does, under its end.
QString endNote()
{
    // This text is both shown by refresh() and measured by the constructor for the line's minimum
    // height, so a longer wording makes its own room.
    return u"Bitişe kadar olan vardiyalar yazılır; bitişten sonraki kayıtlar silinir."_s;
}

} // namespace

EndPlanDialog::EndPlanDialog(PersonelPlan plan, QWidget* parent)
    : AppDialog(parent), m_plan(std::move(plan)), m_end(Clock::now())
{
    setObjectName(u"EndPlanDialog"_s);
    setWindowTitle(u"Çalışmayı bitir"_s);
    // The height measured for the note below counts on this width: 440 less the two side margins
    // of 20 leaves 400 for the text.
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(0);
    layout->addWidget(dialogTitle(windowTitle(), this));
    layout->addSpacing(12);
    QString second = u"Başlangıç: "_s + personel::dateTimeText(m_plan.start) + u"  •  "_s + m_plan.shiftName;
    if (m_plan.weekends)
        second += u" (hafta sonu dahil)"_s;
    auto* text = new QLabel(m_plan.name + u" → "_s + m_plan.machineText + u"\n"_s + second, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addSpacing(14);
    m_field = new DateTimeInput(u"Bitiş"_s, m_end, false, std::nullopt, {{u"Şimdi"_s, Clock::now()}}, this);
    // Like the minimum height of the line below, this keeps the buttons from moving when an error
    // appears.
    m_field->keepErrorRoom();
    layout->addWidget(m_field);
    layout->addSpacing(8);
    m_line = new QLabel(this);
    m_line->setWordWrap(true);
    // The room of its longest line from the opening: an end typed too early says so in fewer lines, and the
    // buttons stay where they are.
    m_line->setMinimumHeight(
        m_line->fontMetrics()
            .boundingRect(QRect(0, 0, 440 - 40, QWIDGETSIZE_MAX), int(Qt::TextWordWrap),
                          endNote())
            .height());
    layout->addWidget(m_line);
    layout->addSpacing(14);
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_ok = filledButton(u"Bitir"_s, this);
    layout->addLayout(dialogButtonRow(m_cancel, m_ok));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, &EndPlanDialog::finish);
    // Validity and value are kept apart: unreadable text clears m_valid and so blocks the button,
    // while m_end keeps the last time that could be read.
    connect(m_field, &DateTimeInput::changed, this, [this](std::optional<QDateTime> value, bool valid) {
        m_valid = valid;
        if (value)
            m_end = *value;
        refresh();
    });
    // Needed once here, as the changed signal comes only with later edits; until then the line has
    // no text and the button no checked state.
    refresh();
}

void EndPlanDialog::finish()
{
    // The same condition that enables the button, checked again so that a call from elsewhere or
    // during a running write does nothing.
    if (busy() || !personel::endDialogEnabled(m_valid, m_end, m_plan.start))
        return;
    writeOrAccept(m_writer, m_end);
}

void EndPlanDialog::refresh()
{
    // "Şimdi" is the moment of the last drawing, not of the opening.
    m_field->setQuickPicks({{u"Şimdi"_s, Clock::now()}});
    const bool tooEarly = personel::endDialogTooEarly(m_valid, m_end, m_plan.start);
    if (tooEarly || writeFailed()) {
        // An end that is too early outranks an older write failure. The failure is dereferenced
        // only in the other case, where the condition above has shown that it exists.
        m_line->setText(tooEarly ? u"Bitiş, başlangıçtan sonra olmalı."_s : *writeFailed());
        setThemedStyleSheet(m_line, u"color: @error;"_s);
    } else {
        // The colour is set anew on both paths because the same label serves as note and as error.
        m_line->setText(endNote());
        setThemedStyleSheet(m_line, u"color: @mutedText;"_s);
    }
    m_field->setEnabled(!busy());
    m_cancel->setEnabled(!busy());
    // The button needs both a good end and no write in progress, so it comes back after a failed
    // write without any edit.
    m_ok->setEnabled(personel::endDialogEnabled(m_valid, m_end, m_plan.start) && !busy());
}

// Of the row only the two times are kept for editing; the names are just shown. The row that gets
// written is the copy held by assignmentUpdater().
EditAssignmentDialog::EditAssignmentDialog(PersonelAssignment row, QWidget* parent)
    : AppDialog(parent), m_start(row.start), m_end(row.end)
{
    setObjectName(u"EditAssignmentDialog"_s);
    setWindowTitle(u"Kaydı düzenle"_s);
    setFixedWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(0);
    layout->addWidget(dialogTitle(windowTitle(), this));
    layout->addSpacing(12);
    layout->addWidget(new QLabel(row.name + u" → "_s + row.machineText, this));
    layout->addSpacing(14);
    auto* fields = new QHBoxLayout;
    fields->setSpacing(10);
    m_startField = new DateTimeInput(u"Başlangıç"_s, m_start, false, std::nullopt, {}, this);
    m_endField = new DateTimeInput(u"Bitiş"_s, m_end, false, std::nullopt, {}, this);
    m_startField->keepErrorRoom();
    m_endField->keepErrorRoom();
    fields->addWidget(m_startField, 1);
    fields->addWidget(m_endField, 1);
    layout->addLayout(fields);
    // The room of a two-line refusal is kept whether one shows or not, so the dialog does not grow while the user
    // types and "Kaydet" stays under the pointer; only a longer failure of a save makes it grow.
    auto* problemRoom = new QWidget(this);
    auto* roomLayout = new QVBoxLayout(problemRoom);
    roomLayout->setContentsMargins(0, 0, 0, 0);
    m_problem = new QLabel(problemRoom);
    m_problem->setWordWrap(true); // a refusal may name the person and take two lines
    setThemedStyleSheet(m_problem, u"color: @error;"_s);
    roomLayout->addWidget(m_problem);
    // The stretch holds a one-line text at the top of the reserved room instead of centring it.
    roomLayout->addStretch(1);
    // Set on the surrounding widget and not on the label, since a hidden label takes no room in a
    // layout.
    problemRoom->setMinimumHeight(2 * m_problem->fontMetrics().lineSpacing());
    layout->addSpacing(8);
    layout->addWidget(problemRoom);
    layout->addSpacing(14);
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_save = filledButton(u"Kaydet"_s, this);
    layout->addLayout(dialogButtonRow(m_cancel, m_save));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &EditAssignmentDialog::save);
    // An unreadable start keeps its last good time in m_start; m_startValid is what stops the
    // save.
    connect(m_startField, &DateTimeInput::changed, this, [this](std::optional<QDateTime> value, bool valid) {
        m_startValid = valid;
        if (value)
            m_start = *value;
        edited();
    });
    connect(m_endField, &DateTimeInput::changed, this, [this](std::optional<QDateTime> value, bool valid) {
        m_endValid = valid;
        if (value)
            m_end = *value;
        edited();
    });
    refresh();
}

// Any edit puts the last save's failure out of sight, as it was about other times. Only the flag
// is cleared, because writeFailed() may still return the old text.
void EditAssignmentDialog::edited()
{
    m_failureShown = false;
    refresh();
}

void EditAssignmentDialog::writeStateChanged()
{
    // A new write state decides afresh: a failure is shown until the next edit, and a write
    // without one clears the flag.
    m_failureShown = writeFailed().has_value();
    refresh();
    // Must follow refresh(), which puts the text in the label; measured earlier, the layout would
    // not know its height.
    if (m_failureShown)
        growToLayout(this); // a failure longer than the room kept for it
}

void EditAssignmentDialog::save()
{
    if (busy() || !personel::editDialogEnabled(m_startValid, m_endValid, m_start, m_end))
        return;
    // Dereferencing m_end relies on the check above refusing a record without an end.
    writeOrAccept(m_writer, m_start, *m_end);
}

void EditAssignmentDialog::refresh()
{
    const std::optional<QString> problem = personel::editDialogProblem(m_startValid, m_endValid, m_start, m_end);
    // A problem with the entered times comes first, then a failure not yet edited away, then
    // nothing.
    const std::optional<QString> shown = problem ? problem : m_failureShown ? writeFailed() : std::nullopt;
    m_problem->setText(shown.value_or(QString()));
    m_problem->setVisible(shown.has_value());
    m_startField->setEnabled(!busy());
    m_endField->setEnabled(!busy());
    m_cancel->setEnabled(!busy());
    m_save->setEnabled(personel::editDialogEnabled(m_startValid, m_endValid, m_start, m_end) && !busy());
}

// Turns the preview rows into editable lines. m_lines holds the values and m_rows the widgets, and
// index i means the same line in both; neither list changes its length after the constructor, and
// the handlers rely on that.
PreviewDialog::PreviewDialog(const QString& title, const QList<PreviewRow>& preview, bool continuing,
                             const QString& shiftName, QWidget* parent)
    : AppDialog(parent), m_continuing(continuing), m_lines(personel::previewLines(preview))
{
    setObjectName(u"PreviewDialog"_s);
    setWindowTitle(title + u"  •  Önizleme"_s);
    resize(640, 480);
    const AppColors c = AppColors::of(this);
    const QString muted = u"color: @mutedText;"_s;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto* heading = dialogTitle(windowTitle(), this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* intro =
        new QLabel(u"Vardiya: "_s + shiftName
                       + u". Yazılmasını istemediğiniz günün işaretini kaldırın; saatleri değiştirebilirsiniz "
                         "(ör. 07:00 – 19:00)."_s,
                   this);
    intro->setWordWrap(true);
    setThemedStyleSheet(intro, muted);
    layout->addWidget(intro);

    // Header and rows share these margins and this gap; otherwise their columns would not line up.
    const auto columns = [](QHBoxLayout* row) {
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
    };
    auto* header = new QHBoxLayout;
    columns(header);
    // Stands over the check box column: 32 for the box and 8 for the gap after it.
    header->addSpacing(40);
    // The widths match those of the row widgets below. The last one, 124, spans the end field of
    // 96, a gap of 8 and the "+1" mark of 20.
    for (const auto& [text, width] : std::initializer_list<std::pair<QString, int>>{
             {u"Tarih"_s, 90}, {u"Gün"_s, 90}, {u"Başlangıç"_s, 96}, {u"Bitiş"_s, 124}}) {
        auto* label = new QLabel(text, this);
        label->setStyleSheet(u"font-weight: 700;"_s);
        label->setFixedWidth(width);
        header->addWidget(label);
    }
    auto* durationHead = new QLabel(u"Süre"_s, this);
    durationHead->setStyleSheet(u"font-weight: 700;"_s);
    durationHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header->addWidget(durationHead, 1);
    layout->addLayout(header);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because the scroll area takes ownership in setWidget().
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int i = 0; i < m_lines.size(); ++i) {
        const personel::PreviewLine& l = m_lines[i];
        RowViews v;
        v.row = new QWidget(body);
        auto* h = new QHBoxLayout(v.row);
        columns(h);
        v.include = new QCheckBox(v.row);
        // Set before the connections are made: a handler would call refresh(), which reads m_rows
        // for every line while the rows are still being added.
        v.include->setChecked(true);
        v.include->setFixedWidth(32);
        h->addWidget(v.include);
        auto* date = new QLabel(personel::dateText(l.day), v.row);
        date->setFixedWidth(90);
        auto* day = new QLabel(dayName(l.day), v.row);
        day->setFixedWidth(90);
        h->addWidget(date);
        h->addWidget(day);
        v.start = new QLineEdit(l.start.toString(u"HH:mm"_s), v.row);
        v.end = new QLineEdit(l.end.toString(u"HH:mm"_s), v.row);
        // Roboto's figures are of equal width already.
        v.start->setFixedWidth(96);
        v.end->setFixedWidth(96);
        v.nextDay = new QLabel(u"+1"_s, v.row);
        // The fixed width keeps the duration column in place when refresh() empties the mark.
        v.nextDay->setFixedWidth(20);
        setThemedStyleSheet(v.nextDay, muted);
        h->addWidget(v.start);
        h->addWidget(v.end);
        h->addWidget(v.nextDay);
        v.duration = new QLabel(v.row);
        v.duration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(v.duration, 1);
        rows->addWidget(v.row);
        // The index is captured by value, as the loop variable is gone when the signal arrives.
        connect(v.include, &QCheckBox::toggled, this, [this, i](bool on) {
            m_lines[i].include = on;
            refresh();
        });
        connect(v.start, &QLineEdit::textChanged, this, [this, i](const QString& t) { edited(i, true, t); });
        connect(v.end, &QLineEdit::textChanged, this, [this, i](const QString& t) { edited(i, false, t); });
        m_rows.append(v);
    }
    // A span in which no shift has ended yet gives no lines, and a message takes their place.
    // Whether that may still be confirmed is for previewConfirmable() to decide, which is why it
    // also gets m_continuing.
    if (m_lines.isEmpty()) {
        m_empty = new QLabel(u"Henüz biten vardiya yok; kayıtlar vardiya bittikçe yazılır."_s, body);
        m_empty->setAlignment(Qt::AlignCenter);
        setThemedStyleSheet(m_empty, muted);
        rows->addWidget(m_empty, 1);
    }
    rows->addStretch(1);
    // Kept so that refresh() can lock every row at once during a write by disabling their common
    // parent.
    m_body = body;
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);
    auto* bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::HLine);
    layout->addWidget(bottom);
    m_footer = new QLabel(this);
    layout->addWidget(m_footer);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    setThemedStyleSheet(m_error, u"color: @error;"_s);
    m_error->hide();
    layout->addWidget(m_error);
    if (m_continuing) {
        auto* later = new QLabel(u"Bundan sonraki günler vardiya bitince otomatik yazılır."_s, this);
        setThemedStyleSheet(later, muted);
        layout->addWidget(later);
    }
    m_back = new QPushButton(u"Geri"_s, this);
    m_confirm = filledButton(u"Onayla ve ata"_s, this);
    layout->addLayout(dialogButtonRow(m_back, m_confirm));
    connect(m_back, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &PreviewDialog::confirm);
    // Fills in the durations, marks, footer and button state, which the loop above leaves blank.
    refresh();
}

void PreviewDialog::confirm()
{
    if (busy() || !personel::previewConfirmable(m_lines, m_continuing))
        return;
    // This result() gives the list of time ranges, the value the assignment dialog passes on, and
    // not the integer code of a QDialog.
    writeOrAccept(m_writer, result());
}

// Handles each keystroke in a start or end field. The text is never written back, so the cursor
// stays put while the user types.
void PreviewDialog::edited(int line, bool isStart, const QString& text)
{
    personel::PreviewLine& l = m_lines[line];
    // A time changes only within the date its value already has: a night shift's end stays on the next day.
    const std::optional<QDateTime> value = personel::previewAt(isStart ? l.start : l.end, text);
    (isStart ? l.startValid : l.endValid) = value.has_value();
    // Unreadable text only clears the flag. The last good time has to stay, as its date is the
    // base on which the next text is read: with an end on the 5th at 07:00, typing 06:30 gives the
    // 5th at 06:30.
    if (value)
        (isStart ? l.start : l.end) = *value;
    refresh();
}

void PreviewDialog::refresh()
{
    // A wrong field or figure is marked in the error colour; a right one has no sheet of its own.
    const auto mark = [](QWidget* w, bool wrong, const QString& sheet) {
        if (wrong)
            setThemedStyleSheet(w, sheet);
        else
            w->setStyleSheet(QString());
    };
    // Redraws every line after any change, relying on m_rows having an entry for each line.
    for (int i = 0; i < m_lines.size(); ++i) {
        const personel::PreviewLine& l = m_lines[i];
        const RowViews& v = m_rows[i];
        mark(v.start, !l.startValid, u"border: 1px solid @error;"_s);
        mark(v.end, !l.endValid, u"border: 1px solid @error;"_s);
        v.nextDay->setText(l.endsNextDay() ? u"+1"_s : QString());
        if (l.valid()) {
            // Counts with full dates, so a night shift comes out right: 19:00 to 07:00 of the next
            // day is 43200 seconds, or 12 hours.
            v.duration->setText(personel::hoursMinutes(l.start.secsTo(l.end)));
        } else {
            v.duration->setText(u"hatalı"_s);
        }
        mark(v.duration, !l.valid(), u"color: @error;"_s);
        // The effect is made on the first drawing and reused after that; the row widget owns it
        // once it is set.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(v.row->graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(v.row);
            v.row->setGraphicsEffect(fade);
        }
        // A line left out is only faded and not disabled, so its times can still be edited and it
        // can be ticked again.
        fade->setOpacity(l.include ? 1.0 : 0.45);
    }
    const personel::PreviewFigures figures = personel::previewFigures(m_lines);
    m_footer->setText(personel::previewFooter(figures));
    // A single faulty line colours the whole footer, which points to the problem even when that
    // line is scrolled out of view.
    mark(m_footer, figures.faulty > 0, u"color: @error;"_s);
    // The failure stays visible through later edits of the lines; it goes when writeFailed() no
    // longer holds one.
    m_error->setText(writeFailed().value_or(QString()));
    m_error->setVisible(writeFailed().has_value());
    m_body->setEnabled(!busy());
    m_back->setEnabled(!busy());
    m_confirm->setEnabled(personel::previewConfirmable(m_lines, m_continuing) && !busy());
}

// The shift and weekends are read from the member m_plan, since the parameter has been moved from.
// This needs m_plan to be declared before both of them in the class.
PlanEditDialog::PlanEditDialog(PageContext context, PersonelPlan plan, ShiftLoader loader, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_plan(std::move(plan)), m_shift(m_plan.shiftName),
      m_weekends(m_plan.weekends)
{
    setObjectName(u"PlanEditDialog"_s);
    setWindowTitle(u"Çalışmayı düzenle"_s);
    setFixedWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(12);
    layout->addWidget(dialogTitle(windowTitle(), this));
    layout->addWidget(new QLabel(
        m_plan.name + u" → "_s + m_plan.machineText + u"\nBaşlangıç: "_s + personel::dateTimeText(m_plan.start), this));
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    setThemedStyleSheet(m_error, u"color: @error;"_s);
    layout->addWidget(m_error);
    m_choice = new QWidget(this);
    auto* row = new QHBoxLayout(m_choice);
    row->setContentsMargins(0, 0, 0, 0);
    m_selector = new SelectorCard<QString>(
        u"VARDİYA"_s, u"schedule"_s, m_shift, {}, [this](const QString& name) { chooseShift(name); }, m_choice);
    m_weekendsBox = new QCheckBox(u"Hafta sonu"_s, m_choice);
    // Set before the connection, as the box only repeats what m_weekends already holds.
    m_weekendsBox->setChecked(m_weekends);
    // No refresh() is needed here: nothing it draws depends on the weekends choice.
    connect(m_weekendsBox, &QCheckBox::toggled, this, [this](bool on) { m_weekends = on; });
    row->addWidget(m_selector, 1);
    row->addWidget(m_weekendsBox);
    layout->addWidget(m_choice);
    auto* note =
        new QLabel(u"Yazılmış kayıtlar değişmez; değişiklik bundan sonra yazılacak günlere uygulanır."_s, this);
    note->setWordWrap(true);
    setThemedStyleSheet(note, u"color: @mutedText;"_s);
    layout->addWidget(note);
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_save = filledButton(u"Kaydet"_s, this);
    layout->addLayout(dialogButtonRow(m_cancel, m_save));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PlanEditDialog::save);
    refresh();
    // The loader is moved into the coroutine's own parameter, where it lives until the load ends;
    // the constructor has returned long before that.
    m_context.run(this, QString(), load(std::move(loader)));
}

// The choice is kept by name, so it can be set before the list of shifts has arrived.
void PlanEditDialog::chooseShift(const QString& name)
{
    m_shift = name;
    refresh();
}

UiTask PlanEditDialog::load(ShiftLoader loader)
{
    std::optional<QString> failure;
    QList<Shift> shifts;
    try {
        // Asks for today's shifts and not those of the plan's start, because a change applies only
        // to days still to be written.
        shifts = co_await loader(Clock::now().date());
    } catch (const std::exception& e) {
        failure = u"Vardiyalar yüklenemedi: "_s + friendlyError(e);
    }
    // After a failure the list is empty and m_loadError is set. That hides the choice and blocks
    // the save, and the dialog can then only be cancelled.
    m_shifts = shifts;
    m_loadError = failure;
    m_loading = false;
    // Has to come before the focus step: it makes the choice visible again, and the test below
    // looks at exactly that.
    refresh();
    // The choice was hidden while loading and the focus went on to "İptal": the shift takes it.
    if (!m_choice->isHidden() && !m_choice->isAncestorOf(focusWidget()))
        m_selector->setFocus();
    // Sent after a failed load too, so it means that loading is over and not that shifts are
    // there.
    Q_EMIT loaded();
}

void PlanEditDialog::save()
{
    // Without a finished and successful load the user has not seen the choice, so nothing may be
    // written from it.
    if (busy() || m_loading || m_loadError)
        return;
    writeOrAccept(m_writer, m_shift, m_weekends);
}

void PlanEditDialog::refresh()
{
    QList<SelectorItem<QString>> items;
    for (const personel::ShiftChoice& choice : choices())
        items.append({choice.name, choice.name, choice.times});
    m_selector->setItems(items);
    // Set after the items, so that the card looks the name up in the new list.
    m_selector->setValue(m_shift);
    m_progress->setVisible(m_loading);
    // A load error comes first; a write failure can only arise once a load has succeeded.
    const std::optional<QString> shown = m_loadError ? m_loadError : writeFailed();
    m_error->setText(shown.value_or(QString()));
    m_error->setVisible(!m_loading && shown.has_value());
    // Hidden while loading and after a failed load, but only disabled during a write, so the user
    // still sees what is being saved.
    m_choice->setVisible(!m_loading && !m_loadError);
    m_choice->setEnabled(!busy());
    m_cancel->setEnabled(!busy());
    m_save->setEnabled(!m_loading && !m_loadError && !busy());
}

namespace {

// A coroutine, so its arguments are taken by value: they live in its frame across the wait, where
// references to the caller's objects could be left hanging.
QCoro::Task<void> updateRow(PersonelRepository repo, PersonelAssignment row, QDateTime start, QDateTime end,
                            QString user)
{
    co_await conflictRefused(repo.update(std::move(row), std::move(start), std::move(end), std::move(user)));
}

QCoro::Task<void> endRunningPlan(PersonelRepository repo, PersonelPlan plan, QDateTime end, QString user,
                                 MessageSink* sink)
{
    // The order of the wrappers matters: fillFailureTold() is the inner one and deals with the
    // repository's outcome first, and conflictRefused() gets only what it lets through. The sink
    // is a plain pointer and must outlive the write.
    QCoro::Task<void> ending = fillFailureTold(repo.endPlan(std::move(plan), std::move(end), std::move(user)), sink);
    co_await conflictRefused(std::move(ending));
}

QCoro::Task<void> changePlan(PersonelRepository repo, PersonelPlan plan, QString shiftName, bool weekends)
{
    co_await conflictRefused(repo.updatePlan(std::move(plan), std::move(shiftName), weekends));
}

} // namespace

EditAssignmentDialog::Writer assignmentUpdater(PageContext context, PersonelAssignment row)
{
    // The context and the row are copied into the function, and each call passes on a fresh copy
    // of the row, so a second try after a failure starts from the same data. Repository and user
    // name are fetched at the write, not when the dialog opens.
    return {[context, row](QDateTime start, QDateTime end) {
                return updateRow(context.repository<PersonelRepository>(), row, std::move(start), std::move(end),
                                 context.session().userName());
            },
            u"Kayıt düzenlenemedi"_s};
}

EndPlanDialog::Writer planEnder(PageContext context, PersonelPlan plan)
{
    // Also hands over the page's message sink, which the other two writers do not need: ending a
    // plan can bring a fill failure that is told outside the dialog.
    return {[context, plan](QDateTime end) {
                return endRunningPlan(context.repository<PersonelRepository>(), plan, std::move(end),
                                      context.session().userName(), &context.messages());
            },
            u"Çalışma bitirilemedi"_s};
}

PlanEditDialog::Writer planUpdater(PageContext context, PersonelPlan plan)
{
    // Passes the chosen name and weekends with the plan as it was when the dialog opened; unlike
    // the other two writers it hands no user name to the repository.
    return {[context, plan](QString shiftName, bool weekends) {
                return changePlan(context.repository<PersonelRepository>(), plan, std::move(shiftName), weekends);
            },
            u"Çalışma düzenlenemedi"_s};
}

} // namespace talvoro
