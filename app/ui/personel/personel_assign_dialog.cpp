/*
 * Lets the user tick machines or people, set a period and a shift, and confirm the records this
 * gives. AssignChoiceRow only paints a line and reports presses; the dialog holds the selection
 * and tells each row its state. Edits go into m_form, and refresh() then redraws the fields, the
 * problem line and the button from it. The shifts come asynchronously from the loader, at opening
 * and again when the start moves to another date. Confirming opens a preview; once that is
 * accepted, the result is kept and the dialog closes.
 */
#include "ui/personel/personel_assign_dialog.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/turkish.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Holds both text lines: the title takes y 5 to 24 and the subtitle y 26 to 42, which leaves 3
// pixels under it.
constexpr int kChoiceRowHeight = 46;
// The check box is painted from x 14 to 32, so the text starts 12 pixels after it.
constexpr int kChoiceTextLeft = 44;

} // namespace

AssignChoiceRow::AssignChoiceRow(AssignChoice choice, QWidget* parent) : QWidget(parent), m_choice(std::move(choice))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedHeight(kChoiceRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_choice.subtitle.isEmpty() ? m_choice.title : m_choice.title + u", "_s + m_choice.subtitle);
    setToolTip(m_choice.subtitle.isEmpty() ? m_choice.title : m_choice.title + u"\n"_s + m_choice.subtitle);
}

// Emits no signal: toggled comes only from the user's press or key, so the dialog can set every
// row from its selection without calling itself again.
void AssignChoiceRow::setTicked(bool on)
{
    if (m_ticked == on)
        return;
    m_ticked = on;
    update();
}

QSize AssignChoiceRow::sizeHint() const
{
    return {320, kChoiceRowHeight};
}

QSize AssignChoiceRow::minimumSizeHint() const
{
    return {160, kChoiceRowHeight};
}

QRect AssignChoiceRow::titleRect() const
{
    // Without a subtitle the title is centred: (46 - 20) / 2 puts it at y 13 instead of 5.
    const int top = m_choice.subtitle.isEmpty() ? (height() - 20) / 2 : 5;
    return QRect(kChoiceTextLeft, top, width() - kChoiceTextLeft - 12, 20);
}

void AssignChoiceRow::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the centre of the 1 pixel focus line on whole pixels, so it is
    // sharp and not cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_ticked || m_hover || hasFocus()) {
        // A ticked row is tinted with the primary colour at 0.11, or 0.16 under the pointer; an
        // unticked one gets 0.06 of the text colour, and only when hovered or focused.
        const double tint = m_ticked ? (m_hover ? 0.16 : 0.11) : 0.06;
        p.setPen(hasFocus() ? QPen(AppColors::withOpacity(c.primary, 0.6), 1) : Qt::NoPen);
        p.setBrush(AppColors::withOpacity(m_ticked ? c.primary : c.text, tint));
        p.drawRoundedRect(box, 8, 8);
    }
    paintGridCheckBox(p, QRectF(14, (height() - 18) / 2.0, 18, 18), m_ticked, isEnabled(), c.primary, c.mutedText);
    QFont title = font();
    title.setPixelSize(14);
    title.setWeight(QFont::DemiBold);
    p.setFont(title);
    p.setPen(c.text);
    const QRect t = titleRect();
    p.drawText(t, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(m_choice.title, Qt::ElideRight, t.width()));
    if (!m_choice.subtitle.isEmpty()) {
        QFont sub = font();
        sub.setPixelSize(12);
        p.setFont(sub);
        p.setPen(c.mutedText);
        // QRect::bottom() is the last row inside the rectangle, so a title from y 5 with height 20
        // has its bottom at 24 and the subtitle starts at 26.
        const QRect s(t.left(), t.bottom() + 2, t.width(), 17);
        p.drawText(s, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(sub).elidedText(m_choice.subtitle, Qt::ElideRight, s.width()));
    }
}

void AssignChoiceRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // The press is accepted so that this row, and not its parent, receives the matching
        // release.
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AssignChoiceRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both a press that began on this row and a release inside it; dragging off the
    // row before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) {
        // Sends the state asked for and leaves m_ticked alone. The tick changes when the receiver
        // calls setTicked(), so without a connected receiver a press shows nothing.
        Q_EMIT toggled(!m_ticked);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AssignChoiceRow::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding Space down toggles once instead of flickering between the
    // two states.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        Q_EMIT toggled(!m_ticked);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AssignChoiceRow::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void AssignChoiceRow::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

PersonelAssignDialog::PersonelAssignDialog(PageContext context, QString title, QList<AssignChoice> choices,
                                           QString emptyText, ShiftLoader loader, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_title(std::move(title)), m_choices(std::move(choices)),
      m_loader(std::move(loader))
{
    setObjectName(u"PersonelAssignDialog"_s);
    setWindowTitle(m_title);
    resize(560, 600);
    // Set before the fields are built, because the start field and the first load both take their
    // value from it.
    m_form.start = Clock::now();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* head = dialogTitle(m_title, this);
    head->setWordWrap(true);
    layout->addWidget(head);
    m_searchField = new QLineEdit(this);
    m_searchField->setPlaceholderText(u"Ara"_s);
    m_searchField->setClearButtonEnabled(true);
    addSearchIcon(m_searchField, 18);
    connect(m_searchField, &QLineEdit::textChanged, this, &PersonelAssignDialog::setSearch);
    layout->addWidget(m_searchField);
    // The choices: dense two-line lines in a framed, scrolling list; a line toggles wherever it is pressed.
    auto* listFrame = new QScrollArea(this);
    listFrame->setObjectName(u"assignChoices"_s);
    listFrame->setWidgetResizable(true);
    listFrame->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(u"assignChoicesBody"_s);
    auto* rows = new QVBoxLayout(m_list);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(2);
    for (const AssignChoice& choice : m_choices) {
        auto* row = new AssignChoiceRow(choice, m_list);
        const QString id = choice.id;
        // The id is captured by value: the loop's reference ends with this pass, while the
        // connection lives as long as the row and the dialog.
        connect(row, &AssignChoiceRow::toggled, this, [this, id](bool on) { setTicked(id, on); });
        rows->addWidget(row);
        m_rows << row;
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    listFrame->setWidget(m_list);
    setThemedStyleSheet(listFrame,
                        u"QScrollArea#assignChoices { border: 1px solid @border; border-radius: 10px;"
                        " background: @surface; } QWidget#assignChoicesBody { background: @surface; }"_s);
    layout->addWidget(listFrame, 1);
    // The hidden list keeps its place in the layout but takes no room; the label gets the same
    // stretch factor and fills the space in its stead.
    if (m_choices.isEmpty()) {
        listFrame->hide();
        m_empty = new QLabel(emptyText, this);
        m_empty->setAlignment(Qt::AlignCenter);
        setThemedStyleSheet(m_empty, u"color: @mutedText;"_s);
        layout->addWidget(m_empty, 1);
    }
    auto* times = new QHBoxLayout;
    times->setSpacing(10);
    m_startField = new DateTimeInput(u"Başlangıç"_s, m_form.start, false, std::nullopt, {}, this);
    m_endField = new DateTimeInput(u"Bitiş"_s, std::nullopt, true, u"Yok (devam ediyor)"_s, {}, this);
    times->addWidget(m_startField, 1);
    times->addWidget(m_endField, 1);
    layout->addLayout(times);
    connect(m_startField, &DateTimeInput::changed, this, &PersonelAssignDialog::startChanged);
    connect(m_endField, &DateTimeInput::changed, this, [this](std::optional<QDateTime> value, bool valid) {
        m_form.endValid = valid;
        // Here an empty value means "no end", so only the valid flag can tell it from unreadable
        // text. While the text is invalid, the last good end stays in the form.
        if (valid)
            m_form.end = value;
        refresh();
    });
    m_progress = new QProgressBar(this);
    // Equal minimum and maximum make Qt show a moving busy bar, as the length of a load is not
    // known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    setThemedStyleSheet(m_problem, u"color: @error;"_s);
    layout->addWidget(m_problem);
    m_shiftRow = new QWidget(this);
    auto* shiftLayout = new QVBoxLayout(m_shiftRow);
    shiftLayout->setContentsMargins(0, 0, 0, 0);
    auto* choice = new QHBoxLayout;
    // The card's values are indexes into m_form.shifts, with -1 for no choice; refresh() must
    // therefore renew the items whenever that list changes.
    m_shiftCard = new SelectorCard<int>(
        u"VARDİYA"_s, u"schedule"_s, -1, {}, [this](const int& i) { chooseShift(i); }, m_shiftRow);
    m_weekendsBox = new QCheckBox(u"Hafta sonu"_s, m_shiftRow);
    connect(m_weekendsBox, &QCheckBox::toggled, this, &PersonelAssignDialog::setWeekends);
    choice->addWidget(m_shiftCard, 1);
    choice->addWidget(m_weekendsBox);
    shiftLayout->addLayout(choice);
    m_summary = new QLabel(m_shiftRow);
    m_summary->setWordWrap(true);
    shiftLayout->addWidget(m_summary);
    layout->addWidget(m_shiftRow);
    m_cancel = new QPushButton(u"İptal"_s, this);
    m_assign = filledButton(u"Ata"_s, this);
    layout->addLayout(dialogButtonRow(m_cancel, m_assign));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_assign, &QPushButton::clicked, this, [this] { confirm(); });
    m_searchField->setFocus();
    // Draws the opening state before the load begins; loadShifts() calls refresh() again when it
    // is done.
    refresh();
    m_context.run(this, QString(), loadShifts(m_form.start.date()));
}

// Failures of the loader are caught here and become the form's loadError, so the user reads them
// inside the dialog. The shiftsLoaded signal follows a failed load as well as a good one.
UiTask PersonelAssignDialog::loadShifts(QDate day)
{
    std::optional<QString> failure;
    QList<Shift> shifts;
    try {
        shifts = co_await m_loader(day);
    } catch (const std::exception& e) {
        failure = u"Vardiyalar yüklenemedi: "_s + friendlyError(e);
    }
    // A reload keeps the form usable while it runs; its result is applied like the first.
    if (failure) {
        // The shifts and the choice of an earlier load are left as they were; only the error is
        // added.
        m_form.loadError = failure;
    } else {
        m_form.shifts = shifts;
        // Uses the start as it stands after the wait, not as it was when the load began, and
        // replaces a shift chosen by hand in the meantime.
        m_form.shift = personel::shiftAt(m_form.start, shifts);
        m_form.loadError.reset();
    }
    m_form.loading = false;
    refresh();
    Q_EMIT shiftsLoaded();
}

void PersonelAssignDialog::startChanged(std::optional<QDateTime> value, bool valid)
{
    m_form.startValid = valid;
    if (value) {
        const QDate before = m_form.start.date();
        m_form.start = *value;
        // A shift picked by hand gives way to the one holding the new start.
        m_form.shift = personel::shiftAt(*value, m_form.shifts);
        // Another time on the same day, say 08:00 to 09:30, is served from the loaded list. A new
        // date picks from the old list first and again once its own shifts arrive.
        if (value->date() != before)
            m_context.run(this, QString(), loadShifts(value->date()));
    }
    refresh();
}

AssignChoiceRow* PersonelAssignDialog::choiceRow(const QString& id) const
{
    for (AssignChoiceRow* row : m_rows)
        if (row->choice().id == id)
            return row;
    return nullptr;
}

// Only hides rows: a ticked choice that no longer matches stays in m_selected and is still
// assigned.
void PersonelAssignDialog::setSearch(const QString& text)
{
    m_search = text;
    for (AssignChoiceRow* row : std::as_const(m_rows)) {
        const AssignChoice& c = row->choice();
        row->setHidden(!matchesSearch(m_search, {c.title, c.subtitle}));
    }
}

bool PersonelAssignDialog::isListed(const QString& id) const
{
    const AssignChoiceRow* row = choiceRow(id);
    // Goes by the search alone: a row merely scrolled out of view counts as listed, and an unknown
    // id does not.
    return row && !row->isHidden();
}

// The one place that changes m_selected, keeping it free of duplicates and in ticking order.
// Ticking A and B, then unticking and ticking A again, gives B, A.
void PersonelAssignDialog::setTicked(const QString& id, bool on)
{
    if (on && !m_selected.contains(id))
        m_selected << id;
    if (!on)
        m_selected.removeAll(id);
    for (AssignChoiceRow* row : std::as_const(m_rows))
        row->setTicked(m_selected.contains(row->choice().id));
    m_form.selected = int(m_selected.size());
    refresh();
}

void PersonelAssignDialog::chooseShift(int index)
{
    // An index outside the list, such as the card's -1, leaves the chosen shift as it is.
    if (index >= 0 && index < m_form.shifts.size())
        m_form.shift = m_form.shifts[index];
    refresh();
}

void PersonelAssignDialog::setWeekends(bool on)
{
    m_form.weekends = on;
    // Called both by the check box and from code. Setting the box emits toggled and enters this
    // method again, where the box already agrees, so it ends after one round.
    if (m_weekendsBox->isChecked() != on)
        m_weekendsBox->setChecked(on);
    refresh();
}

void PersonelAssignDialog::refresh()
{
    // One moment serves the quick picks and the summary, so they cannot disagree within one
    // drawing.
    const QDateTime now = Clock::now();
    QList<QuickPick> picks{{u"Şimdi"_s, now}};
    // Offered only while a shift is running. If it began today at 07:00, the picks are today 07:00
    // and yesterday 07:00.
    if (const std::optional<QDateTime> running = personel::runningShiftStart(now, m_form.shifts)) {
        picks.append({u"Vardiya başı"_s, *running});
        picks.append({u"Dün vardiya başı"_s, running->addDays(-1)});
    }
    m_startField->setQuickPicks(picks);
    m_endField->setQuickPicks({{u"Şimdi"_s, now}});

    QList<SelectorItem<int>> items;
    int current = -1;
    for (int i = 0; i < m_form.shifts.size(); ++i) {
        const Shift& s = m_form.shifts[i];
        items.append({i, s.name, personel::shiftTimes(s)});
        // The shift is found again by its value, as a reload replaces the list. Of equal entries
        // the first is shown; if none matches, the card gets -1.
        if (m_form.shift && *m_form.shift == s && current < 0)
            current = i;
    }
    m_shiftCard->setItems(items);
    m_shiftCard->setValue(current);

    const std::optional<QString> problem = personel::assignProblem(m_form);
    m_progress->setVisible(m_form.loading);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(!m_form.loading && problem.has_value());
    m_shiftRow->setVisible(!m_form.loading && !problem);
    const personel::SummaryLine summary = personel::assignSummary(personel::assignRanges(m_form), now);
    m_summary->setText(summary.text);
    setThemedStyleSheet(m_summary, u"color: %1;"_s.arg(summary.error ? u"@error"_s : u"@mutedText"_s));
    m_assign->setText(personel::assignButtonText(m_form.selected));
    m_assign->setEnabled(personel::assignEnabled(m_form));
}

QCoro::Task<void> PersonelAssignDialog::confirm()
{
    return m_context.run(this, QString(), previewBody());
}

UiTask PersonelAssignDialog::previewBody()
{
    // The shift is dereferenced right after this, so the check has to fail for a form that has
    // none.
    if (!personel::assignEnabled(m_form))
        co_return;
    const Shift shift = *m_form.shift;
    const QDateTime now = Clock::now();
    // An end still ahead counts as continuing: at 14:00, an end of 18:00 continues, while 12:00 or
    // exactly 14:00 does not.
    const bool continuing = !m_form.end || *m_form.end > now;
    const QList<PreviewRow> preview = assignmentPreview(m_form.start, m_form.end, shift, now, m_form.weekends);
    DialogHandle<PreviewDialog> dialog(new PreviewDialog(m_title, preview, continuing, shift.name, this));
    if (m_writer)
        dialog->setWriter(previewWriter(shift, preview, continuing));
    m_preview = dialog.get();
    const int answer = co_await openAndWait(dialog.get());
    // The handle is empty when the preview was destroyed during the wait, for instance together
    // with this dialog; members must not be touched then.
    if (!dialog)
        co_return;
    // The preview told it may be stored; left open, this form would offer it for a second save.
    if (closeAfter(dialog.get()))
        co_return;
    if (answer != QDialog::Accepted)
        co_return;
    // Stored before accept(), since whoever waits for the dialog to close reads result() next.
    m_result = resultOf(shift, preview, continuing, dialog->result());
    accept();
}

AssignResult PersonelAssignDialog::resultOf(const Shift& shift, const QList<PreviewRow>& preview, bool continuing,
                                            QList<TimeRange> rows) const
{
    // The ids, period and weekends come from the form at the time of the call, while shift,
    // preview and continuing are those the preview was opened with.
    return AssignResult{m_selected,
                        m_form.start,
                        m_form.end,
                        shift,
                        m_form.weekends,
                        std::move(rows),
                        personel::filledUntil(preview, continuing),
                        continuing};
}

// The preview is this dialog's child and calls it only while both are open.
PreviewDialog::Writer PersonelAssignDialog::previewWriter(Shift shift, QList<PreviewRow> preview, bool continuing)
{
    // The writer's own failure is the whole text; anything else reads as the page's notice would.
    return {[this, shift, preview, continuing](QList<TimeRange> rows) {
                // Runs at each confirmation, so another try after a failed write carries the rows
                // as the user has edited them since.
                return m_writer(resultOf(shift, preview, continuing, std::move(rows)));
            },
            u"Atama yapılamadı"_s};
}

} // namespace talvoro
