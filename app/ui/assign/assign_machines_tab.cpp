/*
 * Shows the machines of a group as a grid of tiles, beside a panel with the selected machine's
 * active part, action buttons and a timeline of its past runs. The tab keeps selection and group
 * in the shared page data, and showData() redraws from there, so a change to that data shows after
 * the next showData(). Tiles are rebuilt each time, the panel only for another machine or reload
 * count. A new panel starts loading its runs at the end of its constructor. No assignment is
 * written here: buttons and menus end in signals for which the tab adds the machine id.
 */
#include "ui/assign/assign_machines_tab.h"

#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "data/assign_repository.h"
#include "data/session.h"
#include "ui/assign/assign_card.h"
#include "ui/assign/part_timeline.h"
#include "ui/widgets/live_spinner.h"
#include "ui/colour_mix.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/screen_groups.h"
#include "ui/widgets/wrap_layout.h"
#include "ui/widgets/styled_controls.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// An upper bound, not the usual width: placeTiles() adds columns until the tiles are no wider than
// this.
constexpr int kTileMaxWidth = 250;
constexpr int kTileHeight = 116;
constexpr int kTileGap = 10;
constexpr int kPanelWidth = 560;
constexpr int kSelectionMs = 200;

QFont pixelFont(const QWidget* w, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// setPixelSize() takes whole pixels only, so fractional sizes go through points. At 96 dpi a pixel
// is 0.75 point: 12.5 px becomes 9.375 pt.
QFont pixelFontF(const QWidget* w, double px, QFont::Weight weight = QFont::Normal)
{
    QFont f = w->font();
    f.setPointSizeF(px * 0.75);
    f.setWeight(weight);
    return f;
}

QString cycleText(std::optional<double> seconds)
{
    return seconds ? oneDecimal(seconds) + u" sn"_s : u"—"_s;
}

} // namespace

// ---- tile ----

MachineTile::MachineTile(AssignMachine machine, QColor partColour, std::optional<MachineState> state, QDateTime now,
                         bool selected, bool wasSelected, QWidget* parent)
    : QWidget(parent), m_machine(std::move(machine)), m_partColour(partColour), m_state(state), m_now(std::move(now)),
      m_selected(selected), m_selectedShare(selected ? 1.0 : 0.0)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kTileHeight);
    m_selectionAnim.setDuration(kSelectionMs);
    m_selectionAnim.setEasingCurve(QEasingCurve::OutCubic);
    // The animation only moves the share between 0 and 1; paintEvent() blends border, fill and pen
    // width from it.
    connect(&m_selectionAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_selectedShare = v.toDouble();
        update();
    });
    // showData() replaces the tiles on each redraw, so a fade can't continue in the old tile. The
    // new one is told how its predecessor looked and starts from there: a machine just selected
    // runs from 0 to 1, the one that lost the selection from 1 to 0. Without a change the initial
    // share stands and nothing runs.
    if (wasSelected != selected) {
        m_selectedShare = wasSelected ? 1.0 : 0.0;
        m_selectionAnim.setStartValue(m_selectedShare);
        m_selectionAnim.setEndValue(selected ? 1.0 : 0.0);
        m_selectionAnim.start();
    }
}

QString MachineTile::partLine() const
{
    if (m_machine.lastPart.isEmpty())
        return u"İş atanmamış"_s;
    return withCoeff(m_machine.lastPart, coeffOfText(m_machine.lastKatsayi));
}

QString MachineTile::cycleLine() const
{
    return m_machine.lastDuration ? u"Son "_s + oneDecimal(m_machine.lastDuration) + u" sn"_s : u"Son —"_s;
}

// The age is counted from the time handed to the constructor, which the tab takes from the server
// time of the page data. It therefore doesn't grow while the tile stays on screen, only with the
// next rebuild after a load.
QString MachineTile::ageLine() const
{
    return agoText(m_machine.lastPartDate, m_now);
}

bool MachineTile::cycleIsSlow() const
{
    return slowerThanTarget(m_machine.lastDuration, m_machine.targetDuration);
}

void MachineTile::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline and up to 1.5 px wide, so the inset of 1 px keeps the
    // border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double t = m_selectedShare;
    p.setPen(QPen(mixColours(c.border, c.primary, t), 1 + 0.5 * t));
    p.setBrush(mixColours(AppColors::withOpacity(c.overlay, 0.025), AppColors::withOpacity(c.primary, 0.10), t));
    p.drawRoundedRect(r, 12, 12);

    // The same padding as in textLines(); the dot, the swatch and the bottom line are placed
    // against the text boxes from there, so change both together.
    const int pad = 12;
    const int w = width() - 2 * pad;
    paintStateDot(p, QPointF(pad + 4.5, pad + 10), m_state, this);
    const QList<TextLine> lines = textLines();
    const auto draw = [&p](const TextLine& line) {
        p.setFont(line.font);
        p.drawText(line.box, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(line.text, Qt::ElideRight, line.box.width()));
    };
    p.setPen(c.text);
    draw(lines[0]);

    // The swatch is centred on the second text line: that box runs from pad + 24 to pad + 44, the
    // swatch from pad + 29 to pad + 39.
    p.setPen(Qt::NoPen);
    p.setBrush(m_machine.lastPart.isEmpty() ? c.border : m_partColour);
    p.drawRoundedRect(QRectF(pad, pad + 29, 10, 10), 3, 3);
    p.setPen(m_machine.lastPart.isEmpty() ? c.mutedText : c.text);
    draw(lines[1]);

    p.setPen(c.secondaryText);
    draw(lines[2]);

    p.setFont(pixelFont(this, 12));
    // Counted from the bottom edge. At the minimum height of 116 it starts at 86, 10 px below the
    // end of the third text line at 76.
    const QRect bottom(pad, height() - pad - 18, w, 18);
    p.setPen(c.mutedText);
    const QString age = ageLine();
    p.drawText(bottom, Qt::AlignRight | Qt::AlignVCenter, age);
    p.setPen(cycleIsSlow() ? c.danger : c.secondaryText);
    // The age is drawn first because its width decides how much room is left for the cycle time,
    // with 8 px between the two.
    p.drawText(bottom.adjusted(0, 0, -p.fontMetrics().horizontalAdvance(age) - 8, 0), Qt::AlignLeft | Qt::AlignVCenter,
               cycleLine());
}

void MachineTile::mousePressEvent(QMouseEvent* event)
{
    // The tap comes first so that the machine is selected before its menu opens. Its handler
    // rebuilds the tiles, this one included, but they are removed with deleteLater(), so m_machine
    // can still be read for the second signal. A left press does nothing yet and, as the base
    // class isn't called, stays accepted, which brings the release to this tile.
    if (event->button() == Qt::RightButton) {
        Q_EMIT tapped(m_machine.machineId);
        Q_EMIT menuRequested(m_machine.machineId, event->globalPosition().toPoint());
    }
}

void MachineTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Selection waits for the release, and only one inside the tile counts: pressing and then
    // dragging out cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped(m_machine.machineId);
}

// The one place for position, font and text of the three lines. paintEvent() draws from it and
// event() measures with it, so the tooltip appears for exactly the lines that were cut.
QList<MachineTile::TextLine> MachineTile::textLines() const
{
    const int pad = 12;
    const int w = width() - 2 * pad;
    return {{QRect(pad + 17, pad, w - 17, 20), pixelFont(this, 15, QFont::Bold), m_machine.machineText},
            {QRect(pad + 16, pad + 24, w - 16, 20), pixelFont(this, 13, QFont::DemiBold), partLine()},
            {QRect(pad, pad + 46, w, 18), pixelFontF(this, 12.5), m_machine.partText}};
}

bool MachineTile::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString tip;
        // A generous area around the state dot, whose centre is at (16.5, 22). It ends left of the
        // first two text boxes, so the dot's tip doesn't compete with theirs.
        if (QRect(6, 8, 20, 24).contains(help->pos()))
            tip = dotTooltip();
        // A line cut with an ellipsis shows whole.
        for (const TextLine& line : textLines())
            if (tip.isEmpty() && line.box.contains(help->pos())
                && QFontMetrics(line.font).horizontalAdvance(line.text) > line.box.width())
                tip = line.text;
        // Hiding is needed when the pointer moves from a cut line to a spot without a tip, or the
        // old text would stay. Returning true ends the handling here, so the base class adds no
        // tooltip of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

// ---- panel ----

MachinePanel::MachinePanel(PageContext context, AssignMachine machine, std::optional<MachineState> state,
                           QHash<QString, Part> partsById, QDateTime now, bool assignWired, bool coeffWired,
                           QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_machine(std::move(machine)), m_state(state),
      m_partsById(std::move(partsById)), m_now(std::move(now)), m_assignWired(assignWired)
{
    // How far back the timeline reaches depends on the user's rights. load() queries from here to
    // m_now and splits the days over the same span.
    m_from = historyFrom(m_context.session().rightsCode(), m_now);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Active part
    auto* box = new QWidget;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(4);
    QLabel* caption = makeLabel(u"AKTİF İŞ"_s, 11, QFont::Normal, TextRole::muted);
    QFont capFont = caption->font();
    capFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    caption->setFont(capFont);
    boxColumn->addWidget(caption);
    auto* partRow = new QHBoxLayout;
    partRow->setSpacing(8);
    partRow->addWidget(new Swatch(m_machine.lastPart.isEmpty() ? QColor() : colourOf(m_machine.lastPart), 12));
    partRow->addWidget(makeElidedLabel(activePartText(), 15, QFont::Bold,
                                       m_machine.lastPart.isEmpty() ? TextRole::muted : TextRole::text),
                       1);
    boxColumn->addLayout(partRow);
    m_info = makeLabel(QString(), 13);
    // infoLine() returns markup with coloured spans and fixed spaces, so the format is set
    // explicitly.
    m_info->setTextFormat(Qt::RichText);
    boxColumn->addWidget(m_info);
    column->addWidget(box);

    // Actions
    auto* actions = new QWidget;
    auto* wrap = new WrapLayout(actions, 10);
    m_activeButton = makeButton(u"Aktif işi değiştir"_s, u"swap_horiz"_s, ButtonLook::filled);
    m_pastButton = makeButton(u"Geçmişe iş ata"_s, u"history"_s, ButtonLook::outlined);
    m_coeffButton = makeButton(u"Geçmişe katsayı uygula"_s, u"functions"_s, ButtonLook::outlined);
    // A button whose request nobody listens to is disabled. The flags are taken when the panel is
    // built, so a connection made later doesn't enable it.
    m_activeButton->setEnabled(assignWired);
    m_pastButton->setEnabled(assignWired);
    m_coeffButton->setEnabled(coeffWired);
    wrap->addWidget(m_activeButton);
    wrap->addWidget(m_pastButton);
    wrap->addWidget(m_coeffButton);
    // These signals are passed on without a machine id; MachinesTab::showData() adds it when it
    // connects to them.
    connect(m_activeButton, &QPushButton::clicked, this, &MachinePanel::changeActivePartRequested);
    connect(m_pastButton, &QPushButton::clicked, this, &MachinePanel::assignPastRequested);
    connect(m_coeffButton, &QPushButton::clicked, this, &MachinePanel::coeffRangeRequested);
    column->addWidget(actions);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    // The @ colours belong to the current theme, so the sheet is set once now and again after each
    // theme change. With the divider as context object the connection ends when the divider is
    // deleted.
    auto applyDivider = [divider] {
        setThemedStyleSheet(divider, u"background: @border; border: none;"_s);
    };
    applyDivider();
    connect(&AppThemes::instance(), &AppThemes::applied, divider, applyDivider);
    column->addWidget(divider);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(makeLabel(u"İş zaman çizelgesi"_s, 14, QFont::Bold));
    heading->addWidget(makeLabel(historyNote(m_context.session().rightsCode()), 12, QFont::Normal, TextRole::muted));
    heading->addStretch(1);
    column->addLayout(heading);

    // Timeline area: spinner, text (error or no runs), or legend and timeline
    m_area = new QStackedWidget;
    // The first page added to a stack becomes the current one, so the spinner shows until
    // showTimeline() picks another page.
    auto* spinnerHolder = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(new LiveSpinner(spinnerHolder), 0, Qt::AlignCenter);
    m_area->addWidget(spinnerHolder);
    m_areaText = makeLabel(QString(), 13, QFont::Normal, TextRole::muted);
    m_areaText->setAlignment(Qt::AlignCenter);
    m_areaText->setWordWrap(true);
    m_area->addWidget(m_areaText);
    m_timelineHolder = new QWidget;
    m_area->addWidget(m_timelineHolder);
    column->addWidget(m_area, 1);

    // Selection box
    m_selection = new QStackedWidget;
    QLabel* hint = makeLabel(u"Bir bölümün iş kodunu değiştirmek için çizelgede üzerine tıklayın."_s, 12, QFont::Normal,
                             TextRole::muted);
    hint->setWordWrap(true);
    // showSelection() switches by position: the hint must stay page 0 and the box with the run
    // page 1.
    m_selection->addWidget(hint);
    auto* selected = new QFrame;
    selected->setObjectName(u"selectionBox"_s);
    auto applySelected = [selected] {
        setThemedStyleSheet(
            selected,
            u"QFrame#selectionBox { background: @primary/8; border: 1px solid @primary/45; border-radius: 10px; }"_s);
    };
    applySelected();
    connect(&AppThemes::instance(), &AppThemes::applied, selected, applySelected);
    auto* selRow = new QHBoxLayout(selected);
    selRow->setContentsMargins(12, 8, 12, 8);
    selRow->setSpacing(10);
    m_selectionSwatch = new Swatch(QColor(), 12);
    selRow->addWidget(m_selectionSwatch);
    auto* selText = new QVBoxLayout;
    selText->setSpacing(2);
    m_selectionTitle = makeElidedLabel(QString(), 13, QFont::Bold);
    m_selectionDetail = makeLabel(QString(), 12, QFont::Normal, TextRole::tableText);
    selText->addWidget(m_selectionTitle);
    selText->addWidget(m_selectionDetail);
    selRow->addLayout(selText, 1);
    m_changeRun = makeButton(u"Kodunu değiştir"_s, u"swap_horiz"_s, ButtonLook::tonal);
    selRow->addWidget(m_changeRun);
    connect(m_changeRun, &QPushButton::clicked, this, [this] {
        if (m_selected >= 0 && m_selected < m_runs.size())
            Q_EMIT recodeRunRequested(m_runs[m_selected]);
    });
    m_selection->addWidget(selected);
    // Both pages get the same fixed height, so selecting a run doesn't resize the timeline above.
    m_selection->setFixedHeight(64);
    column->addWidget(m_selection);

    QList<QWidget*> trailing;
    if (m_state) {
        trailing << new StateDot(m_state);
        trailing << makeLabel(machineStateLabel(*m_state), 13, QFont::DemiBold, TextRole::tableText);
    }
    auto* card = new AssignCard(m_machine.machineText, body, trailing);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);

    // A first version without the run history; load() sets the line again once the runs are known.
    // Loading is started last because it writes to the label and the stack created above.
    m_info->setText(infoLine());
    showSelection();
    m_context.run(this, {}, load());
}

QColor MachinePanel::colourOf(const QString& partId) const
{
    return partColourOf(m_partsById, partId);
}

// Gives "(boş)" for an empty id, "id · text" for a known part with a text, and the bare id for a
// part that isn't in the list or has no text.
QString MachinePanel::partLabel(const QString& partId) const
{
    if (partId.isEmpty())
        return u"(boş)"_s;
    const auto it = m_partsById.constFind(partId);
    if (it != m_partsById.constEnd() && !it->text.isEmpty())
        return partId + u" · "_s + it->text;
    return partId;
}

QString MachinePanel::activePartText() const
{
    if (m_machine.lastPart.isEmpty())
        return u"İş atanmamış"_s;
    return partLabel(m_machine.lastPart) + coeffSuffix(coeffOfText(m_machine.lastKatsayi));
}

QString MachinePanel::infoLine() const
{
    const AppColors c = AppColors::of(this);
    const QString last = cycleText(m_machine.lastDuration);
    const bool slow = slowerThanTarget(m_machine.lastDuration, m_machine.targetDuration);
    QString text = u"Son "_s + (slow ? u"<span style=\"color:%1\">%2</span>"_s.arg(c.danger.name(), last) : last);
    text += u"&nbsp;&nbsp;&nbsp;Hedef "_s + cycleText(m_machine.targetDuration);
    text += u"&nbsp;&nbsp;&nbsp;Son parça "_s + agoText(m_machine.lastPartDate, m_now);
    // How long the part has been active can only be told from loaded runs, so this piece is left
    // out while loading and after an error. The text is escaped because the label shows rich text.
    if (!m_loading && !m_error) {
        if (const auto since = activeSince(m_runs, m_machine.lastPart))
            text += u"&nbsp;&nbsp;&nbsp;"_s + activeSinceText(*since, m_now).toHtmlEscaped();
    }
    return text;
}

QString MachinePanel::runTooltip(const PartRun& run) const
{
    QString text = partLabel(run.partId) + u'\n' + run.start.toString(u"dd.MM.yyyy HH:mm:ss"_s) + u" – "_s
        + run.end.toString(u"dd.MM.yyyy HH:mm:ss"_s) + u'\n' + QString::number(run.rowCount) + u" parça kaydı"_s;
    // Only a coefficient of exactly 1 goes unmentioned. A missing one counts as 0 and is therefore
    // shown.
    const double k = run.coeff.value_or(0);
    if (k != 1.0)
        text += u" · katsayı ×"_s + formatCoeff(k);
    return text;
}

// The start alone decides: a run that began before the limit and ended after it can't be changed,
// while one starting exactly at the limit can.
bool MachinePanel::canChange(const PartRun& run) const
{
    return run.start >= assignMinDate(m_context.session().rightsCode(), m_now);
}

QString MachinePanel::selectionText() const
{
    // -1 stands for no selection; the upper bound guards against an index that doesn't fit the
    // loaded runs.
    if (m_selected < 0 || m_selected >= m_runs.size())
        return {};
    const PartRun& run = m_runs[m_selected];
    QString text = run.start.toString(u"dd.MM.yyyy HH:mm:ss"_s) + u" – "_s + run.end.toString(u"dd.MM.yyyy HH:mm:ss"_s)
        + u" · "_s + QString::number(run.rowCount) + u" kayıt"_s;
    const double k = run.coeff.value_or(0);
    if (k != 1.0)
        text += u" · ×"_s + formatCoeff(k);
    return text;
}

QWidget* MachinePanel::timelineArea() const
{
    return m_area->currentWidget();
}

UiTask MachinePanel::load()
{
    AssignRepository assign = m_context.repository<AssignRepository>();
    // If the query throws, m_runs stays empty and the message goes to m_error, which
    // showTimeline() checks before it looks for runs. Both outcomes continue below, so the spinner
    // goes away either way.
    try {
        const std::optional<qint64> gap = AssignRepository::kRunSplitGapSeconds;
        const QList<PartRun> runs = co_await assign.runs(m_machine.machineId, m_from, m_now, gap);
        m_runs = runs;
        m_days = splitRunsByDay(m_runs, m_from, m_now);
    } catch (const std::exception& e) {
        m_error = u"İş geçmişi alınamadı: "_s + friendlyError(e);
    }
    // Must be cleared before infoLine() is called, which otherwise still leaves out the time since
    // the part became active.
    m_loading = false;
    m_info->setText(infoLine());
    showTimeline();
    Q_EMIT loadFinished();
}

void MachinePanel::showTimeline()
{
    if (m_error) {
        m_areaText->setText(*m_error);
        m_area->setCurrentWidget(m_areaText);
        return;
    }
    if (m_runs.isEmpty()) {
        m_areaText->setText(u"Bu dönemde parça kaydı yok."_s);
        m_area->setCurrentWidget(m_areaText);
        return;
    }
    // A widget holds one layout, so this part is meant to run once per panel. Fresh data comes
    // with a new panel, because the reload count is part of the key in MachinesTab::showData().
    auto* column = new QVBoxLayout(m_timelineHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* legend = new QWidget;
    auto* wrap = new WrapLayout(legend, 4);
    // One legend entry per part, in the order of its first run; a part that returns later isn't
    // listed again.
    QStringList seen;
    for (const PartRun& run : m_runs) {
        if (seen.contains(run.partId))
            continue;
        seen << run.partId;
        auto* item = new QWidget;
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 8, 0);
        row->setSpacing(4);
        row->addWidget(new Swatch(colourOf(run.partId), 10));
        row->addWidget(
            makeLabel(run.partId.isEmpty() ? u"(boş)"_s : run.partId, 12, QFont::Normal, TextRole::tableText));
        wrap->addWidget(item);
    }
    column->addWidget(legend);
    // The colour function holds its own copy of the parts, which Qt shares cheaply until one side
    // changes. The tooltip function uses the panel instead, which owns the timeline through its
    // layout.
    const QHash<QString, Part> parts = m_partsById;
    m_timeline = new PartTimeline(
        m_days, [parts](const QString& id) { return partColourOf(parts, id); },
        [this](const PartRun& run) { return runTooltip(run); });
    connect(m_timeline, &PartTimeline::runTapped, this, &MachinePanel::tapRun);
    connect(m_timeline, &PartTimeline::runSecondaryTapped, this,
            [this](int run, QPoint pos) { m_context.run(this, {}, showRunMenu(run, pos)); });
    column->addWidget(m_timeline, 1);
    m_area->setCurrentWidget(m_timelineHolder);
}

void MachinePanel::tapRun(int runIndex)
{
    // A tap on the selected run clears the selection.
    m_selected = (runIndex == m_selected) ? -1 : runIndex;
    showSelection();
}

void MachinePanel::showSelection()
{
    // There is no timeline before the runs are loaded, nor after an error or an empty result, and
    // the constructor already calls this once.
    if (m_timeline)
        m_timeline->setSelectedRun(m_selected);
    if (m_selected < 0 || m_selected >= m_runs.size()) {
        m_selection->setCurrentIndex(0);
        return;
    }
    const PartRun& run = m_runs[m_selected];
    m_selectionSwatch->setColour(colourOf(run.partId));
    m_selectionTitle->setText(partLabel(run.partId));
    m_selectionTitle->setToolTip(m_selectionTitle->text()); // cut with an ellipsis in a narrow panel
    m_selectionDetail->setText(selectionText());
    // Two conditions enable the button, but only the date limit gets an explanation as its
    // tooltip.
    const bool allowed = canChange(run);
    m_changeRun->setEnabled(allowed && m_assignWired);
    m_changeRun->setToolTip(allowed ? QString() : u"Bu tarih yetkinizin izin verdiği aralığın dışında."_s);
    m_selection->setCurrentIndex(1);
}

QCoro::Task<void> MachinePanel::runMenu(int runIndex, QPoint globalPos)
{
    return m_context.run(this, {}, showRunMenu(runIndex, globalPos));
}

UiTask MachinePanel::showRunMenu(int runIndex, QPoint globalPos)
{
    if (runIndex < 0 || runIndex >= m_runs.size())
        co_return;
    // Unlike tapRun() this doesn't toggle: a right click on the selected run keeps it selected, so
    // the box below always names the run the menu is about.
    m_selected = runIndex;
    showSelection();
    AppMenuOptions options;
    options.icon = u"swap_horiz"_s;
    options.enabled = canChange(m_runs[runIndex]) && m_assignWired;
    QList<AppMenuItem<int>> items{appMenuItem(u"Bu bölümün iş kodunu değiştir"_s, 0, options)};
    // The menu takes coordinates of the top-level window, while the click arrives in screen
    // coordinates.
    QWidget* top = window();
    const QPoint at = top->mapFromGlobal(globalPos);
    const std::optional<int> chosen = co_await showAppMenu(top, at, items);
    // Closing the menu without a choice gives no value and sends nothing. The index is checked
    // again because m_runs is read anew after the wait.
    if (chosen && runIndex < m_runs.size())
        Q_EMIT recodeRunRequested(m_runs[runIndex]);
}

// ---- tab ----

MachinesTab::MachinesTab(PageContext context, AssignPageData* data, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_data(data)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_chips = new GroupChips;
    // The index goes to the page data first, since showData() reads the group to show from there.
    connect(m_chips, &GroupChips::selected, this, [this](int index) {
        m_data->groupIndex = index;
        showData();
    });
    column->addWidget(m_chips);
    m_tileStack = new QStackedWidget;
    m_emptyGroup = makeLabel(u"Bu grupta makina yok."_s, 14, QFont::Normal, TextRole::muted);
    m_emptyGroup->setAlignment(Qt::AlignCenter);
    m_tileStack->addWidget(m_emptyGroup);
    m_tileScroll = new QScrollArea;
    m_tileScroll->setFrameShape(QFrame::NoFrame);
    m_tileScroll->setWidgetResizable(true);
    m_tileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tileScroll->setStyleSheet(u"QScrollArea { background: transparent; }"_s);
    m_tileScroll->viewport()->setAutoFillBackground(false);
    m_tileGrid = new QWidget;
    m_tileGrid->setAutoFillBackground(false);
    m_tileGrid->setAttribute(Qt::WA_TranslucentBackground);
    // Scoped to the grid: a sheet without a selector would reach the tiles' tooltips.
    m_tileGrid->setObjectName(u"tileGrid"_s);
    m_tileGrid->setStyleSheet(u"#tileGrid { background: transparent; }"_s);
    // The scroll area keeps the grid as wide as its viewport, so a resize of the grid is the
    // moment to lay out the tiles again; eventFilter() does that.
    m_tileGrid->installEventFilter(this);
    m_tileScroll->setWidget(m_tileGrid);
    m_tileStack->addWidget(m_tileScroll);
    column->addWidget(m_tileStack, 1);

    auto* refresh = new QToolButton;
    refresh->setToolTip(u"Yenile"_s);
    styleIconButton(refresh);
    refresh->setCursor(Qt::PointingHandCursor);
    setThemedIcon(refresh, u"refresh"_s, u"@mutedText"_s, 20);
    connect(refresh, &QToolButton::clicked, this, &MachinesTab::refreshRequested);
    row->addWidget(new AssignCard(u"Makinalar"_s, body, {refresh}), 1);

    auto* panelHolder = new QWidget;
    panelHolder->setFixedWidth(kPanelWidth);
    m_panelColumn = new QVBoxLayout(panelHolder);
    m_panelColumn->setContentsMargins(0, 0, 0, 0);
    auto* emptyBody = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBody);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    setThemedPixmap(icon, u"touch_app"_s, u"@mutedText"_s, 40);
    emptyColumn->addWidget(icon);
    QLabel* title = makeLabel(u"İş atamak için soldan bir makina seçin."_s, 15, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    emptyColumn->addWidget(title);
    QLabel* note = makeLabel(u"Makinanın aktif işini ve son günlerdeki iş geçmişini burada görürsünüz."_s, 13,
                             QFont::Normal, TextRole::muted);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    emptyColumn->addWidget(note);
    emptyColumn->addStretch(1);
    m_emptyPanel = new HoverPanel(emptyBody, QMargins(24, 24, 24, 24), 14);
    m_panelColumn->addWidget(m_emptyPanel);
    row->addWidget(panelHolder);
}

// One connected signal of the two is enough. The answer covers the panel's assign buttons, its run
// changes and the tile menu alike.
bool MachinesTab::assignWired() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&MachinesTab::assignRequested))
        || isSignalConnected(QMetaMethod::fromSignal(&MachinesTab::recodeRunRequested));
}

bool MachinesTab::coeffWired() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&MachinesTab::coeffRangeRequested));
}

void MachinesTab::selectMachine(const QString& machineId)
{
    m_data->selectedMachine = machineId;
    showData();
}

void MachinesTab::showData()
{
    const QList<MachineGroup> groups = machineGroups(m_data->groups, m_data->machines);
    QStringList names;
    for (const MachineGroup& g : groups)
        names << g.name;
    // A reload may return fewer groups: with 3 left, index 4 becomes 2. At least one group is
    // required, as the upper bound would otherwise be -1 and there would be none to show.
    m_data->groupIndex = std::clamp(m_data->groupIndex, 0, int(groups.size()) - 1);
    m_chips->setNames(names);
    m_chips->setSelectedIndex(m_data->groupIndex);

    const QHash<QString, Part> parts = m_data->partsById();
    // A tap on a tile rebuilds the tiles from inside the tile's own mouse event: delete them once it is over.
    for (MachineTile* t : std::as_const(m_tiles)) {
        t->hide();
        t->deleteLater();
    }
    m_tiles.clear();
    const MachineGroup& group = groups[m_data->groupIndex];
    for (const AssignMachine& m : group.machines) {
        // A machine without an entry in the states gets nullopt rather than a default state.
        const auto state = m_data->states.constFind(m.machineId);
        auto* tile = new MachineTile(m, partColourOf(parts, m.lastPart),
                                     state == m_data->states.constEnd() ? std::nullopt : std::optional(*state),
                                     m_data->serverTime, m_data->selectedMachine == m.machineId,
                                     m_shownSelected == m.machineId, m_tileGrid);
        connect(tile, &MachineTile::tapped, this, &MachinesTab::selectMachine);
        connect(tile, &MachineTile::menuRequested, this,
                [this](const QString& id, QPoint pos) { m_context.run(this, {}, showTileMenu(id, pos)); });
        // A child created under a parent that is already visible stays hidden until it is shown.
        tile->show();
        m_tiles << tile;
    }
    // Updated only after the loop: the new tiles compare the old value with the current selection
    // to know whether to fade.
    m_shownSelected = m_data->selectedMachine;
    m_tileStack->setCurrentWidget(group.machines.isEmpty() ? static_cast<QWidget*>(m_emptyGroup) : m_tileScroll);
    // Called directly, because replacing the tiles doesn't have to resize the grid, and without a
    // resize the event filter stays quiet.
    placeTiles();

    const AssignMachine* selected = m_data->selectedMachineRow();
    // For machine M1 at reload count 3 the key is "M1/3". While it stays the same the panel is
    // kept, along with its loaded runs and selected run, so changing the group or tapping the same
    // tile doesn't load again. No selection gives an empty key.
    const QString key = selected ? selected->machineId + u'/' + QString::number(m_data->reloadCount) : QString();
    if (key == m_panelKey && (m_panel || !selected))
        return;
    m_panelKey = key;
    if (m_panel) {
        m_panelColumn->removeWidget(m_panel);
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // The placeholder and the machine panel share one column; just one of them is visible.
    m_emptyPanel->setVisible(!selected);
    if (!selected)
        return;
    const auto state = m_data->states.constFind(selected->machineId);
    m_panel = new MachinePanel(m_context, *selected,
                               state == m_data->states.constEnd() ? std::nullopt : std::optional(*state), parts,
                               m_data->serverTime, assignWired(), coeffWired());
    // The connections keep a copy of the id, not the pointer to the row in the page data.
    const QString id = selected->machineId;
    connect(m_panel, &MachinePanel::changeActivePartRequested, this,
            [this, id] { Q_EMIT assignRequested(id, AssignMode::active); });
    connect(m_panel, &MachinePanel::assignPastRequested, this,
            [this, id] { Q_EMIT assignRequested(id, AssignMode::range); });
    connect(m_panel, &MachinePanel::coeffRangeRequested, this, [this, id] { Q_EMIT coeffRangeRequested(id); });
    connect(m_panel, &MachinePanel::recodeRunRequested, this,
            [this, id](const PartRun& run) { Q_EMIT recodeRunRequested(id, run); });
    m_panelColumn->addWidget(m_panel);
}

void MachinesTab::placeTiles()
{
    const int width = std::max(1, m_tileScroll->viewport()->width());
    // Rounds (width + gap) / (max width + gap) up. 770 px gives 3 columns of exactly 250; 800 px
    // gives 4, as 3 would be 260 wide, and each tile gets (800 - 30) / 4 = 192. The lower bounds
    // of 1 cover a viewport that has no size yet.
    const int columns = std::max(1, (width + kTileGap + kTileMaxWidth + kTileGap - 1) / (kTileMaxWidth + kTileGap));
    const int tileWidth = std::max(1, (width - (columns - 1) * kTileGap) / columns);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int r = i / columns;
        const int col = i % columns;
        m_tiles[i]->setGeometry(col * (tileWidth + kTileGap), r * (kTileHeight + kTileGap), tileWidth, kTileHeight);
    }
    // Rounded up as well: 10 tiles in 4 columns make 3 rows and a height of 3 * 126 - 10 = 368.
    // Without tiles the result would be -10, hence the bound of 0. The tiles aren't in a layout,
    // so this minimum is what makes the area scroll.
    const int rows = (int(m_tiles.size()) + columns - 1) / columns;
    m_tileGrid->setMinimumHeight(std::max(0, rows * (kTileHeight + kTileGap) - kTileGap));
}

bool MachinesTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tileGrid && event->type() == QEvent::Resize)
        placeTiles();
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<void> MachinesTab::tileMenu(const QString& machineId, QPoint globalPos)
{
    return m_context.run(this, {}, showTileMenu(machineId, globalPos));
}

// The id is taken by value because it may refer to a member of the clicked tile, and that tile is
// replaced by selectMachine() and deleted while the menu is open.
UiTask MachinesTab::showTileMenu(QString machineId, QPoint globalPos)
{
    selectMachine(machineId);
    AppMenuOptions options;
    options.enabled = assignWired();
    QList<AppMenuItem<int>> items{appMenuItem(u"Aktif işi değiştir"_s, 0, options),
                                  appMenuItem(u"Geçmişe iş ata"_s, 1, options)};
    QWidget* top = window();
    const QPoint at = top->mapFromGlobal(globalPos);
    const std::optional<int> chosen = co_await showAppMenu(top, at, items);
    // 0 and 1 are the values given to the two items above. A closed menu returns nothing and
    // requests nothing.
    if (chosen)
        Q_EMIT assignRequested(machineId, *chosen == 0 ? AssignMode::active : AssignMode::range);
}

} // namespace talvoro
