/*
 * Builds and steers the modal dialog that gives machines a new part, for the current job, a time
 * range or one earlier run. The constructor creates the widgets, fits the height to the screen and
 * then starts the loading task. Edits change the dialog's state and call redraw; changes of the
 * time range also schedule a numbered, delayed preview load. The run permission, the button's
 * label and the preview text are all derived from one snapshot made by previewInput. Closing goes
 * through done, which refuses while the dialog is busy, and showAssignDialog waits for that end
 * and returns the stamp.
 */
#include "ui/assign/assign_dialog.h"

#include "core/acl.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/keep_room.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// The machine's list beside the form; on a low screen it and the form's view shrink to their least.
constexpr int kHistoryHeight = 520;
constexpr int kLeastHistory = 240;
constexpr int kLeastFormView = 200;
constexpr int kPartListHeight = 180;
} // namespace

// The writer is made from m_context, not from the parameter that was moved away, and this relies
// on m_context being declared before m_writer. The starting preset also sets the starting mode:
// shift gives range mode and active gives active mode, unless a segment is present, which outranks
// both.
AssignDialog::AssignDialog(PageContext context, QList<AssignTarget> targets, QList<Part> parts, bool range,
                           std::optional<PartRun> segment, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_targets(std::move(targets)), m_parts(std::move(parts)),
      m_segment(std::move(segment)), m_writer(std::make_shared<AssignRun>(m_context.repository<AssignRun>())),
      m_preset(range ? AssignPreset::shift : AssignPreset::active)
{
    setModal(true);
    // Must come before build, which copies the window title into the dialog's heading.
    setWindowTitle(assignDialogTitle(m_targets, m_segment.has_value()));
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    // The load gets the number stored when the timer was armed, so it stays tied to that request
    // even if m_previewNumber has moved on.
    connect(m_previewTimer, &QTimer::timeout, this, [this] { m_context.run(this, {}, loadPreview(m_timerNumber)); });
    build();
    // Hours left by an earlier change make the run button offer their recompute, and a recompute elsewhere (the
    // connection's return) takes the offer back.
    connect(&m_writer->pending(), &PendingSummaries::changed, this, [this] { redraw(); });
    // A failure's text counts the hours it left waiting: told anew once a recompute of them has ended.
    connect(&m_writer->pending(), &PendingSummaries::waitingRecomputed, this, &AssignDialog::redraw,
            Qt::QueuedConnection);
    // Needs the field made by build. A changed text already triggers a redraw through the
    // connection made there.
    m_coeffField->setText(firstCoeffText(m_targets));
    rebuildPartList();
    redraw();
    fitToScreen();
    if (!m_part)
        m_search->setFocus();
    m_context.run(this, {}, init());
}

void AssignDialog::fitToScreen()
{
    // Tall enough for the whole form where the screen has room, so a full-HD screen shows it without scrolling;
    // a smaller screen keeps the scrolling column. The layout is made again after each change of a least height:
    // a size hint read before that is the old one (it made the dialog as tall as the whole form on any screen).
    const auto hintHeight = [this] {
        layout()->activate();
        return sizeHint().height();
    };
    const int least = m_formScroll->minimumHeight();
    // Raised for one measurement only: with the view as tall as its content, the size hint is the
    // height that needs no scrolling. The former minimum is put back before the room is compared.
    m_formScroll->setMinimumHeight(m_formScroll->widget()->sizeHint().height());
    const int whole = hintHeight();
    m_formScroll->setMinimumHeight(least);
    // When no room is known the whole height stands for it, so the dialog opens at its full
    // height.
    const int room = dialogRoomHeight(this).value_or(whole);
    // A low screen (1366×768 less a taskbar, full HD at 150 %) has less room than even the least form: the form's
    // view and the machine's list give way, each down to a few rows, so that the buttons stay on the screen.
    if (const int excess = hintHeight() - room; excess > 0) {
        // The form and the list stand side by side, so each has to give up the full excess;
        // shrinking one alone would leave the other holding the height. With a least form height
        // of 400, an excess of 150 gives 250 for the form and 370 for the list, while an excess of
        // 300 stops at the limits 200 and 240.
        m_formScroll->setMinimumHeight(std::max(kLeastFormView, least - excess));
        if (m_historyPanel)
            m_historyPanel->setFixedHeight(std::max(kLeastHistory, kHistoryHeight - excess));
    }
    // The whole height, cut to the room but never below what the layout now needs. With whole 900,
    // room 700 and a need of 600 the dialog becomes 700 high and the form scrolls.
    resize(sizeHint().width(), std::max(hintHeight(), std::min(whole, room)));
}

AssignDialog::~AssignDialog() = default;

// Called once from the constructor. The signal connections come last, so the texts set while
// building run none of the handlers, which use widgets from all over the form.
void AssignDialog::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(dialogHeading(windowTitle(), this));

    auto* body = new QHBoxLayout();
    body->setSpacing(20);
    const DialogForm f = dialogForm(this, 560);
    QWidget* form = f.form;
    QVBoxLayout* v = f.column;

    if (m_targets.size() >= 2) {
        QStringList names;
        for (const AssignTarget& t : m_targets)
            names << t.machineText;
        v->addWidget(infoRow(u"Makinalar"_s, names.join(u", "_s), form));
    }
    if (m_segment) {
        // value(0) yields a default target instead of failing should the list be empty.
        v->addWidget(infoRow(u"Makina"_s, m_targets.value(0).machineText, form));
        v->addWidget(infoRow(u"Eski iş kodu"_s, m_segment->partId.isEmpty() ? u"(boş)"_s : m_segment->partId, form));
        v->addWidget(infoRow(u"Bölüm"_s, rangeText(m_segment->start) + u" – "_s + rangeText(m_segment->end), form));
        v->addSpacing(10);
    }

    v->addWidget(sectionTitle(u"YENİ İŞ KODU"_s, form));
    m_search = new QLineEdit(form);
    m_search->setPlaceholderText(u"İş kodu veya tanımı ara"_s);
    addSearchIcon(m_search, 18);
    v->addWidget(m_search);
    m_recentRow = new QWidget(form);
    auto* rh = new QHBoxLayout(m_recentRow);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(6);
    v->addWidget(m_recentRow);
    m_list = new QListWidget(form);
    m_list->setFixedHeight(kPartListHeight);
    setThemedStyleSheet(m_list, u"QListWidget { border: 1px solid @border; border-radius: 8px; }"_s);
    // The choice lives in m_part rather than in the list's selection; selectPart stores it and has
    // the list rebuilt.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(m_list);
    // The empty list's place, box and height: a search that finds nothing moves nothing below it.
    m_noMatch = mutedText(u"Aramaya uyan iş kodu yok."_s, form, 13);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setFixedHeight(kPartListHeight);
    setThemedStyleSheet(m_noMatch, u"color: @mutedText; border: 1px solid @border; border-radius: 8px;"_s);
    v->addWidget(m_noMatch);

    m_presetRow = new QWidget(form);
    auto* pv = new QVBoxLayout(m_presetRow);
    pv->setContentsMargins(0, 6, 0, 0);
    pv->setSpacing(6);
    pv->addWidget(sectionTitle(u"NE ZAMANDAN İTİBAREN?"_s, m_presetRow));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    // The order matters: presetButton finds a button by the integer value of its preset, so each
    // preset must stand here at the position equal to that value. A new preset needs its place in
    // both.
    for (AssignPreset p : {AssignPreset::active, AssignPreset::shift, AssignPreset::today, AssignPreset::lastHour,
                           AssignPreset::custom}) {
        QPushButton* b = choiceChip(presetLabel(p, std::nullopt), m_presetRow);
        connect(b, &QPushButton::clicked, this, [this, p] { selectPreset(p); });
        chips->addWidget(b);
        m_presetButtons << b;
    }
    chips->addStretch();
    pv->addLayout(chips);
    m_rangeRow = new QWidget(m_presetRow);
    auto* rr = new QHBoxLayout(m_rangeRow);
    rr->setContentsMargins(0, 12, 0, 0);
    rr->setSpacing(12);
    m_startField = new RangeField(u"Başlangıç"_s, m_rangeRow);
    m_endField = new RangeField(u"Bitiş"_s, m_rangeRow);
    rr->addWidget(m_startField, 1);
    rr->addWidget(m_endField, 1);
    pv->addWidget(m_rangeRow);
    v->addWidget(m_presetRow);

    m_coeffRow = new QWidget(form);
    auto* cv = new QVBoxLayout(m_coeffRow);
    cv->setContentsMargins(0, 6, 0, 0);
    cv->addWidget(sectionTitle(u"ADET KATSAYISI"_s, m_coeffRow));
    auto* ch = new QHBoxLayout();
    ch->setSpacing(12);
    auto* fieldBox = new QVBoxLayout();
    m_coeffField = new QLineEdit(m_coeffRow);
    m_coeffField->setFixedWidth(140);
    m_coeffField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addFieldPrefix(m_coeffField, u"× "_s);
    fieldBox->addWidget(m_coeffField);
    m_coeffError = new QLabel(u"Geçersiz"_s, m_coeffRow);
    setThemedStyleSheet(m_coeffError, u"color: @error;"_s);
    keepRoomWhenHidden(m_coeffError);
    fieldBox->addWidget(m_coeffError);
    ch->addLayout(fieldBox);
    ch->addWidget(mutedText(u"Her parça kaydı raporlarda ve canlı ekranda bu sayı kadar adet sayılır (ör. 2: bir "
                            "çevrimde 2 parça). Sıfırdan büyük olmalı; verim hesabı değişmez."_s,
                            m_coeffRow),
                  1);
    cv->addLayout(ch);
    v->addWidget(m_coeffRow);

    m_previewBox = new QFrame(form);
    auto* bh = new QHBoxLayout(m_previewBox);
    bh->setContentsMargins(12, 10, 12, 10);
    bh->setSpacing(10);
    m_previewIcon = new QLabel(m_previewBox);
    m_previewIcon->setFixedSize(18, 18);
    m_previewIcon->setAlignment(Qt::AlignTop);
    m_previewText = new QLabel(m_previewBox);
    m_previewText->setWordWrap(true);
    QFont pf = m_previewText->font();
    pf.setPixelSize(13);
    m_previewText->setFont(pf);
    bh->addWidget(m_previewIcon, 0, Qt::AlignTop);
    bh->addWidget(m_previewText, 1);
    v->addWidget(m_previewBox);

    m_alsoRow = new QWidget(form);
    auto* av = new QVBoxLayout(m_alsoRow);
    av->setContentsMargins(0, 0, 0, 0);
    av->setSpacing(2);
    // A text from the start: the room the row keeps in a range is that of the box with its line.
    m_alsoBox = new QCheckBox(u"Makinanın aktif işi de olsun"_s, m_alsoRow);
    av->addWidget(m_alsoBox);
    auto* sub = mutedText(u"Bundan sonra gelen parça kayıtları bu iş koduyla yazılır."_s, m_alsoRow);
    sub->setContentsMargins(24, 0, 0, 0);
    av->addWidget(sub);
    v->addWidget(m_alsoRow);

    v->addWidget(sectionTitle(u"İŞ KODU NOTU"_s, form));
    m_note = new QPlainTextEdit(form);
    const int line = m_note->fontMetrics().lineSpacing();
    // Room for three to five lines of text plus 12. With a line spacing of 16 that is 60 to 92
    // pixels, and longer notes scroll.
    m_note->setMinimumHeight(3 * line + 12);
    m_note->setMaximumHeight(5 * line + 12);
    v->addWidget(m_note);
    auto* nh = new QHBoxLayout();
    m_noteCount = mutedText(QString(), form);
    keepRoomWhenHidden(m_noteCount);
    nh->addWidget(m_noteCount);
    nh->addStretch();
    m_saveNote = new QPushButton(u"Notu kaydet"_s, form);
    setThemedIcon(m_saveNote, u"save"_s, u"@primary"_s, 18);
    // Push buttons in a QDialog are auto-default, so without this Enter in one of the fields could
    // press the button and save the note.
    m_saveNote->setAutoDefault(false);
    keepRoomWhenHidden(m_saveNote);
    nh->addWidget(m_saveNote);
    v->addLayout(nh);

    m_recompute = addRecomputeLines(f);
    m_formScroll = f.scroll;
    body->addWidget(f.scroll);

    // For several machines or a segment this is skipped, and m_historyPanel and m_historyBox stay
    // null. Code that touches them has to check first, as fitToScreen does.
    if (showHistory()) {
        m_historyPanel = new QWidget(this);
        m_historyPanel->setFixedSize(380, kHistoryHeight);
        auto* hv = new QVBoxLayout(m_historyPanel);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->addWidget(sectionTitle(historyTitle(historyDays(m_context.session().rightsCode())), m_historyPanel));
        auto* frame = new QFrame(m_historyPanel);
        // The name limits the border rule to this frame; a plain QFrame rule would also reach the
        // scroll area inside, which is a QFrame too.
        frame->setObjectName(u"historyFrame"_s);
        setThemedStyleSheet(frame, u"#historyFrame { border: 1px solid @border; border-radius: 8px; }"_s);
        auto* fs = new QScrollArea(frame);
        fs->setWidgetResizable(true);
        fs->setFrameShape(QFrame::NoFrame);
        auto* inner = new QWidget(fs);
        m_historyBox = new QVBoxLayout(inner);
        m_historyBox->setContentsMargins(10, 4, 10, 4);
        m_historyBox->setSpacing(0);
        fs->setWidget(inner);
        auto* fl = new QVBoxLayout(frame);
        // One pixel on each side keeps the scroll area from covering the frame's border.
        fl->setContentsMargins(1, 1, 1, 1);
        fl->addWidget(fs);
        hv->addWidget(frame, 1);
        body->addWidget(m_historyPanel, 0, Qt::AlignTop);
    }
    outer->addLayout(body, 1);

    // The run is the dialog's one filled button; "Vazgeç" stays flat beside it.
    outer->addLayout(dialogButtons(this, u"Vazgeç"_s, QString(), &m_cancel, &m_run));
    // Enter while typing in a field must neither close the dialog nor start a write.
    for (QPushButton* b : {m_cancel, m_run})
        b->setAutoDefault(false);
    keepWidthForLabels(m_run, {u"Aktif işi değiştir"_s, u"Kayıtları güncelle"_s, u"Özetleri yeniden hesapla"_s,
                               u"9999999 kaydı güncelle"_s,
                               QString::number(m_targets.size()) + u" makinanın aktif işini değiştir"_s});

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The returned task is dropped; a QCoro coroutine runs on without it. The same holds for
    // saveNote below.
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        rebuildPartList();
        redraw();
    });
    connect(m_coeffField, &QLineEdit::textChanged, this, &AssignDialog::redraw);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        // Cuts an overlong note, so 520 pasted characters become 500. Setting the text enters this
        // handler once more, where the length now fits and only the redraw runs. It also puts the
        // cursor at the start, hence the move to the end. Without the right to edit, a longer
        // stored note is shown uncut.
        if (canEditNote() && m_note->toPlainText().size() > kNoteLimit) {
            QString t = m_note->toPlainText().left(kNoteLimit);
            m_note->setPlainText(t);
            m_note->moveCursor(QTextCursor::End);
        }
        redraw();
    });
    connect(m_saveNote, &QPushButton::clicked, this, [this] { saveNote(); });
    connect(m_alsoBox, &QCheckBox::toggled, this, [this](bool on) {
        m_alsoActive = on;
        redraw();
    });
    for (RangeField* f : {m_startField, m_endField}) {
        connect(f, &RangeField::edited, this, &AssignDialog::onRangeEdited);
        connect(f, &RangeField::pickRequested, this, [this, f] { pick(f); });
    }
}

// A segment wins over the preset. Otherwise each preset except active, custom included, means a
// range.
AssignMode AssignDialog::mode() const
{
    if (m_segment)
        return AssignMode::segment;
    return m_preset == AssignPreset::active ? AssignMode::active : AssignMode::range;
}

// The server's time once it is known, the local clock until then. The stored time does not advance
// by itself, so checks made between two updates of it use the same moment.
QDateTime AssignDialog::now() const
{
    return m_serverTime.value_or(Clock::now());
}

std::optional<QDateTime> AssignDialog::parse(const QString& text) const
{
    return parseDateTimeInput(text, now());
}

std::optional<QDateTime> AssignDialog::start() const
{
    return parse(m_startField->edit()->text());
}

std::optional<QDateTime> AssignDialog::end() const
{
    return parse(m_endField->edit()->text());
}

// Empty means no error, which is also the answer in active and segment mode, where the two fields
// are not used. The upper limit is 86400 seconds after the server's time, so a server time of
// 10:00 on the 5th allows up to 10:00 on the 6th. Before the server's time is known no upper limit
// is passed, but schedulePreview loads nothing then either.
std::optional<QString> AssignDialog::rangeError() const
{
    if (mode() != AssignMode::range)
        return std::nullopt;
    const QString code = m_context.session().rightsCode();
    std::optional<QDateTime> latest;
    if (m_serverTime)
        latest = m_serverTime->addSecs(86400);
    return rangeErrorOf(start(), end(), assignMinDate(code, now()), assignTooFarBack(code), latest);
}

// Outside active mode the field does not count and the factor is 1, so unreadable text left in it
// cannot affect a range or segment. In active mode an empty result means that the text is not a
// usable factor.
std::optional<double> AssignDialog::coeff() const
{
    if (mode() != AssignMode::active)
        return 1.0;
    return parseCoeff(m_coeffField->text());
}

bool AssignDialog::showHistory() const
{
    return m_targets.size() == 1 && !m_segment;
}

// Collects the dialog's state anew at each call, reading the fields' current texts. canRun,
// actionLabel and previewText all start from it, so the button and the explanation follow the same
// facts. A value that should influence them has to be added here.
AssignPreviewInput AssignDialog::previewInput() const
{
    AssignPreviewInput in;
    in.targets = m_targets;
    in.mode = mode();
    if (m_part)
        in.partId = m_part->partId;
    in.coeff = coeff();
    in.busy = busy();
    in.serverTimeKnown = m_serverTime.has_value();
    in.rangeError = rangeError();
    in.preview = m_preview;
    in.alsoActive = m_alsoActive;
    in.pendingHours = m_writer->hoursLeft().count > 0; // its own: others' are the background's
    return in;
}

bool AssignDialog::canRun() const
{
    return assignCanRun(previewInput());
}

QString AssignDialog::actionLabel() const
{
    return assignActionLabel(previewInput());
}

PreviewText AssignDialog::previewText() const
{
    return assignPreviewText(previewInput());
}

bool AssignDialog::canEditNote() const
{
    return m_context.session().isAllowed(Acl::kTagPartEditor);
}

// False while no part is chosen. Blanks around the typed text do not count: with "abc" stored,
// "abc " is no change.
bool AssignDialog::noteChanged() const
{
    return m_part && m_note->toPlainText().trimmed() != m_part->note;
}

QPushButton* AssignDialog::presetButton(AssignPreset preset) const
{
    return m_presetButtons.value(int(preset));
}

// An id that is not in m_parts leaves the current choice and note as they are.
void AssignDialog::selectPart(const QString& partId)
{
    for (const Part& p : m_parts) {
        if (p.partId != partId)
            continue;
        // Set before the note's text: that change runs redraw at once, and noteChanged would
        // otherwise compare the new note with the former part's.
        m_part = p;
        m_note->setPlainText(p.note);
        rebuildPartList();
        redraw();
        return;
    }
}

void AssignDialog::selectPreset(AssignPreset preset)
{
    applyPreset(preset);
    redraw();
    schedulePreview(true);
}

void AssignDialog::applyPreset(AssignPreset preset)
{
    // Read before the fields are rewritten, since it tells presetBounds whether the present texts
    // form a usable range.
    const bool readable = start() && end();
    const auto bounds = presetBounds(preset, now(), m_shiftStart, readable);
    m_preset = preset;
    if (bounds) {
        // Set quietly, because an edited signal would run onRangeEdited and turn the preset just
        // chosen into custom. When presetBounds gives nothing, both fields keep their texts.
        m_startField->setTextQuietly(rangeText(bounds->first));
        m_endField->setTextQuietly(rangeText(bounds->second));
    }
    // Comes last, as it reads the end back from the field written above.
    updateAlsoActive();
}

// Overwrites m_alsoActive, so each new preset or edit of the range replaces a choice made by hand
// in the box.
void AssignDialog::updateAlsoActive()
{
    m_alsoActive = alsoActiveFor(end(), now());
}

void AssignDialog::onRangeEdited()
{
    m_preset = AssignPreset::custom;
    updateAlsoActive();
    redraw();
    schedulePreview(false);
}

void AssignDialog::pick(RangeField* field)
{
    // Text that cannot be read opens the picker at the current time.
    const QDateTime initial = parse(field->edit()->text()).value_or(now());
    // The picker is limited by whole days, while rangeError checks the exact time. At 15:30 on the
    // 5th the last day offered is the 6th, yet 16:00 on the 6th is still past the limit once the
    // server's time is known.
    const PickBounds bounds{initial, assignMinDate(m_context.session().rightsCode(), now()).date(),
                            now().addSecs(86400).date()};
    field->pickWithin(this, bounds);
}

// Drops the preview for the old bounds and arms the timer for a new one where a load makes sense.
// The number is raised even when no load follows, so a load still under way no longer carries the
// latest one.
void AssignDialog::schedulePreview(bool immediately)
{
    m_previewTimer->stop();
    if (m_closed)
        return;
    m_timerNumber = ++m_previewNumber;
    m_preview.reset();
    // Until the server's time is known, an error already shown stays in place.
    if (m_serverTime)
        m_error.reset();
    redraw();
    if (mode() == AssignMode::active)
        return;
    // In segment mode rangeError is empty, so just the server's time is needed. A preset loads at
    // once; typing waits 500 ms, and each edit starts the wait again: edits at 0, 200 and 400 ms
    // give one load at 900 ms.
    if (!rangeError() && m_serverTime)
        m_previewTimer->start(immediately ? 0 : 500);
}

// QDialog sends accept, reject, Escape and the window's close button through here, so this one
// check keeps the dialog open during a write. m_closed then stops schedulePreview from arming the
// timer again.
void AssignDialog::done(int result)
{
    if (busy())
        return;
    m_closed = true;
    m_previewTimer->stop();
    AppDialog::done(result);
}

// The arguments are taken by value because the coroutine outlives the call. The target of `wrote`
// has to stay valid until the task ends, as it is written after the wait.
QCoro::Task<std::optional<QDateTime>> showAssignDialog(QWidget* parent, PageContext context,
                                                       QList<AssignTarget> targets, QList<Part> parts, bool range,
                                                       std::optional<PartRun> segment, bool* wrote)
{
    DialogHandle<AssignDialog> dialog(
        new AssignDialog(std::move(context), std::move(targets), std::move(parts), range, std::move(segment), parent));
    co_await openAndWait(dialog.get());
    std::optional<QDateTime> result;
    // The dialog may have been destroyed with its parent during the wait, so the handle is tested
    // before each use. In that case the result is empty and `wrote` becomes false.
    if (dialog)
        result = dialog->stamp();
    if (wrote)
        *wrote = dialog && (result || dialog->writeTried());
    co_return result;
}

} // namespace talvoro
