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
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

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

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kNoteLimit = 500;

QString dmyHm(const QDateTime& t)
{
    return t.toString(u"dd.MM.yyyy HH:mm"_s);
}

} // namespace

AssignDialog::AssignDialog(PageContext context, QList<AssignTarget> targets, QList<Part> parts, bool range,
                           std::optional<PartRun> segment, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_targets(std::move(targets)), m_parts(std::move(parts)),
      m_segment(std::move(segment)), m_writer(std::make_shared<AssignRun>(m_context.repository<AssignRun>())),
      m_preset(range ? AssignPreset::shift : AssignPreset::active)
{
    setModal(true);
    setWindowTitle(assignDialogTitle(m_targets, m_segment.has_value()));
    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { m_context.run(this, {}, loadPreview(m_timerNumber)); });
    build();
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
    // a smaller screen keeps the scrolling column.
    const int least = m_formScroll->minimumHeight();
    m_formScroll->setMinimumHeight(m_formScroll->widget()->sizeHint().height());
    const int whole = sizeHint().height();
    m_formScroll->setMinimumHeight(least);
    const QScreen* s = screen();
    const int room = s ? int(s->availableGeometry().height() * 0.92) : whole;
    resize(sizeHint().width(), std::max(sizeHint().height(), std::min(whole, room)));
}

AssignDialog::~AssignDialog() = default;

void AssignDialog::build()
{
    const AppColors colors = AppColors::of(this);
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
        v->addWidget(infoRow(u"Makina"_s, m_targets.value(0).machineText, form));
        v->addWidget(infoRow(u"Eski iş kodu"_s, m_segment->partId.isEmpty() ? u"(boş)"_s : m_segment->partId, form));
        v->addWidget(infoRow(u"Bölüm"_s, rangeText(m_segment->start) + u" – "_s + rangeText(m_segment->end), form));
        v->addSpacing(10);
    }

    v->addWidget(sectionTitle(u"YENİ İŞ KODU"_s, form));
    m_search = new QLineEdit(form);
    m_search->setPlaceholderText(u"İş kodu veya tanımı ara"_s);
    m_search->addAction(materialIcon(u"search"_s, colors.mutedText, 18), QLineEdit::LeadingPosition);
    v->addWidget(m_search);
    m_recentRow = new QWidget(form);
    auto* rh = new QHBoxLayout(m_recentRow);
    rh->setContentsMargins(0, 0, 0, 0);
    rh->setSpacing(6);
    v->addWidget(m_recentRow);
    m_list = new QListWidget(form);
    m_list->setFixedHeight(180);
    setThemedStyleSheet(m_list, u"QListWidget { border: 1px solid @border; border-radius: 8px; }"_s);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    v->addWidget(m_list);
    m_noMatch = mutedText(u"Aramaya uyan iş kodu yok."_s, form, 13);
    v->addWidget(m_noMatch);

    m_presetRow = new QWidget(form);
    auto* pv = new QVBoxLayout(m_presetRow);
    pv->setContentsMargins(0, 6, 0, 0);
    pv->setSpacing(6);
    pv->addWidget(sectionTitle(u"NE ZAMANDAN İTİBAREN?"_s, m_presetRow));
    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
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
    m_alsoBox = new QCheckBox(m_alsoRow);
    av->addWidget(m_alsoBox);
    auto* sub = mutedText(u"Bundan sonra gelen parça kayıtları bu iş koduyla yazılır."_s, m_alsoRow);
    sub->setContentsMargins(24, 0, 0, 0);
    av->addWidget(sub);
    v->addWidget(m_alsoRow);

    v->addWidget(sectionTitle(u"İŞ KODU NOTU"_s, form));
    m_note = new QPlainTextEdit(form);
    const int line = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(3 * line + 12);
    m_note->setMaximumHeight(5 * line + 12);
    v->addWidget(m_note);
    auto* nh = new QHBoxLayout();
    m_noteCount = mutedText(QString(), form);
    nh->addWidget(m_noteCount);
    nh->addStretch();
    m_saveNote = new QPushButton(materialIcon(u"save"_s, colors.primary, 18), u"Notu kaydet"_s, form);
    m_saveNote->setAutoDefault(false);
    nh->addWidget(m_saveNote);
    v->addLayout(nh);

    m_recompute = addRecomputeLines(f);
    m_formScroll = f.scroll;
    body->addWidget(f.scroll);

    if (showHistory()) {
        m_historyPanel = new QWidget(this);
        m_historyPanel->setFixedSize(380, 520);
        auto* hv = new QVBoxLayout(m_historyPanel);
        hv->setContentsMargins(0, 0, 0, 0);
        hv->addWidget(sectionTitle(historyTitle(historyDays(m_context.session().rightsCode())), m_historyPanel));
        auto* frame = new QFrame(m_historyPanel);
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
        fl->setContentsMargins(1, 1, 1, 1);
        fl->addWidget(fs);
        hv->addWidget(frame, 1);
        body->addWidget(m_historyPanel, 0, Qt::AlignTop);
    }
    outer->addLayout(body, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_cancel = new QPushButton(u"Vazgeç"_s, this);
    m_run = new QPushButton(this);
    for (QPushButton* b : {m_cancel, m_run})
        b->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_run);
    outer->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] {
        rebuildPartList();
        redraw();
    });
    connect(m_coeffField, &QLineEdit::textChanged, this, &AssignDialog::redraw);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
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

AssignMode AssignDialog::mode() const
{
    if (m_segment)
        return AssignMode::segment;
    return m_preset == AssignPreset::active ? AssignMode::active : AssignMode::range;
}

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
    in.pendingHours = !m_writer->pendingHours().isEmpty();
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

bool AssignDialog::noteChanged() const
{
    return m_part && m_note->toPlainText().trimmed() != m_part->note;
}

QPushButton* AssignDialog::presetButton(AssignPreset preset) const
{
    return m_presetButtons.value(int(preset));
}

void AssignDialog::selectPart(const QString& partId)
{
    for (const Part& p : m_parts) {
        if (p.partId != partId)
            continue;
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
    const bool readable = start() && end();
    const auto bounds = presetBounds(preset, now(), m_shiftStart, readable);
    m_preset = preset;
    if (bounds) {
        m_startField->setTextQuietly(rangeText(bounds->first));
        m_endField->setTextQuietly(rangeText(bounds->second));
    }
    updateAlsoActive();
}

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
    const QDateTime initial = parse(field->edit()->text()).value_or(now());
    const PickBounds bounds{initial, assignMinDate(m_context.session().rightsCode(), now()).date(),
                            now().addSecs(86400).date()};
    field->pickWithin(this, bounds);
}

void AssignDialog::schedulePreview(bool immediately)
{
    m_previewTimer->stop();
    if (m_closed)
        return;
    m_timerNumber = ++m_previewNumber;
    m_preview.reset();
    if (m_serverTime)
        m_error.reset();
    redraw();
    if (mode() == AssignMode::active)
        return;
    if (!rangeError() && m_serverTime)
        m_previewTimer->start(immediately ? 0 : 500);
}

UiTask AssignDialog::init()
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    const QString user = m_context.session().userName();
    try {
        const QDateTime server = co_await repo.serverNow();
        const QList<Shift> shifts = co_await repo.shifts(server.date());
        const QStringList recent = co_await repo.recentParts(user);
        m_recent = recent;
        m_serverTime = server;
        m_shiftStart = shiftStart(server, shifts);
        if (!m_segment) {
            if (m_preset == AssignPreset::shift && !m_shiftStart)
                m_preset = AssignPreset::today;
            applyPreset(m_preset);
        } else {
            m_startField->setTextQuietly(rangeText(m_segment->start));
            m_endField->setTextQuietly(rangeText(m_segment->end));
        }
        if (showHistory())
            m_context.run(this, {}, loadHistory(server));
    } catch (const std::exception& e) {
        m_error = u"Veriler alınamadı: "_s + friendlyError(e);
        m_historyError = u"İş geçmişi alınamadı."_s;
    }
    m_initialized = true;
    rebuildRecent();
    rebuildHistory();
    redraw();
    schedulePreview(true);
    Q_EMIT initFinished();
}

UiTask AssignDialog::loadPreview(quint64 number)
{
    AssignRun reader = m_context.repository<AssignRun>();
    const AssignRequest req = request();
    QHash<QString, QList<PartRun>> map;
    try {
        for (const AssignTarget& t : req.targets) {
            const QList<PartRun> runs = co_await reader.runsOf(t, req);
            map.insert(t.machineId, runs);
        }
    } catch (const std::exception& e) {
        if (!m_closed && number == m_previewNumber) {
            m_error = u"Önizleme alınamadı: "_s + friendlyError(e);
            redraw();
        }
        co_return;
    }
    if (m_closed || number != m_previewNumber)
        co_return;
    m_preview = map;
    ++m_previewLoads;
    redraw();
    Q_EMIT previewFinished();
}

UiTask AssignDialog::loadHistory(QDateTime serverTime)
{
    AssignRepository repo = m_context.repository<AssignRepository>();
    const int days = historyDays(m_context.session().rightsCode());
    const QDateTime from = QDateTime(serverTime.date(), QTime(0, 0)).addSecs(-qint64(days - 1) * 86400);
    const QString machine = m_targets.first().machineId;
    try {
        const QList<PartRun> runs = co_await repo.runs(machine, from, serverTime);
        if (m_closed)
            co_return;
        m_history = QList<PartRun>(runs.crbegin(), runs.crend());
    } catch (const std::exception& e) {
        if (m_closed)
            co_return;
        m_historyError = u"İş geçmişi alınamadı: "_s + friendlyError(e);
    }
    rebuildHistory();
    Q_EMIT historyFinished();
}

QCoro::Task<void> AssignDialog::saveNote()
{
    return m_context.run(this, {}, noteTask());
}

UiTask AssignDialog::noteTask()
{
    if (!m_part || busy())
        co_return;
    setBusy(true);
    m_error.reset();
    redraw();
    PartsRepository parts = m_context.repository<PartsRepository>();
    Part part = *m_part;
    const QString text = m_note->toPlainText().trimmed();
    try {
        co_await parts.saveNote(part, text);
        m_part = part;
        for (Part& p : m_parts)
            if (p.partId == part.partId)
                p.note = part.note;
    } catch (const std::exception& e) {
        m_error = u"Not kaydedilemedi: "_s + friendlyError(e);
    }
    setBusy(false);
    redraw();
    Q_EMIT noteFinished();
}

AssignRequest AssignDialog::request() const
{
    AssignRequest r;
    r.mode = mode();
    r.targets = m_targets;
    if (m_part)
        r.partId = m_part->partId;
    r.coeff = coeff().value_or(1.0);
    if (const auto s = start())
        r.start = *s;
    if (const auto e = end())
        r.end = *e;
    r.segment = m_segment;
    r.alsoActive = m_alsoActive;
    r.userName = m_context.session().userName();
    r.rightsCode = m_context.session().rightsCode();
    return r;
}

QCoro::Task<void> AssignDialog::run()
{
    return m_context.run(this, {}, runTask());
}

UiTask AssignDialog::runTask()
{
    if (!canRun())
        co_return;
    const QPointer<AssignDialog> self(this);
    const AssignRequest req = request();
    const bool saveTheNote = canEditNote() && noteChanged();
    setBusy(true);
    m_error.reset();
    m_progress.reset();
    redraw();
    const std::shared_ptr<AssignRun> writer = m_writer;
    std::optional<QDateTime> stamp;
    try {
        if (saveTheNote) {
            PartsRepository parts = m_context.repository<PartsRepository>();
            Part part = *m_part;
            co_await parts.saveNote(part, m_note->toPlainText().trimmed());
            m_part = part;
        }
        stamp = co_await writer->run(req, progressTo(self));
    } catch (const std::exception& e) {
        m_error = u"Atama yapılamadı: "_s + friendlyError(e);
        if (!writer->pendingHours().isEmpty())
            *m_error += notRecomputedNote(writer->pendingHours().size());
    }
    setBusy(false);
    if (stamp) {
        m_stamp = stamp;
        Q_EMIT runFinished();
        accept();
        co_return;
    }
    redraw();
    Q_EMIT runFinished();
}

void AssignDialog::showProgress(double share)
{
    m_progress = share;
    redraw();
}

void AssignDialog::done(int result)
{
    if (busy())
        return;
    m_closed = true;
    m_previewTimer->stop();
    AppDialog::done(result);
}

void AssignDialog::rebuildPartList()
{
    m_list->clear();
    const QList<Part> shown = filterParts(m_parts, m_search->text());
    for (const Part& p : shown) {
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, 36));
        const bool chosen = m_part && m_part->partId == p.partId;
        QWidget* row = partListRow(m_list, chosen);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 0, 10, 0);
        h->setSpacing(8);
        h->addWidget(swatch(partQColor(p.colour, p.partId), row));
        auto* id = new QLabel(row);
        id->setFixedWidth(130);
        QFont f = id->font();
        f.setWeight(QFont::DemiBold);
        id->setFont(f);
        id->setText(id->fontMetrics().elidedText(p.partId, Qt::ElideRight, 130));
        h->addWidget(id);
        auto* text = new QLabel(row);
        setThemedStyleSheet(text, u"color: @secondaryText;"_s);
        text->setText(p.text);
        text->setMinimumWidth(10);
        h->addWidget(text, 1);
        if (chosen)
            h->addWidget(chosenMark(row));
        m_list->setItemWidget(item, row);
        item->setData(Qt::UserRole, p.partId);
    }
    disconnect(m_list, &QListWidget::itemClicked, this, nullptr);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!busy())
            selectPart(item->data(Qt::UserRole).toString());
    });
    m_noMatch->setVisible(shown.isEmpty());
    m_list->setVisible(!shown.isEmpty());
}

void AssignDialog::rebuildRecent()
{
    qDeleteAll(m_recentChips);
    m_recentChips.clear();
    auto* layout = static_cast<QHBoxLayout*>(m_recentRow->layout());
    while (layout->count() > 0)
        delete layout->takeAt(0)->widget();
    QList<const Part*> recent;
    for (const QString& id : m_recent)
        for (const Part& p : m_parts)
            if (p.partId == id)
                recent << &p;
    m_recentRow->setVisible(!recent.isEmpty());
    if (recent.isEmpty())
        return;
    layout->addWidget(mutedText(u"Son kullanılan:"_s, m_recentRow));
    for (const Part* p : recent) {
        auto* b = new QPushButton(p->partId, m_recentRow);
        QPixmap px(10, 10);
        px.fill(partQColor(p->colour, p->partId));
        b->setIcon(QIcon(px));
        b->setAutoDefault(false);
        const QString id = p->partId;
        connect(b, &QPushButton::clicked, this, [this, id] { selectPart(id); });
        layout->addWidget(b);
        m_recentChips << b;
    }
    layout->addStretch();
}

void AssignDialog::rebuildHistory()
{
    if (!m_historyBox)
        return;
    while (m_historyBox->count() > 0) {
        QLayoutItem* item = m_historyBox->takeAt(0);
        delete item->widget();
        delete item;
    }
    auto centred = [this](QLabel* label) {
        label->setAlignment(Qt::AlignCenter);
        m_historyBox->addStretch();
        m_historyBox->addWidget(label);
        m_historyBox->addStretch();
    };
    QWidget* parent = m_historyBox->parentWidget();
    if (m_historyError) {
        auto* l = new QLabel(*m_historyError, parent);
        l->setWordWrap(true);
        l->setContentsMargins(12, 12, 12, 12);
        setThemedStyleSheet(l, u"color: @error;"_s);
        centred(l);
        return;
    }
    if (!m_history) {
        centred(mutedText(u"Yükleniyor..."_s, parent, 13));
        return;
    }
    if (m_history->isEmpty()) {
        centred(mutedText(u"Bu sürede iş kaydı yok."_s, parent, 13));
        return;
    }
    for (const PartRun& r : *m_history) {
        const Part* part = nullptr;
        for (const Part& p : m_parts)
            if (p.partId == r.partId)
                part = &p;
        auto* row = new QWidget(parent);
        row->setFixedHeight(36);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(swatch(partQColor(part ? part->colour : std::nullopt, r.partId), row));
        auto* when = mutedText(dmyHm(r.start), row);
        when->setWordWrap(false);
        when->setFixedWidth(112);
        h->addWidget(when);
        auto* label = new QLabel(row);
        label->setFixedWidth(96);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
        label->setText(label->fontMetrics().elidedText(runLabel(r), Qt::ElideRight, 96));
        h->addWidget(label);
        auto* text = new QLabel(part ? part->text : QString(), row);
        setThemedStyleSheet(text, u"color: @secondaryText;"_s);
        text->setMinimumWidth(10);
        h->addWidget(text, 1);
        m_historyBox->addWidget(row);
    }
    m_historyBox->addStretch();
}

void AssignDialog::redraw()
{
    const AppColors colors = AppColors::of(this);
    const bool isBusy = busy();
    const AssignMode m = mode();
    m_search->setEnabled(!isBusy);
    m_list->setEnabled(!isBusy);
    for (QPushButton* b : std::as_const(m_recentChips))
        b->setEnabled(!isBusy);

    m_presetRow->setVisible(m != AssignMode::segment);
    for (int i = 0; i < m_presetButtons.size(); ++i) {
        const auto p = AssignPreset(i);
        QPushButton* b = m_presetButtons[i];
        b->setText(presetLabel(p, m_shiftStart));
        const bool offered = p != AssignPreset::shift || m_shiftStart.has_value();
        b->setEnabled(offered && !isBusy && m_serverTime.has_value());
        b->setChecked(p == m_preset);
    }
    m_rangeRow->setVisible(m == AssignMode::range);
    for (RangeField* f : {m_startField, m_endField}) {
        f->edit()->setEnabled(!isBusy);
        f->calendarButton()->setEnabled(!isBusy);
    }
    m_coeffRow->setVisible(m == AssignMode::active);
    m_coeffField->setEnabled(!isBusy);
    m_coeffError->setVisible(!parseCoeff(m_coeffField->text()));

    const PreviewText pt = previewText();
    m_previewText->setText(pt.text);
    QColor bg = pt.highlighted ? colors.danger : colors.overlay;
    bg.setAlphaF(pt.highlighted ? 0.12f : 0.05f);
    QColor border = pt.highlighted ? colors.danger : colors.border;
    if (pt.highlighted)
        border.setAlphaF(0.5f);
    m_previewBox->setObjectName(u"previewBox"_s);
    m_previewBox->setStyleSheet(u"#previewBox { background: %1; border: 1px solid %2; border-radius: 8px; }"_s.arg(
        bg.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    m_previewIcon->setPixmap(materialIcon(pt.highlighted ? u"info"_s : u"visibility"_s,
                                          pt.highlighted ? colors.danger : colors.secondaryText, 18)
                                 .pixmap(18, 18));

    m_alsoRow->setVisible(m == AssignMode::range && m_part.has_value());
    if (m_part) {
        const QSignalBlocker block(m_alsoBox);
        m_alsoBox->setText(u"Makinanın aktif işi de "_s + m_part->partId + u" olsun"_s);
        m_alsoBox->setChecked(m_alsoActive);
    }
    m_alsoBox->setEnabled(!isBusy);

    const bool editable = canEditNote();
    m_note->setEnabled(m_part.has_value() && !isBusy);
    m_note->setReadOnly(!editable);
    if (!m_part)
        m_note->setPlaceholderText(u"Önce iş kodunu seçin."_s);
    else if (editable)
        m_note->setPlaceholderText(m_part->partId + u" iş koduyla ilgili açıklama"_s);
    else
        m_note->setPlaceholderText(u"Bu iş kodu için not yok."_s);
    m_noteCount->setVisible(editable);
    m_noteCount->setText(QString::number(m_note->toPlainText().size()) + u" / "_s + QString::number(kNoteLimit));
    m_saveNote->setVisible(editable && noteChanged());
    m_saveNote->setEnabled(!isBusy);

    m_recompute.show(m_progress, m_error);
    m_cancel->setEnabled(!isBusy);
    m_run->setText(actionLabel());
    m_run->setEnabled(canRun());
}

QCoro::Task<std::optional<QDateTime>> showAssignDialog(QWidget* parent, PageContext context,
                                                       QList<AssignTarget> targets, QList<Part> parts, bool range,
                                                       std::optional<PartRun> segment)
{
    DialogHandle<AssignDialog> dialog(
        new AssignDialog(std::move(context), std::move(targets), std::move(parts), range, std::move(segment), parent));
    co_await openAndWait(dialog.get());
    std::optional<QDateTime> result;
    if (dialog)
        result = dialog->stamp();
    co_return result;
}

} // namespace talvoro
