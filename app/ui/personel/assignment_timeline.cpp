/*
 * Shows who worked at one machine over a day or a week, beside the machine's working states and
 * the parts it made. The dialog loads the shifts first, because they fix the period, then the
 * rest, and gathers it all in m_state. From that state timelineLanes makes plain lanes of coloured
 * bars, and the chart hands them to its lane views. Axis and lanes take period and width from the
 * chart, so their times line up. Stepping, switching the view, resizing and a theme change all end
 * in redrawChart, which builds the lanes anew.
 */
#include "ui/personel/assignment_timeline.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/part_color.h"
#include "data/assign_repository.h"
#include "data/report_repository.h"
#include "data/work_timelines.h"
#include "ui/graphs/working_timeline.h"
#include "ui/personel/personel_widgets.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Bar geometry inside a lane, in logical pixels; barRect uses it for drawing and for hit testing
// alike.
constexpr double kBarTop = 6;
constexpr double kBarHeight = 24;
constexpr double kBarRadius = 4;

// Sizes are in pixels, not points, so that text keeps its proportion to the fixed lane and axis
// heights.
QFont pixelFont(int size, QFont::Weight weight = QFont::Normal)
{
    QFont f;
    f.setPixelSize(size);
    f.setWeight(weight);
    return f;
}

QString span(const QDateTime& start, const QDateTime& end)
{
    return personel::dateTimeText(start) + u" – "_s + personel::dateTimeText(end) + u"  ("_s
        + personel::duration(start.secsTo(end)) + u")"_s;
}

// part is null when the run's id is not in the loaded list; the tooltip then shows the id without
// a description or target. A run with an empty id is titled "(boş)".
QString partTooltip(const PartRun& run, const Part* part)
{
    QString head;
    if (run.partId.isEmpty()) {
        head = u"(boş)"_s;
    } else {
        head = run.partId;
        if (part && !part->text.isEmpty())
            head += u"  •  "_s + part->text;
    }
    QString text =
        head + u"\n"_s + span(run.start, run.end) + u"\n"_s + QString::number(run.rowCount) + u" parça kaydı"_s;
    // QString::number writes a point whatever the locale, so it is replaced by the decimal comma:
    // 12.5 becomes "12,5 sn".
    if (part && part->targetDuration)
        text += u"  •  Hedef "_s + QString::number(*part->targetDuration, 'f', 1).replace(u'.', u',') + u" sn"_s;
    return text;
}

} // namespace

// Used by both the gap lane and the dialog's legend, so the two cannot drift apart.
QColor timelineGapColor(const AppColors& colors)
{
    return AppColors::withOpacity(colors.danger, 0.35);
}

// Turns the loaded state into lanes ready to draw: gaps, then persons, working states and parts.
// The gap, work and part lanes are added even without bars, because the chart keeps one fixed view
// for each and an omitted lane would leave the old bars standing.
QList<TimelineLane> timelineLanes(const TimelineDialogState& state, const QHash<qint64, QString>& duties,
                                  const QDateTime& now, const AppColors& colors)
{
    const personel::TimelinePeriod period = state.period();
    QList<TimelineLane> lanes;

    TimelineLane gapLane{TimelineLaneKind::gap, u"Makinada kimse yok"_s, QString(), {}};
    for (const personel::Gap& g : personel::gaps(state.assignments, period, now))
        gapLane.bars.append(
            {g.start, g.end, timelineGapColor(colors), u"Makinada kimse yok\n"_s + span(g.start, g.end), QString()});
    lanes.append(gapLane);

    // Each inner list holds the assignments of one person, so the first row supplies the name and
    // id for the whole lane. The list must not be empty, since first() needs an element.
    for (const QList<PersonelAssignment>& rows : personel::personLanes(state.assignments)) {
        const PersonelAssignment& first = rows.first();
        // A person missing from duties gets an empty string: no subtitle, and the colour roleColor
        // gives for an empty duty.
        const QString duty = duties.value(first.personelId);
        TimelineLane lane{TimelineLaneKind::person, first.name, duty, {}};
        const QColor colour = personel::roleColor(duty, colors.primary, colors.mutedText);
        for (const PersonelAssignment& a : rows) {
            // An open assignment is drawn up to now, and its duration counts up to now as well,
            // while the tooltip says "devam ediyor" in place of an end time.
            const QDateTime end = a.end.value_or(now);
            QString tip = first.name;
            if (!duty.isEmpty())
                tip += u"  •  "_s + duty;
            tip += u"\n"_s + personel::dateTimeText(a.start) + u" – "_s
                + (a.end ? personel::dateTimeText(*a.end) : u"devam ediyor"_s) + u"  ("_s
                + personel::duration(a.start.secsTo(end)) + u")\nAtayan: "_s + a.userName;
            if (a.endedBy)
                tip += u"  •  Kapatan: "_s + *a.endedBy;
            lane.bars.append({a.start, end, colour, tip, QString()});
        }
        lanes.append(lane);
    }

    TimelineLane work{TimelineLaneKind::work, u"Çalışma"_s, QString(), {}};
    for (const personel::WorkPiece& piece : state.work)
        work.bars.append({piece.start, piece.end, workStateColor(piece.state, colors),
                          workStateLabel(piece.state) + u"\n"_s + span(piece.start, piece.end), QString()});
    lanes.append(work);

    TimelineLane parts{TimelineLaneKind::part, u"Parça"_s, QString(), {}};
    for (const PartRun& run : state.runs) {
        // Points into state.parts and is used just within this pass of the loop, while the state
        // cannot change. It stays null if the parts are not loaded or the id is unknown.
        const Part* part = nullptr;
        if (state.parts) {
            const auto it = state.parts->constFind(run.partId);
            if (it != state.parts->constEnd())
                part = &*it;
        }
        // A run without a part takes the neutral border colour. Otherwise partColor gets the
        // part's own colour, if it has one, together with the id.
        QColor colour = colors.border;
        if (!run.partId.isEmpty()) {
            const RgbColor rgb = partColor(part ? part->colour : std::nullopt, run.partId);
            colour = QColor(rgb.red, rgb.green, rgb.blue);
        }
        // Part bars are the ones that carry a label. The other lanes pass an empty string, which
        // showsLabel rejects.
        parts.bars.append({run.start, run.end, colour, partTooltip(run, part), run.partId});
    }
    lanes.append(parts);
    return lanes;
}

// ---- axis ----

TimelineAxis::TimelineAxis(TimelineGantt* gantt) : QWidget(gantt), m_gantt(gantt)
{}

// Tick labels sit at the bottom edge, and in the day view the shift names stand above them. All
// positions come from the chart's period and width, as they do for the bars below.
void TimelineAxis::paintEvent(QPaintEvent*)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double w = m_gantt->chartWidth();
    const double left = TimelineGantt::kLabelWidth;
    const personel::TimelinePeriod& period = m_gantt->period();
    const QFont tickFont = pixelFont(11);
    const QFontMetricsF tickMetrics(tickFont);
    p.setFont(tickFont);
    p.setPen(colors.secondaryText);
    const double tickTop = height() - tickMetrics.height() - 2;
    for (const QDateTime& tick : personel::timelineTicks(period, m_gantt->week())) {
        // The label starts 2 pixels right of its tick, and its box runs to the chart's right edge,
        // so text is not limited by the distance to the next tick.
        const double x = left + personel::timelineX(tick, period, w) + 2;
        p.drawText(QRectF(x, tickTop, left + w - x, tickMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   personel::timelineTickLabel(tick, m_gantt->week()));
    }
    // The week view's axis is 22 pixels high instead of 40, which leaves no row for shift names.
    if (m_gantt->week())
        return;
    const QFont nameFont = pixelFont(11, QFont::DemiBold);
    const QFontMetricsF nameMetrics(nameFont);
    p.setFont(nameFont);
    p.setPen(colors.text);
    for (const personel::ShiftSpan& s : m_gantt->spans()) {
        const double x0 = personel::timelineX(s.start, period, w);
        const double x1 = personel::timelineX(s.end, period, w);
        // A span of 40 pixels or less would show little more than an ellipsis, so it goes without
        // a name.
        if (x1 - x0 <= 40)
            continue;
        const QRectF box(left + x0, 2, x1 - x0, nameMetrics.height());
        p.drawText(box, Qt::AlignCenter, nameMetrics.elidedText(s.name, Qt::ElideRight, box.width()));
    }
}

// ---- lane ----

TimelineLaneView::TimelineLaneView(TimelineGantt* gantt, TimelineLane lane, QWidget* parent)
    : QWidget(parent), m_gantt(gantt)
{
    setFixedHeight(TimelineGantt::kLaneHeight);
    setAttribute(Qt::WA_Hover);
    setLane(std::move(lane));
}

// Converts bar times to offsets once, so painting and hit testing need no date arithmetic. The
// offsets relate to the chart's period; setContent must therefore set the new period before it
// passes lanes here.
void TimelineLaneView::setLane(TimelineLane lane)
{
    m_lane = std::move(lane);
    m_offsets.clear();
    m_offsets.reserve(m_lane.bars.size());
    for (const TimelineBar& bar : m_lane.bars)
        m_offsets.append({m_gantt->offset(bar.start), m_gantt->offset(bar.end)});
    update();
}

// Combines the stored offsets with the chart's present width at each call, so a new width needs no
// new offsets. The label column is added on the left, since barSpan works in chart coordinates.
QRectF TimelineLaneView::barRect(qsizetype index) const
{
    const auto [start, end] = m_offsets[index];
    const personel::BarSpan s = personel::barSpan(start, end, m_gantt->length(), m_gantt->chartWidth());
    return QRectF(TimelineGantt::kLabelWidth + s.x, kBarTop, s.width, kBarHeight);
}

// Needs both a text and enough room: barSpan decides from the bar's width whether a label fits.
bool TimelineLaneView::showsLabel(qsizetype index) const
{
    const auto [start, end] = m_offsets[index];
    return !m_lane.bars[index].label.isEmpty()
        && personel::barSpan(start, end, m_gantt->length(), m_gantt->chartWidth()).showsLabel;
}

// Tests the same rectangles that are painted, so a bar is hit exactly where it is seen. Where bars
// 0 and 2 overlap, 2 is returned. Nothing under the point gives an empty optional.
std::optional<qsizetype> TimelineLaneView::barAt(QPointF point) const
{
    // The last drawn bar lies on top.
    for (qsizetype i = m_lane.bars.size() - 1; i >= 0; --i)
        if (barRect(i).contains(point))
            return i;
    return std::nullopt;
}

bool TimelineLaneView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Passing the bar's rectangle lets Qt hide the tip once the pointer leaves that bar, even
        // inside the same lane. Between bars an old tip is taken down at once.
        if (const auto hit = barAt(help->pos()))
            QToolTip::showText(help->globalPos(), m_lane.bars[*hit].tooltip, this, barRect(*hit).toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TimelineLaneView::paintEvent(QPaintEvent*)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double left = TimelineGantt::kLabelWidth;

    // Label column.
    const double labelWidth = left - 12;
    if (m_lane.kind == TimelineLaneKind::person) {
        const QFont nameFont = pixelFont(13, QFont::DemiBold);
        const QFontMetricsF nm(nameFont);
        const bool duty = !m_lane.subtitle.isEmpty();
        const QFont dutyFont = pixelFont(10);
        const QFontMetricsF dm(dutyFont);
        // Name and duty are centred as one block; without a duty the name alone is centred, as
        // only its height counts.
        const double total = nm.height() + (duty ? dm.height() : 0);
        const double top = (height() - total) / 2;
        p.setFont(nameFont);
        p.setPen(colors.text);
        p.drawText(QRectF(4, top, labelWidth, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   nm.elidedText(m_lane.title, Qt::ElideRight, labelWidth));
        if (duty) {
            p.setFont(dutyFont);
            p.setPen(colors.mutedText);
            p.drawText(QRectF(4, top + nm.height(), labelWidth, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       dm.elidedText(m_lane.subtitle, Qt::ElideRight, labelWidth));
        }
    } else {
        const QFont font = pixelFont(12);
        p.setFont(font);
        p.setPen(colors.mutedText);
        p.drawText(QRectF(4, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(m_lane.title, Qt::ElideRight, labelWidth));
    }

    // Shift tints and the lane's bottom line, the same behind every lane, then the bars.
    p.drawImage(QPointF(left, 0), m_gantt->laneBackground(devicePixelRatioF(), colors));

    const QFont labelFont = pixelFont(11, QFont::DemiBold);
    for (qsizetype i = 0; i < m_lane.bars.size(); ++i) {
        const TimelineBar& bar = m_lane.bars[i];
        const QRectF r = barRect(i);
        p.setPen(Qt::NoPen);
        p.setBrush(bar.colour);
        p.drawRoundedRect(r, kBarRadius, kBarRadius);
        if (showsLabel(i)) {
            // The clip keeps a long label inside its own bar. Save and restore confine it to this
            // label; otherwise the next bars would be clipped to this rectangle.
            p.save();
            p.setClipRect(r);
            p.setFont(labelFont);
            // Black on light bars and white on dark ones, because part colours vary and one fixed
            // text colour would not stay readable.
            p.setPen(personel::isLightColor(bar.colour) ? QColor(Qt::black) : QColor(Qt::white));
            p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, bar.label);
            p.restore();
        }
    }
}

// ---- legend ----

namespace {

// Draws the colour its legend holds now for its entry.
class Swatch : public QWidget {
public:
    Swatch(TimelineLegend* legend, qsizetype index) : QWidget(legend), m_legend(legend), m_index(index)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is looked up at paint time, so after recolour an update is enough. value()
        // yields a default entry for an index out of range instead of failing.
        p.setBrush(m_legend->entries().value(m_index).colour);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    const TimelineLegend* m_legend;
    qsizetype m_index;
};

} // namespace

// m_entries is built by calling m_make, so m_make must stay declared before it in the class:
// members are initialised in the order of their declaration.
TimelineLegend::TimelineLegend(Entries entries, QWidget* parent)
    : QWidget(parent), m_make(std::move(entries)), m_entries(m_make(AppColors::of(this)))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i > 0)
            row->addSpacing(12);
        row->addWidget(new Swatch(this, i));
        auto* label = new QLabel(m_entries[i].label, this);
        label->setFont(pixelFont(12));
        setThemedStyleSheet(label, u"color: @secondaryText;"_s);
        row->addWidget(label);
    }
    row->addStretch(1);
    // The labels follow the theme through their style sheet, but the swatches paint themselves and
    // need this signal.
    connect(&AppThemes::instance(), &AppThemes::applied, this, &TimelineLegend::recolour);
}

// Asks m_make for the entries again in the new colours. Their number and order must not depend on
// the colours, since labels and swatches were created once and are tied to positions.
void TimelineLegend::recolour()
{
    m_entries = m_make(AppColors::of(this));
    for (QWidget* swatch : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        swatch->update();
}

// ---- chart ----

TimelineGantt::TimelineGantt(QWidget* parent) : QWidget(parent)
{
    // The gap lane stands above the scroll area and the work and part lanes below it, so they stay
    // in view while the person lanes scroll.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_axis = new TimelineAxis(this);
    m_axis->setFixedHeight(40);
    column->addWidget(m_axis);
    // Built with an empty lane, before m_scroll exists. That works because a lane without bars
    // asks the chart for no offsets, and the width is not needed until painting.
    m_gap = new TimelineLaneView(this, {}, this);
    column->addWidget(m_gap);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Has no parent yet; setWidget below makes the scroll area its owner.
    auto* host = new QWidget;
    host->setAutoFillBackground(false);
    m_personRows = new QVBoxLayout(host);
    m_personRows->setContentsMargins(0, 0, 0, 0);
    m_personRows->setSpacing(0);
    // The stretch stays the last item and pushes the rows to the top. setContent inserts new rows
    // before it.
    m_personRows->addStretch(1);
    m_scroll->setWidget(host);
    column->addWidget(m_scroll, 1);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, u"background: @gridLine; border: none;"_s);
    column->addWidget(divider);
    column->addSpacing(8);

    auto* heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(0);
    auto* title = new QLabel(u"Makina çalışma durumu"_s, this);
    title->setFont(pixelFont(13, QFont::Bold));
    setThemedStyleSheet(title, u"color: @text;"_s);
    // As wide as the label column, so the legend beside it begins where the bars begin.
    title->setFixedWidth(kLabelWidth);
    heading->addWidget(title);
    m_stateLegend = new TimelineLegend(
        [](const AppColors& colors) {
            QList<TimelineLegend::Entry> states;
            for (WorkState s : {WorkState::gray, WorkState::green, WorkState::red, WorkState::yellow})
                states.append({workStateLabel(s), workStateColor(s, colors)});
            return states;
        },
        this);
    heading->addWidget(m_stateLegend, 1);
    column->addLayout(heading);
    column->addSpacing(4);

    m_work = new TimelineLaneView(this, {}, this);
    column->addWidget(m_work);
    m_part = new TimelineLaneView(this, {}, this);
    column->addWidget(m_part);
}

// Returns one image that the lanes draw behind their bars, rebuilt when width, pixel ratio or
// either colour differs from the stored ones. The shift spans are not compared here, so setContent
// has to discard the image when it replaces them.
const QImage& TimelineGantt::laneBackground(double pixelRatio, const AppColors& colors) const
{
    const double w = chartWidth();
    const QColor grid = colors.gridLine;
    const QColor overlay = colors.overlay;
    if (!m_background.isNull() && m_backgroundWidth == w && m_background.devicePixelRatio() == pixelRatio
        && m_backgroundGrid == grid && m_backgroundOverlay == overlay)
        return m_background;
    // Many small translucent fills cost far more than one image per lane: the tints are laid once per content,
    // width and theme.
    const double h = kLaneHeight;
    // The image is sized in device pixels, rounded up: a width of 801 at a ratio of 1.5 gives
    // 1201.5, hence 1202. Setting the ratio afterwards lets the painter work in logical units, and
    // the result stays sharp on scaled screens.
    m_background = QImage(QSize(int(std::ceil(w * pixelRatio)), int(std::ceil(h * pixelRatio))),
                          QImage::Format_ARGB32_Premultiplied);
    m_background.setDevicePixelRatio(pixelRatio);
    m_background.fill(Qt::transparent);
    m_backgroundWidth = w;
    m_backgroundGrid = grid;
    m_backgroundOverlay = overlay;
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRectF(0, 0, w, h));
    static constexpr double kTint[] = {0.03, 0.08, 0.05};
    const QColor tints[] = {AppColors::withOpacity(overlay, kTint[0]), AppColors::withOpacity(overlay, kTint[1]),
                            AppColors::withOpacity(overlay, kTint[2])};
    for (qsizetype i = 0; i < m_spans.size(); ++i) {
        const auto [start, end] = m_spanOffsets[i];
        const double x0 = personel::timelineX(start, m_length, w);
        const double x1 = personel::timelineX(end, m_length, w);
        // Three tints take turns by shift index, so neighbouring shifts differ: index 4 takes tint
        // 4 % 3 = 1, and index 3 starts again at 0.
        p.fillRect(QRectF(x0, 0, x1 - x0, h), tints[m_spans[i].index % 3]);
    }
    // Drawn last, so the shift tints do not cover the line.
    p.fillRect(QRectF(0, h - 1, w, 1), grid);
    return m_background;
}

double TimelineGantt::chartWidth() const
{
    // The persons' scroll bar may come and go: every lane keeps its room, so all share one scale.
    const int reserve = m_scroll->verticalScrollBar()->sizeHint().width();
    // A window narrower than the label column and scroll bar gives 0, not a negative width.
    return std::max(0.0, double(width() - kLabelWidth - reserve));
}

// Takes over a new period with its shifts and lanes. Period and length are stored first, because
// the span offsets here and the bar offsets in setLane are measured against them.
void TimelineGantt::setContent(const personel::TimelinePeriod& period, bool week, QList<personel::ShiftSpan> spans,
                               QList<TimelineLane> lanes)
{
    m_period = period;
    m_week = week;
    m_spans = std::move(spans);
    m_length = period.from.secsTo(period.to);
    m_spanOffsets.clear();
    for (const personel::ShiftSpan& s : m_spans)
        m_spanOffsets.append({offset(s.start), offset(s.end)});
    // The cached tints belong to the old spans; a null image makes laneBackground draw them again.
    m_background = QImage();
    m_axis->setFixedHeight(week ? 22 : 40);
    // Person lanes are collected first, since their number must be known before views are added or
    // removed.
    QList<TimelineLane> persons;
    for (TimelineLane& lane : lanes) {
        switch (lane.kind) {
        case TimelineLaneKind::gap:
            m_gap->setLane(std::move(lane));
            break;
        case TimelineLaneKind::work:
            m_work->setLane(std::move(lane));
            break;
        case TimelineLaneKind::part:
            m_part->setLane(std::move(lane));
            break;
        case TimelineLaneKind::person:
            persons.append(std::move(lane));
            break;
        }
    }
    // Lanes are kept and refilled; only a change in their number adds or removes widgets.
    while (m_persons.size() > persons.size())
        delete m_persons.takeLast();
    // With 3 views and 5 lanes, views 0 to 2 are refilled and new ones are inserted at 3 and 4. At
    // that point i equals the number of views, so each new row lands just before the closing
    // stretch.
    for (qsizetype i = 0; i < persons.size(); ++i) {
        if (i < m_persons.size()) {
            m_persons[i]->setLane(std::move(persons[i]));
        } else {
            auto* view = new TimelineLaneView(this, std::move(persons[i]), m_scroll->widget());
            m_personRows->insertWidget(int(i), view);
            m_persons.append(view);
        }
    }
    // The axis holds no copy of the data but reads period and spans from the chart when painting,
    // so it has to be told to repaint.
    m_axis->update();
    update();
}

// ---- dialog ----

TimelineDialog::TimelineDialog(PageContext context, QString machineId, QString machineText,
                               QHash<qint64, QString> duties, QDateTime start, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_machineId(std::move(machineId)), m_duties(std::move(duties))
{
    setObjectName(u"TimelineDialog"_s);
    // The first view is the calendar day of start. m_start keeps the exact moment as well, since
    // the first load may find that it belongs to the shift day before.
    m_state.day = start.date();
    m_start = start;
    const QString heading = machineText + u"  •  Personel zaman çizelgesi"_s;
    setWindowTitle(heading);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    m_title = new QLabel(heading, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(pixelFont(18, QFont::Bold));
    setThemedStyleSheet(m_title, u"color: @text;"_s);
    m_title->setMinimumWidth(40);
    // An ignored width hint lets a long machine name be cut off instead of forcing the dialog
    // wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_title, 1);
    m_switch = new SegmentedChoice({u"Gün"_s, u"Hafta"_s}, 0, this);
    connect(m_switch, &SegmentedChoice::chosen, this, [this](int index) { setWeek(index == 1); });
    header->addWidget(m_switch);
    header->addSpacing(8);
    const auto iconButton = [this](const QString& icon, const QString& tip) {
        auto* b = new QToolButton(this);
        styleIconButton(b);
        b->setToolTip(tip);
        setThemedIcon(b, icon, u"@text"_s, 22);
        b->setIconSize(QSize(22, 22));
        return b;
    };
    m_previous = iconButton(u"chevron_left"_s, u"Önceki"_s);
    connect(m_previous, &QToolButton::clicked, this, [this] { move(-1); });
    header->addWidget(m_previous);
    m_period = new QLabel(this);
    m_period->setFixedWidth(220);
    m_period->setAlignment(Qt::AlignCenter);
    m_period->setFont(pixelFont(14, QFont::DemiBold));
    setThemedStyleSheet(m_period, u"color: @text;"_s);
    header->addWidget(m_period);
    m_next = iconButton(u"chevron_right"_s, u"Sonraki"_s);
    connect(m_next, &QToolButton::clicked, this, [this] { move(1); });
    header->addWidget(m_next);
    header->addSpacing(8);
    m_close = iconButton(u"close"_s, u"Kapat"_s);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(m_close);
    layout->addLayout(header);

    m_dutyLegend = new TimelineLegend(
        [](const AppColors& colors) {
            QList<TimelineLegend::Entry> legend;
            // The left text is the caption, and the right one is the duty passed to roleColor, the
            // same function that colours the person bars.
            const QList<std::pair<QString, QString>> roles{{u"Operatör"_s, u"operatör"_s},
                                                           {u"Ayarcı"_s, u"ayarcı"_s},
                                                           {u"Bakım"_s, u"bakım"_s},
                                                           {u"Kalite"_s, u"kalite"_s}};
            for (const auto& [label, duty] : roles)
                legend.append({label, personel::roleColor(duty, colors.primary, colors.mutedText)});
            legend.append({u"Makinada kimse yok"_s, timelineGapColor(colors)});
            return legend;
        },
        this);
    layout->addWidget(m_dutyLegend);

    m_body = new QStackedWidget(this);
    auto* progressPage = new QWidget;
    auto* progressColumn = new QVBoxLayout(progressPage);
    m_progress = new QProgressBar(progressPage);
    // An equal minimum and maximum turns the bar into a busy indicator, as the load reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(240);
    progressColumn->addStretch(1);
    progressColumn->addWidget(m_progress, 0, Qt::AlignCenter);
    progressColumn->addStretch(1);
    m_body->addWidget(progressPage);
    m_error = new QLabel(m_body);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    setThemedStyleSheet(m_error, u"color: @danger;"_s);
    m_body->addWidget(m_error);
    m_empty = new QLabel(u"Bu aralıkta eşleştirme yok."_s, m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    setThemedStyleSheet(m_empty, u"color: @mutedText;"_s);
    m_body->addWidget(m_empty);
    m_gantt = new TimelineGantt(m_body);
    m_body->addWidget(m_gantt);
    layout->addWidget(m_body, 1);

    setMinimumSize(900, 520);
    // Nine tenths of the parent's window, but not below the minimum size: a window of 1600 by 900
    // gives 1440 by 810, and one 900 wide still gives 900.
    if (parent && parent->window())
        resize(std::max(900, parent->window()->width() * 9 / 10), std::max(520, parent->window()->height() * 9 / 10));
    else
        resize(1280, 760);
    // The bars take their colours when the chart is drawn: a change of set draws it again.
    connect(&AppThemes::instance(), &AppThemes::applied, this, [this] {
        // The other pages draw no bars, and refresh builds the chart with current colours when it
        // switches to it.
        if (m_body->currentWidget() == m_gantt)
            redrawChart();
    });
    // Fills the header and picks a page before the load begins. The load started next may finish
    // within the call, so all widgets must exist by now.
    refresh();
    startLoad();
}

QWidget* TimelineDialog::body() const
{
    return m_body->currentWidget();
}

// A step is one day, or seven in the week view: from the 15th, move(-1) leads to the 14th or to
// the 8th. The header changes at once, ahead of the data.
void TimelineDialog::move(int step)
{
    m_state.day = m_state.day.addDays(m_state.week ? 7 * step : step);
    refresh();
    startLoad();
}

// The day is kept, so switching between day and week stays around the same date.
void TimelineDialog::setWeek(bool week)
{
    m_state.week = week;
    refresh();
    startLoad();
}

void TimelineDialog::startLoad()
{
    m_context.run(this, QString(), load());
}

// Runs in two stages, because the shifts decide where the period begins and ends, and the other
// queries need those limits. Results are gathered in locals and moved into m_state together after
// the last answer; the shifts are the exception and are stored as soon as they are known.
UiTask TimelineDialog::load()
{
    m_state.loading = true;
    m_state.error.reset();
    refresh();
    // The day and view of this load; a step taken meanwhile starts a load of its own, which completes later.
    QDate day = m_state.day;
    const bool week = m_state.week;
    // Taken out and cleared in one step, so the starting moment affects the first load alone.
    // Later loads show the day the user chose.
    const std::optional<QDateTime> start = std::exchange(m_start, std::nullopt);
    const QString machineId = m_machineId;
    std::optional<QString> failure;
    QList<PersonelAssignment> assignments;
    QList<personel::WorkPiece> work;
    QList<PartRun> runs;
    std::optional<QHash<QString, Part>> parts;
    try {
        ReportRepository reports = m_context.repository<ReportRepository>();
        PartsRepository partsRepo = m_context.repository<PartsRepository>();
        QCoro::Task<QList<Shift>> shiftsLoad = reports.shifts(day);
        // The parts do not depend on the period: they follow the shifts in the queue.
        std::optional<QCoro::Task<QList<Part>>> partsLoad;
        // The parts are read once for the dialog: when they are already in m_state, stepping to
        // another period does not ask for them again.
        if (!m_state.parts)
            partsLoad.emplace(partsRepo.all());
        QList<Shift> shifts = co_await shiftsLoad;
        // A moment before the day's first shift (the night part of a shift begun the evening before) belongs to
        // the day before, when that day's period holds it.
        if (start && !week && *start < personel::timelinePeriod(day, false, shifts).from) {
            // If shifts begin at 08:00, a start at 03:00 on the 5th lies before that day's period.
            // The period of the 4th runs until 08:00 on the 5th and holds it, so the 4th is shown.
            const QDate before = day.addDays(-1);
            const QList<Shift> shiftsBefore = co_await reports.shifts(before);
            // m_state.day may have changed during the await. The correction applies just while it
            // still equals this load's day; otherwise it would undo a step the user has taken.
            if (*start < personel::timelinePeriod(before, false, shiftsBefore).to && m_state.day == day) {
                day = before;
                shifts = shiftsBefore;
                // The shared day moves along with the local one, so header and chart use the same
                // period as the queries below.
                m_state.day = day;
            }
        }
        // The period depends on them, so they are kept at once.
        m_state.shifts = shifts;
        const personel::TimelinePeriod period = personel::timelinePeriod(day, week, shifts);

        // Everything else depends only on the period: all of it is queued at once and the statements run back to
        // back, still in call order, instead of each waiting for the previous answer to reach this thread.
        const QDateTime now = Clock::now();
        // Working states and part runs lie in the past, so they are asked for up to now when the
        // period reaches into the future.
        const QDateTime limit = std::min(period.to, now);
        // Counts the calendar days that begin before limit. For a period from the 1st 08:00 to the
        // 2nd 08:00, read at 03:00 on the 2nd, the midnights of the 1st and 2nd count, so days is
        // 2. A period starting tomorrow gives 0.
        int days = 0;
        while (QDateTime(period.from.date().addDays(days), QTime(0, 0)) < limit)
            ++days;
        PersonelRepository people = m_context.repository<PersonelRepository>();
        WorkTimelinesRepository timelines = m_context.repository<WorkTimelinesRepository>();
        AssignRepository assign = m_context.repository<AssignRepository>();
        QCoro::Task<QList<PersonelAssignment>> assignmentsLoad =
            people.machineAssignments(machineId, period.from, period.to);
        // An empty optional means the query was not made, because the period has not begun; the
        // lane then stays without bars.
        std::optional<QCoro::Task<std::optional<QList<MachineTimeline>>>> workLoad;
        if (days > 0)
            workLoad.emplace(timelines.ofMachineDays(machineId, period.from.date(), days));
        std::optional<QCoro::Task<QList<PartRun>>> runsLoad;
        if (period.from < limit)
            runsLoad.emplace(assign.runs(machineId, period.from, limit, AssignRepository::kRunSplitGapSeconds));

        assignments = co_await assignmentsLoad;
        if (workLoad) {
            const std::optional<QList<MachineTimeline>> timeline = co_await *workLoad;
            // Not an active machine: no working states, no error.
            for (qsizetype i = 0; timeline && i < timeline->size(); ++i)
                work +=
                    personel::workPieces(period.from.date().addDays(i), (*timeline)[i].segments, period.from, limit);
        }
        if (runsLoad)
            runs = co_await *runsLoad;
        if (partsLoad) {
            const QList<Part> all = co_await *partsLoad;
            QHash<QString, Part> byId;
            // Keyed by id for the lookup in timelineLanes. If an id occurred twice, the later part
            // would replace the earlier one.
            for (const Part& part : all)
                byId.insert(part.partId, part);
            parts = std::move(byId);
        }
    } catch (const std::exception& e) {
        failure = u"Veriler yüklenemedi: "_s + friendlyError(e);
    }
    // Kept even while the dialog is not on screen: the first answers may all be in before it opens (an answer can
    // be taken within the call). One that comes after it closed only redraws a dialog about to be deleted.
    if (failure) {
        // The earlier assignments, work and runs stay in m_state, but refresh tests the error
        // first and shows it instead of the chart.
        m_state.error = failure;
    } else {
        m_state.assignments = std::move(assignments);
        m_state.work = std::move(work);
        m_state.runs = std::move(runs);
        // Another load may have stored the parts meanwhile; those are kept.
        if (parts && !m_state.parts)
            m_state.parts = std::move(parts);
    }
    m_state.loading = false;
    // The page is switched before loaded is emitted, so a listener finds the view already up to
    // date.
    refresh();
    Q_EMIT loaded();
}

// Picks one page from m_state in a fixed order: loading, error, empty, chart. Call it after any
// change to the state; it also puts the view switch and the period text in step.
void TimelineDialog::refresh()
{
    m_switch->setCurrent(m_state.week ? 1 : 0);
    m_period->setText(personel::timelinePeriodText(m_state.day, m_state.week));
    if (m_state.loading) {
        // The bar sits centred on a page of its own, and the stack knows that page, not the bar.
        m_body->setCurrentWidget(m_progress->parentWidget());
    } else if (m_state.error) {
        m_error->setText(*m_state.error);
        m_body->setCurrentWidget(m_error);
    } else if (m_state.empty()) {
        m_body->setCurrentWidget(m_empty);
    } else {
        // The chart is made the current page before it is filled, the condition that resizeEvent
        // and the theme handler also test before redrawing.
        m_body->setCurrentWidget(m_gantt);
        redrawChart();
    }
}

void TimelineDialog::redrawChart()
{
    // Each drawing takes its own present moment: open assignments and idle stretches grow with it.
    const QDateTime now = Clock::now();
    const personel::TimelinePeriod period = m_state.period();
    m_gantt->setContent(period, m_state.week, personel::shiftSpans(period, m_state.shifts),
                        timelineLanes(m_state, m_duties, now, AppColors::of(this)));
}

void TimelineDialog::resizeEvent(QResizeEvent* event)
{
    AppDialog::resizeEvent(event);
    // m_body is tested because a resize can arrive before the constructor has made the pages.
    if (m_body && m_body->currentWidget() == m_gantt)
        redrawChart();
}

// The arguments come by value, so they live in the coroutine until it ends. The constructor has
// already started the first load when the dialog opens, and the handle keeps hold of the dialog
// until the wait is over.
QCoro::Task<void> showAssignmentTimeline(PageContext context, QHash<qint64, QString> duties, QDateTime start,
                                         QString machineId, QString machineText, QWidget* parent)
{
    DialogHandle<TimelineDialog> dialog(new TimelineDialog(std::move(context), std::move(machineId),
                                                           std::move(machineText), std::move(duties), start, parent));
    co_await openAndWait(dialog.get());
}

} // namespace talvoro
