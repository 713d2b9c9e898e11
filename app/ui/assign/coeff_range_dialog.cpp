/*
 * Lets the user pick a time range of one machine, choose a part recorded in it and give that
 * part's records a new coefficient. A preset or an edited field goes through scheduleLoad, whose
 * timer starts load; the blocks found fill the part list, and choosing a row fills the coefficient
 * field. The summary, the button and the run are all worked out from the same selection,
 * coefficient and range, and redraw brings the widgets in line after each change. Loads are
 * numbered so that a late answer cannot replace a newer range, and nothing loads until init has
 * the server's time.
 */
#include "ui/assign/coeff_range_dialog.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/count_coeff.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/assign_run.h"
#include "data/coeff_change.h"
#include "data/pending_summaries.h"
#include "data/session.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/assign_dialog_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/keep_room.h"

#include <QBoxLayout>

#include <algorithm>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The order matters: the chips are created from this array, and presetButton and redraw match a
// chip to its preset by position.
const AssignPreset kPresets[] = {AssignPreset::shift, AssignPreset::today, AssignPreset::lastHour,
                                 AssignPreset::custom};
// The list of the range's parts keeps one height whatever it holds (it scrolls over more rows): a range typed or
// loaded moves nothing below it.
constexpr int kPartsHeight = 260;
// On a low screen the form's view gives way down to this and scrolls.
constexpr int kLeastFormView = 200;

} // namespace

// Draws the form once before the server's time is known, with the presets disabled, then starts
// init, which fills the range and asks for the first load. The change object is shared so that a
// run can hold it too.
CoeffRangeDialog::CoeffRangeDialog(PageContext context, QString machineId, QString machineText, QList<Part> parts,
                                   QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_machineId(std::move(machineId)),
      m_machineText(std::move(machineText)), m_parts(std::move(parts)),
      m_change(std::make_shared<CoeffChange>(m_context.repository<CoeffChange>()))
{
    setModal(true);
    setWindowTitle(m_machineText + u" · Geçmişe katsayı uygula"_s);
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // Passes the number given when the timer was set, so load can tell whether a newer request has
    // overtaken it.
    connect(m_timer, &QTimer::timeout, this, [this] { m_context.run(this, {}, load(m_timerNumber)); });
    build();
    // A failure's text counts the hours it left waiting: told anew once a recompute of them has ended.
    connect(&PendingSummaries::of(m_change->repository().database()), &PendingSummaries::waitingRecomputed, this,
            &CoeffRangeDialog::redraw, Qt::QueuedConnection);
    redraw();
    m_context.run(this, {}, init());
}

CoeffRangeDialog::~CoeffRangeDialog() = default;

void CoeffRangeDialog::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    outer->addWidget(dialogHeading(windowTitle(), this));

    const DialogForm f = dialogForm(this, kLeastFormView);
    QWidget* form = f.form;
    QVBoxLayout* v = f.column;

    v->addWidget(sectionTitle(u"ARALIK"_s, form));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    for (AssignPreset p : kPresets) {
        // The shift's start is not known yet; redraw sets the label again once init has read it.
        QPushButton* b = choiceChip(presetLabel(p, std::nullopt), form);
        connect(b, &QPushButton::clicked, this, [this, p] { selectPreset(p); });
        chips->addWidget(b);
        m_presetButtons << b;
    }
    chips->addStretch();
    v->addLayout(chips);
    auto* rr = new QHBoxLayout();
    rr->setSpacing(12);
    m_startField = new RangeField(u"Başlangıç"_s, form);
    m_endField = new RangeField(u"Bitiş"_s, form);
    rr->addWidget(m_startField, 1);
    rr->addWidget(m_endField, 1);
    v->addLayout(rr);

    v->addWidget(sectionTitle(u"ARALIKTAKİ PARÇALAR"_s, form));
    auto* partsScroll = new QScrollArea(form);
    m_partsArea = partsScroll;
    partsScroll->setObjectName(u"partsArea"_s);
    setThemedStyleSheet(partsScroll, u"#partsArea { border: 1px solid @border; border-radius: 8px; }"_s);
    partsScroll->setWidgetResizable(true);
    partsScroll->setFixedHeight(kPartsHeight);
    m_partsInner = new QWidget(partsScroll);
    m_partsLayout = new QVBoxLayout(m_partsInner);
    m_partsLayout->setContentsMargins(0, 0, 0, 0);
    m_partsLayout->setSpacing(0);
    // The message stays the first item of this layout and the stretch the last; rebuildParts
    // inserts its rows between them.
    m_message = mutedText(QString(), m_partsInner, 13);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(12, 24, 12, 24);
    m_partsLayout->addWidget(m_message);
    m_partsLayout->addStretch();
    partsScroll->setWidget(m_partsInner);
    v->addWidget(partsScroll);

    v->addWidget(sectionTitle(u"YENİ KATSAYI"_s, form));
    auto* ch = new QHBoxLayout();
    ch->setSpacing(12);
    auto* fb = new QVBoxLayout();
    m_coeffField = new QLineEdit(form);
    m_coeffField->setFixedWidth(140);
    m_coeffField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    addFieldPrefix(m_coeffField, u"× "_s);
    fb->addWidget(m_coeffField);
    m_coeffError = new QLabel(u"Geçersiz"_s, form);
    setThemedStyleSheet(m_coeffError, u"color: @error;"_s);
    keepRoomWhenHidden(m_coeffError); // a wrong number typed moves nothing below it
    fb->addWidget(m_coeffError);
    ch->addLayout(fb);
    ch->addWidget(mutedText(u"Her parça kaydı raporlarda ve canlı ekranda bu sayı kadar adet sayılır (ör. 2: bir "
                            "çevrimde 2 parça). Sıfırdan büyük olmalı; verim hesabı değişmez."_s,
                            form),
                  1);
    v->addLayout(ch);

    m_summary = new QLabel(form);
    m_summary->setWordWrap(true);
    m_summary->setObjectName(u"summaryBox"_s);
    setThemedStyleSheet(m_summary,
                        u"#summaryBox { background: @overlay/5; border: 1px solid @border;"
                        " border-radius: 8px; padding: 10px 12px; }"_s);
    v->addWidget(m_summary);
    keepSummaryRoom();
    m_recompute = addRecomputeLines(f);
    outer->addWidget(f.scroll, 1);

    // The run is the dialog's one filled button; "Vazgeç" stays flat beside it.
    outer->addLayout(dialogButtons(this, u"Vazgeç"_s, QString(), &m_cancel, &m_apply));
    // QDialog would otherwise let Enter press one of these buttons; keyPressEvent alone decides
    // what Enter does.
    for (QPushButton* b : {m_cancel, m_apply})
        b->setAutoDefault(false);
    // Measured for the labels of 0 and 9999999 records, so the button keeps its width while the
    // count changes.
    keepWidthForLabels(m_apply, {coeffApplyLabel(0), coeffApplyLabel(9999999)});

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { run(); });
    connect(m_coeffField, &QLineEdit::textChanged, this, &CoeffRangeDialog::redraw);
    for (RangeField* f : {m_startField, m_endField}) {
        connect(f, &RangeField::edited, this, &CoeffRangeDialog::onRangeEdited);
        connect(f, &RangeField::pickRequested, this, [this, f] { pick(f); });
    }
}

void CoeffRangeDialog::keepSummaryRoom()
{
    // The longest summary a part of the list can bring: a whole block of many records changed, reaching past the
    // range and still running. Choosing a part or typing a coefficient then moves nothing below the box.
    QString longestPart;
    for (const Part& p : std::as_const(m_parts))
        if (p.partId.size() > longestPart.size())
            longestPart = p.partId;
    // The range is the single moment 12:00 while the run goes from 11:00 to 13:00, so the block
    // reaches past both ends.
    const QDateTime at(QDate(2000, 1, 1), QTime(12, 0));
    PartBlock block;
    block.open = true;
    block.runs << PartRun{longestPart, at.addSecs(-3600), at.addSecs(3600), 9999999, 1.0};
    const QString texts[] = {coeffSummary(longestPart, {block}, 9.999, at, at), coeffTooLargeText(),
                             coeffSummary(longestPart, {}, std::nullopt, at, at)};
    // The style sheet's padding and font must be in force before the heights are measured.
    m_summary->ensurePolished();
    int most = 0;
    for (const QString& text : texts) {
        m_summary->setText(text);
        most = std::max(most, m_summary->heightForWidth(kDialogFormWidth));
    }
    m_summary->setText(QString());
    m_summary->setMinimumHeight(most);
}

// Stays at the moment init read from the server and falls back to the local clock before that. The
// typed dates, the rights limit and the presets are all judged against this one value.
QDateTime CoeffRangeDialog::now() const
{
    return m_serverTime.value_or(Clock::now());
}

QDateTime CoeffRangeDialog::minDate() const
{
    return assignMinDate(m_context.session().rightsCode(), now());
}

std::optional<QDateTime> CoeffRangeDialog::start() const
{
    return parseDateTimeInput(m_startField->edit()->text(), now());
}

std::optional<QDateTime> CoeffRangeDialog::end() const
{
    return parseDateTimeInput(m_endField->edit()->text(), now());
}

// The last argument leaves the end unlimited, so an end after now is no error here.
std::optional<QString> CoeffRangeDialog::rangeError() const
{
    return rangeErrorOf(start(), end(), minDate(), coeffTooFarBack(m_context.session().rightsCode()), std::nullopt);
}

std::optional<double> CoeffRangeDialog::coeff() const
{
    return parseCoeff(m_coeffField->text());
}

// Empty without a chosen part and also while a load is pending: m_selected outlives a range
// change, but m_blocks does not. The count, the summary and canRun all build on this list.
QList<PartBlock> CoeffRangeDialog::selectedBlocks() const
{
    if (!m_selected || !m_blocks)
        return {};
    return blocksOf(*m_blocks, *m_selected);
}

// Judges a part's blocks together: one that fails is still listed, with a warning, but cannot be
// chosen.
bool CoeffRangeDialog::allowed(const QList<PartBlock>& blocks) const
{
    return blocksAllowed(blocks, minDate());
}

qint64 CoeffRangeDialog::changeCount() const
{
    return coeffChangeCount(selectedBlocks(), coeff());
}

bool CoeffRangeDialog::canRun() const
{
    return coeffCanRun(m_running, selectedBlocks(), coeff());
}

// The text for a too large number goes first, but just when the chosen part has blocks; otherwise
// the ordinary summary is shown.
QString CoeffRangeDialog::summary() const
{
    if (!selectedBlocks().isEmpty() && coeffTooLarge(m_coeffField->text()))
        return coeffTooLargeText();
    return coeffSummary(m_selected.value_or(QString()), selectedBlocks(), coeff(), start(), end());
}

QPushButton* CoeffRangeDialog::presetButton(AssignPreset preset) const
{
    for (int i = 0; i < 4; ++i)
        if (kPresets[i] == preset)
            return m_presetButtons.value(i);
    return nullptr;
}

// Sets the preset and its bounds without loading; callers follow with scheduleLoad. The shift
// preset needs m_shiftStart, which is why init falls back to today and redraw disables that chip
// when no shift was found.
void CoeffRangeDialog::applyPreset(AssignPreset preset)
{
    // Custom keeps the fields as they are.
    m_preset = preset;
    if (preset == AssignPreset::custom)
        return;
    const auto bounds = presetBounds(preset, now(), m_shiftStart, false);
    // An edited signal from these two writes would reach onRangeEdited and turn the preset into
    // custom.
    m_startField->setTextQuietly(rangeText(bounds->first));
    m_endField->setTextQuietly(rangeText(bounds->second));
}

void CoeffRangeDialog::selectPreset(AssignPreset preset)
{
    applyPreset(preset);
    scheduleLoad(true);
}

// Ignored during a run, before the blocks are loaded and for a part that is not allowed, so
// callers need not check. The selection is set before the coefficient text because textChanged
// already triggers a redraw that reads it.
void CoeffRangeDialog::selectPart(const QString& partId)
{
    if (m_running || !m_blocks)
        return;
    const QList<PartBlock> blocks = blocksOf(*m_blocks, partId);
    if (blocks.isEmpty() || !allowed(blocks))
        return;
    m_selected = partId;
    m_coeffField->setText(coeffTextForBlocks(blocks));
    rebuildParts();
    // Still needed after setText, which emits no textChanged when the new text equals the old one.
    redraw();
}

void CoeffRangeDialog::onRangeEdited()
{
    m_preset = AssignPreset::custom;
    scheduleLoad(false);
}

void CoeffRangeDialog::pick(RangeField* field)
{
    // An unreadable field opens the picker at now instead of refusing.
    const QDateTime initial = parseDateTimeInput(field->edit()->text(), now()).value_or(now());
    field->pickWithin(this, {initial, minDate().date(), now().date()});
}

// Drops the current blocks and asks for those of the new range. A preset loads at once, while
// typing waits 500 ms after the last edit, since each call stops the timer and starts it anew.
void CoeffRangeDialog::scheduleLoad(bool immediately)
{
    m_timer->stop();
    if (m_closed)
        return;
    // Raising the number here, not when the load starts, already outdates a load that is still
    // waiting for its answer.
    m_timerNumber = ++m_loadNumber;
    m_blocks.reset();
    // Without the server's time no load will follow, so the failure that init reported stays on
    // show.
    if (m_serverTime)
        m_error.reset();
    rebuildParts();
    redraw();
    if (!rangeError() && m_serverTime)
        m_timer->start(immediately ? 0 : 500);
}

UiTask CoeffRangeDialog::init()
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    try {
        const QDateTime server = co_await repo.serverNow();
        // Set before applyPreset, which takes its bounds from now().
        m_serverTime = server;
        const QList<Shift> shifts = co_await repo.shifts(server.date());
        m_shiftStart = shiftStart(server, shifts);
        applyPreset(m_shiftStart ? AssignPreset::shift : AssignPreset::today);
    } catch (const std::exception& e) {
        m_error = u"Veriler alınamadı: "_s + friendlyError(e);
    }
    m_initialized = true;
    redraw();
    scheduleLoad(true);
    Q_EMIT initFinished();
}

// Reads the blocks of the range and keeps them if no newer request came meanwhile. The start, the
// end and the server's time are dereferenced unchecked: scheduleLoad starts the timer only when
// the range has no error and the time is known.
UiTask CoeffRangeDialog::load(quint64 number)
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    const QDateTime s = *start();
    const QDateTime e = *end();
    const QDateTime minimum = minDate();
    const QDateTime server = *m_serverTime;
    QList<PartBlock> blocks;
    try {
        blocks = co_await repo.blocksIn(m_machineId, s, e, minimum, server);
    } catch (const std::exception& ex) {
        // An outdated load must not report either: its error would stand beside the range of a
        // newer one.
        if (!m_closed && number == m_loadNumber) {
            m_error = u"Parçalar alınamadı: "_s + friendlyError(ex);
            redraw();
        }
        co_return;
    }
    // If load 3 answers after an edit has raised the number to 4, its blocks belong to the old
    // range and are dropped.
    if (m_closed || number != m_loadNumber)
        co_return;
    m_blocks = groupBlocksByPart(blocks);
    // The chosen part survives a new range only if it still has blocks there and they are allowed;
    // otherwise the user has to choose again.
    if (m_selected) {
        const QList<PartBlock> mine = blocksOf(*m_blocks, *m_selected);
        if (mine.isEmpty() || !allowed(mine))
            m_selected.reset();
    }
    ++m_loads;
    rebuildParts();
    redraw();
    Q_EMIT loadFinished();
}

// Hands the task back so that a caller can await the end of the run; the button and Enter let it
// go.
QCoro::Task<void> CoeffRangeDialog::run()
{
    return m_context.run(this, {}, runTask());
}

// Applies the coefficient to the chosen part's blocks. Success closes the dialog; a failure leaves
// it open with the reason, so the user can press again.
UiTask CoeffRangeDialog::runTask()
{
    // Also guards the dereferences of the selection, the range and the coefficient below, and
    // turns away a second press, as m_running enters into canRun.
    if (!canRun())
        co_return;
    const QPointer<CoeffRangeDialog> self(this);
    m_running = true;
    setBusy(true);
    m_error.reset();
    rebuildParts();
    redraw();
    // The values are copied before the wait, so the change works on what was confirmed, and the
    // shared pointer keeps the change object alive while it runs.
    const std::shared_ptr<CoeffChange> change = m_change;
    const QString machine = m_machineId;
    const QString part = *m_selected;
    const QDateTime s = *start();
    const QDateTime e = *end();
    const QString rights = m_context.session().rightsCode();
    const double k = *coeff();
    const QString user = m_context.session().userName();
    // One block that is still running is enough to set this for the whole part.
    bool open = false;
    for (const PartBlock& b : selectedBlocks())
        open = open || b.open;
    const std::function<void(double)> progress = progressTo(self);
    bool done = false;
    try {
        co_await change->applyToBlocks(machine, part, s, e, rights, k, user, open, progress);
        done = true;
    } catch (const std::exception& ex) {
        // An AppError carries a text meant for the user and is shown as it is; other exceptions go
        // through friendlyError and get a lead-in.
        const AppError* refusal = dynamic_cast<const AppError*>(&ex);
        const QString reason = refusal ? refusal->message() : friendlyError(ex);
        const QString failed = refusal ? reason : u"Katsayı uygulanamadı: "_s + reason;
        if (change->account().mayHaveWritten())
            markWriteTried(); // "Vazgeç" then has the page read what stands
        m_error = m_failure.set(ChangeKind::coefficient, failed, reason, change->account(), change->hoursLeft());
    }
    m_running = false;
    // Must come before accept(), because done() returns without closing while the dialog is busy.
    setBusy(false);
    if (done) {
        m_applied = true;
        Q_EMIT runFinished();
        accept();
        co_return;
    }
    rebuildParts();
    redraw();
    Q_EMIT runFinished();
}

// The first share changes the state that redraw compares and so refits the dialog; later ones just
// move the bar.
void CoeffRangeDialog::showProgress(double share)
{
    m_progress = share;
    redraw();
}

// QDialog's accept and reject both end here, so this one test keeps the dialog open during a run.
// m_closed then makes scheduleLoad and a late load answer do nothing.
void CoeffRangeDialog::done(int result)
{
    if (busy())
        return;
    m_closed = true;
    m_timer->stop();
    AppDialog::done(result);
}

void CoeffRangeDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter runs the change when the coefficient field has the focus and a run is possible;
    // elsewhere it is swallowed so that it cannot press a button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (m_coeffField->hasFocus() && canRun())
            run();
        return;
    }
    AppDialog::keyPressEvent(event);
}

bool CoeffRangeDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The rows are plain widgets without a click signal. Each carries its part in the partId
    // property, and selectPart refuses those that cannot be chosen.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && m_partRows.contains(w))
            selectPart(w->property("partId").toString());
    }
    return AppDialog::eventFilter(watched, event);
}

// Shows either one message or the rows, never both. A range error goes before the loading text,
// and that before the text for an empty result, so m_blocks is known to be set when the rows are
// built.
void CoeffRangeDialog::rebuildParts()
{
    // A row may be rebuilt from its own click: out of the layout now, deleted once its event is over.
    for (QWidget* w : std::as_const(m_partRows)) {
        m_partsLayout->removeWidget(w);
        w->hide();
        w->deleteLater();
    }
    m_partRows.clear();
    std::optional<QString> message = rangeError();
    if (!message && !m_blocks)
        message = u"Yükleniyor..."_s;
    if (!message && m_blocks->isEmpty())
        message = u"Bu aralıkta iş kodlu kayıt yok."_s;
    m_message->setVisible(message.has_value());
    m_message->setText(message.value_or(QString()));
    m_partsInner->setMinimumHeight(0);
    if (message)
        return;
    const QString code = m_context.session().rightsCode();
    for (const auto& [partId, blocks] : *m_blocks) {
        // Stays null for a part that is recorded in the range but absent from the given list; the
        // row then shows the bare id, without text or stored colour.
        const Part* part = nullptr;
        for (const Part& p : m_parts)
            if (p.partId == partId)
                part = &p;
        const bool ok = allowed(blocks);
        const bool chosen = m_selected == partId;
        QWidget* row = partListRow(m_partsInner, chosen);
        row->setProperty("partId", partId);
        row->setCursor(ok && !m_running ? Qt::PointingHandCursor : Qt::ArrowCursor);
        row->installEventFilter(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 8, 12, 8);
        h->setSpacing(8);
        h->addWidget(swatch(partQColor(part ? part->colour : std::nullopt, partId), row), 0, Qt::AlignTop);
        auto* col = new QVBoxLayout();
        col->setSpacing(2);
        QString title = partId;
        if (part && !part->text.isEmpty())
            title += u" · "_s + part->text;
        auto* t = new QLabel(title, row);
        QFont f = t->font();
        f.setWeight(QFont::DemiBold);
        t->setFont(f);
        setThemedStyleSheet(t, u"color: %1;"_s.arg(ok ? u"@text"_s : u"@mutedText"_s));
        col->addWidget(t);
        for (const PartBlock& b : blocks) {
            QLabel* line = mutedText(blockLine(b), row);
            line->setWordWrap(false);
            col->addWidget(line);
        }
        if (!ok) {
            auto* warn = mutedText(u"Yetki sınırından önce başlıyor (en fazla "_s
                                       + QString::number(assignDaysBack(code)) + u" gün geriye); seçilemez."_s,
                                   row);
            warn->setWordWrap(false);
            setThemedStyleSheet(warn, u"color: @error;"_s);
            col->addWidget(warn);
        }
        h->addLayout(col, 1);
        if (chosen)
            h->addWidget(chosenMark(row), 0, Qt::AlignVCenter);
        row->setMinimumHeight(h->sizeHint().height());
        // The place before the last item, which is the stretch, keeps the rows in order and packed
        // at the top.
        m_partsLayout->insertWidget(m_partsLayout->count() - 1, row);
        m_partRows << row;
    }
    // The area scrolls over the rows instead of squeezing them.
    int height = 0;
    // The layout has no spacing or margins, so the sum is the exact need: five rows of 60 make 300
    // and scroll in the area of 260, three make 180 and fit.
    for (QWidget* w : std::as_const(m_partRows))
        height += w->minimumHeight();
    m_partsInner->setMinimumHeight(height);
}

// Sets the widgets from the members and can be called at any time. It never writes the coefficient
// or range texts, so the signals of those fields cannot call it again from within.
void CoeffRangeDialog::redraw()
{
    for (int i = 0; i < m_presetButtons.size(); ++i) {
        const AssignPreset p = kPresets[i];
        QPushButton* b = m_presetButtons[i];
        b->setText(presetLabel(p, m_shiftStart));
        b->setChecked(p == m_preset);
        // The shift chip also needs a found shift, as its bounds start there.
        b->setEnabled(m_serverTime && !m_running && (p != AssignPreset::shift || m_shiftStart));
    }
    for (RangeField* f : {m_startField, m_endField}) {
        f->edit()->setEnabled(!m_running);
        f->calendarButton()->setEnabled(!m_running);
    }
    m_coeffField->setEnabled(m_selected.has_value() && !m_running);
    // An unreadable coefficient is marked only once a part is chosen; before that the empty field
    // is no mistake.
    m_coeffError->setVisible(m_selected.has_value() && !coeff());
    m_summary->setText(summary());
    // Comes before the next line, which shows m_error and asks whether the failure is settled.
    m_failure.refresh(m_error, PendingSummaries::of(m_change->repository().database()), m_change->hoursLeft());
    m_recompute.show(m_progress, m_error, m_failure.settled());
    m_cancel->setEnabled(!m_running);
    m_apply->setText(coeffApplyLabel(changeCount()));
    m_apply->setEnabled(canRun());

    // The whole state the form shows: loaded or not, a run under way, a failure and its line. A new one fits the
    // dialog to the form, lower too; typing and choosing within one state move neither it nor its buttons.
    const QString state = u"%1 %2 %3 %4 "_s.arg(int(m_initialized))
                              .arg(int(m_running))
                              .arg(int(m_progress.has_value()))
                              .arg(int(m_failure.settled()))
        + m_error.value_or(QString());
    if (state != m_fittedState) {
        m_fittedState = state;
        fitToFormLater(this, m_recompute.scroll);
    }
}

// The constructor's redraw has already recorded a state while the dialog was hidden, so a fit is
// asked for here without comparing.
void CoeffRangeDialog::showEvent(QShowEvent* event)
{
    AppDialog::showEvent(event);
    fitToFormLater(this, m_recompute.scroll);
}

QCoro::Task<bool> showCoeffRangeDialog(QWidget* parent, PageContext context, QString machineId, QString machineText,
                                       QList<Part> parts, bool* wrote)
{
    DialogHandle<CoeffRangeDialog> dialog(new CoeffRangeDialog(std::move(context), std::move(machineId),
                                                               std::move(machineText), std::move(parts), parent));
    co_await openAndWait(dialog.get());
    // The handle is empty if the dialog was deleted during the wait, for example with its parent;
    // both results are then false.
    const bool applied = dialog && dialog->applied();
    // Wider than the returned value: a run that failed after it may have written, followed by
    // closing the dialog, returns false but sets this to true, so the caller knows to read the
    // records again.
    if (wrote)
        *wrote = dialog && (applied || dialog->writeTried());
    co_return applied;
}

} // namespace talvoro
