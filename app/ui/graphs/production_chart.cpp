/*
 * Draws stacked bars with a legend above, an average line and a hover tooltip. The model supplies
 * the sums, labels and bar geometry; the widget adds the animation, the hover state and the
 * painting. New data replaces the model and restarts the animation, whose progress scales the bars
 * at each repaint. The layout is not stored: painting and mouse handling both work it out from the
 * current size and model, so they agree as long as they use the same helpers.
 */
#include "ui/graphs/production_chart.h"

#include "ui/theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace talvoro {

using namespace Qt::StringLiterals;

namespace {

constexpr double kMargin = 8;
constexpr double kProportionHeight = 8;
constexpr double kLegendLine = 24;
constexpr double kCaptionWidth = 18;
constexpr double kAxisLabelWidth = 30;
constexpr double kTooltipWidth = 120;

QColor rgb(const RgbColor& c)
{
    return QColor(c.red, c.green, c.blue);
}

// A box with rounded top corners. The straight body is a whole-pixel rectangle (the raster engine's fast fill:
// tall antialiased shapes are slow); only the cap of the corners is an antialiased path.
void fillRoundedTop(QPainter& p, const QRectF& box, double radius, const QColor& colour)
{
    // Rounding to whole pixels can leave nothing of a very thin box, and then nothing is drawn.
    const QRect whole = box.toRect();
    if (whole.height() <= 0 || whole.width() <= 0)
        return;
    // The corners never take more than the height: a box 3 px high with radius 4 gets r = 3, all
    // cap and no body.
    const int r = int(std::min<double>(radius, whole.height()));
    if (whole.height() > r)
        p.fillRect(QRect(whole.left(), whole.top() + r, whole.width(), whole.height() - r), colour);
    if (r <= 0)
        return;
    // The cap is exactly r high, so each curve runs from its lower edge to its upper one. The
    // width must be at least 2 * r or the two curves would cross; paintEvent limits the radius for
    // that.
    const QRectF cap(whole.left(), whole.top(), whole.width(), r);
    QPainterPath path;
    path.moveTo(cap.bottomLeft());
    path.lineTo(cap.left(), cap.top() + r);
    path.quadTo(cap.topLeft(), QPointF(cap.left() + r, cap.top()));
    path.lineTo(cap.right() - r, cap.top());
    path.quadTo(cap.topRight(), QPointF(cap.right(), cap.top() + r));
    path.lineTo(cap.bottomRight());
    path.closeSubpath();
    p.fillPath(path, colour);
}

QFont sized(const QFont& base, int px, bool bold = false)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

} // namespace

// Starts on a model of empty data, so painting and the first setData have a model to read.
ProductionChart::ProductionChart(QWidget* parent) : QWidget(parent), m_model(ProductionChartData{})
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // The animation only moves m_progress from 0 to 1; shownSum turns that into bar heights.
    m_anim.setDuration(300);
    m_anim.setEasingCurve(QEasingCurve::Linear);
    m_anim.setStartValue(0.0);
    m_anim.setEndValue(1.0);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
}

void ProductionChart::setData(ProductionChartData data)
{
    // The bars grow from what was shown; a chart of another length grows from 0.
    QList<double> from;
    // Read before the data is moved into the model below. The loop also has to run while the old
    // model still stands, because shownSum reads it. A change in the middle of an animation thus
    // goes on from the visible height: a bar halfway from 0 to 100 starts its next move at 50.
    const int n = data.bucketCount();
    for (int b = 0; b < n; ++b)
        from.append(m_model.bucketCount() == n && m_model.data().period == data.period ? shownSum(b) : 0.0);
    // Stored only after the loop, since shownSum was still reading the previous start values.
    m_fromSums = from;
    m_model = ProductionChartModel(std::move(data));
    // The index belonged to the old buckets and may not exist among the new ones.
    m_hoverBucket = -1;
    m_progress = 0;
    // Starting a running animation has no effect, so it is stopped first to begin again from 0.
    m_anim.stop();
    m_anim.start();
    update();
}

// Stopping alone would leave the bars at a height in between and without slice labels, which wait
// for a progress of 1.
void ProductionChart::finishAnimation()
{
    m_anim.stop();
    m_progress = 1;
    update();
}

double ProductionChart::shownSum(int bucket) const
{
    const double to = m_model.sums().value(bucket);
    const double from = m_fromSums.value(bucket);
    return from + (to - from) * m_progress;
}

// Sets the entries from left to right and wraps them into lines. The boxes start at y = 0, and
// callers shift them to where the legend stands. With a width of 500 and entries of 214 px, the
// first two start at x = 8 and 222; the third would end at 650, past 492, and goes to the next
// line.
QList<ProductionChart::LegendEntry> ProductionChart::legendLayout(double width) const
{
    QList<LegendEntry> entries;
    // These sizes must match the fonts in paintBreakdown, or the boxes would not fit the drawn
    // text.
    const QFontMetricsF name(sized(font(), 12));
    const QFontMetricsF bold(sized(font(), 12, true));
    double x = kMargin, y = 0;
    for (int p : m_model.breakdownOrder()) {
        const PartLegend& part = m_model.data().parts.at(p);
        const QString share = u" · %"_s + QString::number(m_model.sharePercent(p));
        const double nameWidth = std::min(180.0, name.horizontalAdvance(part.partName));
        // Swatch 12, gap 6, name up to 180, gap 8, count, share, and 18 to the next entry.
        const double w = 12 + 6 + nameWidth + 8 + bold.horizontalAdvance(m_model.legendCount(p))
            + name.horizontalAdvance(share) + 18;
        // An entry that is first on its line stays there even when it is too wide, so no empty
        // line arises; its box is then cut to the line's width.
        if (x > kMargin && x + w > width - kMargin) {
            x = kMargin;
            y += kLegendLine;
        }
        entries.append({p, QRectF(x, y, std::min(w, width - 2 * kMargin), kLegendLine)});
        x += w;
    }
    return entries;
}

// The last entry is also the lowest, so its bottom is the legend's height. Two legend lines under
// a proportion bar give 8 + 10 + 48 = 66.
double ProductionChart::breakdownHeight() const
{
    if (m_model.data().parts.isEmpty())
        return 0;
    const QList<LegendEntry> entries = legendLayout(width());
    const double legend = entries.isEmpty() ? 0 : entries.last().box.bottom();
    return (m_model.showsProportionBar() ? kProportionHeight + 10 : 0) + legend;
}

QRectF ProductionChart::breakdownRect() const
{
    return QRectF(0, kMargin, width(), breakdownHeight());
}

QRectF ProductionChart::plotRect() const
{
    // The 36 px gap leaves room for the totals above a tall bar: two lines need 3 + 2 * 13 = 29.
    const double top = breakdownRect().bottom() + 36;
    // The left edge is 8 + 18 + 30 = 56, so a chart 600 px wide has a plot from 56 to 524. In a
    // widget that is too low the plot still keeps a height of 10 px.
    const double left = kMargin + kCaptionWidth + kAxisLabelWidth;
    const double bottom = height() - m_model.bottomAxisHeight();
    // Room on the right for the average line's label.
    return QRectF(QPointF(left, top), QPointF(width() - 76, std::max(top + 10, bottom)));
}

void ProductionChart::paintBreakdown(QPainter& p) const
{
    const AppColors c = AppColors::of(this);
    const QRectF area = breakdownRect();
    double y = area.top();
    if (m_model.showsProportionBar()) {
        const auto segments = m_model.proportionSegments();
        qint64 total = 0;
        for (const auto& s : segments)
            total += s.second;
        const QRectF bar(kMargin, y, width() - 2 * kMargin, kProportionHeight);
        // The segments are plain rectangles; the clip gives the strip its round ends. The restore
        // after the loop lifts it again, otherwise the legend below would be cut away.
        QPainterPath clip;
        clip.addRoundedRect(bar, kProportionHeight / 2, kProportionHeight / 2);
        p.save();
        p.setClipPath(clip);
        double x = bar.left();
        for (const auto& [part, weight] : segments) {
            // Weights of 30 and 10 share a 400 px bar as 300 and 100. A total of 0 gives empty
            // segments instead of a division by zero.
            const double w = total > 0 ? bar.width() * double(weight) / double(total) : 0;
            p.fillRect(QRectF(x, bar.top(), w, bar.height()), rgb(m_model.data().parts.at(part).color));
            x += w;
        }
        p.restore();
        y += kProportionHeight + 10;
    }
    const QFont nameFont = sized(font(), 12);
    const QFont boldFont = sized(font(), 12, true);
    const QFontMetricsF name(nameFont);
    const QFontMetricsF bold(boldFont);
    for (const LegendEntry& e : legendLayout(width())) {
        const PartLegend& part = m_model.data().parts.at(e.part);
        const QRectF box = e.box.translated(0, y);
        const double cy = box.center().y();
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(part.color));
        p.drawRoundedRect(QRectF(box.left(), cy - 6, 12, 12), 3, 3);
        double x = box.left() + 18;
        // The same 180 px limit as in legendLayout, so a long name stays within the space reserved
        // for it.
        const QString nameText = name.elidedText(part.partName, Qt::ElideRight, 180);
        p.setFont(nameFont);
        p.setPen(c.secondaryText);
        p.drawText(QRectF(x, box.top(), name.horizontalAdvance(nameText) + 1, box.height()), Qt::AlignVCenter,
                   nameText);
        x += name.horizontalAdvance(nameText) + 8;
        const QString count = m_model.legendCount(e.part);
        p.setFont(boldFont);
        p.setPen(c.text);
        p.drawText(QRectF(x, box.top(), bold.horizontalAdvance(count) + 1, box.height()), Qt::AlignVCenter, count);
        x += bold.horizontalAdvance(count);
        p.setFont(nameFont);
        p.setPen(c.mutedText);
        p.drawText(QRectF(x, box.top(), 80, box.height()), Qt::AlignVCenter,
                   u" · %"_s + QString::number(m_model.sharePercent(e.part)));
    }
}

void ProductionChart::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBreakdown(p);

    const QRectF plot = plotRect();
    const int n = m_model.bucketCount();

    // Grid lines and left labels, up to the capacity only.
    const QFont axisFont = sized(font(), 11);
    p.setFont(axisFont);
    for (double v : m_model.gridValues()) {
        const double y = m_model.yOf(plot, v);
        p.setPen(QPen(c.gridLine, 1));
        // The zero value gets its label but no grid line, as the frame line marks the bottom.
        if (v > 0)
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(c.mutedText);
        p.drawText(QRectF(plot.left() - kAxisLabelWidth - 4, y - 8, kAxisLabelWidth, 16),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(qint64(v)));
    }
    // The caption, turned along the left edge.
    p.save();
    // After the quarter turn the text's x axis runs up the screen, so a box from minus to plus
    // half the plot height spans the plot. Its 16 px of height land at x = 8 to 24, left of the
    // axis labels.
    p.translate(kMargin + 12, plot.center().y());
    p.rotate(-90);
    p.setFont(sized(font(), 11, true));
    p.setPen(c.mutedText);
    p.drawText(QRectF(-plot.height() / 2, -12, plot.height(), 16), Qt::AlignCenter, m_model.axisCaption());
    p.restore();
    // The frame: one line along the bottom.
    p.setPen(QPen(c.border, 1));
    // The half pixel puts the 1 px line on one pixel row; antialiasing would otherwise spread it
    // over two.
    p.drawLine(QPointF(plot.left(), plot.bottom() + 0.5), QPointF(plot.right(), plot.bottom() + 0.5));

    const double w = m_model.barWidth(plot);
    // At most half the bar's width, as fillRoundedTop needs: a bar 6 px wide gets 3.
    const double radius = std::min(4.0, w / 2);
    const QFont sliceFont = sized(font(), 10, true);
    const QFont totalFont = sized(font(), 10, true);
    const QFont bottomFont = sized(font(), 11);
    // The width of one bucket's column, bar and space together; 12 buckets on 468 px get 39 each.
    const double slot = n > 0 ? plot.width() / n : 0;
    for (int b = 0; b < n; ++b) {
        // Track from 0 to the capacity.
        const QRectF track = m_model.trackRect(plot, b);
        fillRoundedTop(p, track, radius, AppColors::withOpacity(c.overlay, 0.045));

        const double sum = m_model.sums().at(b);
        const double shown = shownSum(b);
        if (sum > 0 && shown > 0) {
            // Slices scaled to the height shown while the bars grow.
            const double scale = shown / sum;
            const double top = m_model.yOf(plot, shown);
            const QRectF bar(track.left(), top, w, plot.bottom() - top);
            // Sum of the slices already stacked, in scaled units; each slice starts where the one
            // below ended.
            double running = 0;
            const QList<int>& slices = m_model.slicesOf(b);
            struct SliceLabel {
                QRectF slice;
                QString text;
                QColor colour;
            };
            QList<SliceLabel> labels;
            for (int i = 0; i < slices.size(); ++i) {
                const int part = slices.at(i);
                // With a sum of 200 shown as 50 the scale is 0.25, and a slice of 80 counts as 20.
                const double v = m_model.data().values.at(b).at(part) * scale;
                // With an axis maximum of 400 and a plot 200 px high, a slice of 50 on a running
                // 100 reaches from 50 to 75 px above the bottom.
                const double y0 = plot.bottom() - running / m_model.axisMax() * plot.height();
                const double y1 = plot.bottom() - (running + v) / m_model.axisMax() * plot.height();
                const QRectF slice(bar.left(), y1, w, y0 - y1);
                const QColor colour = rgb(m_model.data().parts.at(part).color);
                // The top slice carries the bar's rounded corners; a thin line in the surface colour parts slices.
                if (i + 1 < slices.size())
                    p.fillRect(slice.toRect(), colour);
                else
                    fillRoundedTop(p, slice, radius, colour);
                // The line takes the lowest pixel row of the upper slice, so it must come after
                // that slice's fill. The first slice stands on the axis and needs none.
                if (i > 0)
                    p.fillRect(QRect(slice.toRect().left(), slice.toRect().bottom(), slice.toRect().width(), 1),
                               c.surface);
                const QString label = m_model.sliceLabel(b, part);
                // Labels wait until the bars stand still and need 12 px of height. They are
                // collected and drawn after the loop, so a slice painted later cannot cover them.
                if (!label.isEmpty() && slice.height() >= 12 && m_progress >= 1)
                    labels.append({slice, label, colour});
                running += v;
            }
            // Slice labels may be wider than a thin bar: drawn over it, unclipped, with a faint shadow.
            p.setFont(sliceFont);
            const QFontMetricsF sliceMetrics(sliceFont);
            for (const auto& [slice, label, colour] : labels) {
                // A label wider than its bar's slot would run into the neighbours: left out.
                if (sliceMetrics.horizontalAdvance(label) > slot - 2)
                    continue;
                // The text box is as wide as the slot rather than the bar, to hold labels that
                // stick out of a thin bar.
                const QRectF box(slice.center().x() - slot / 2, slice.top(), slot, slice.height());
                const double tw = sliceMetrics.horizontalAdvance(label);
                if (tw > slice.width() - 2) {
                    // Wider than its bar: on a small badge of the slice's colour, readable on any background.
                    const QRectF badge(slice.center().x() - tw / 2 - 3, slice.center().y() - 7, tw + 6, 14);
                    p.setPen(Qt::NoPen);
                    p.setBrush(colour.darker(115));
                    p.drawRoundedRect(badge, 4, 4);
                }
                // The dark copy goes first, slightly shifted, so the white text lies on top of its
                // own shadow.
                p.setPen(QColor(0, 0, 0, 110));
                p.drawText(box.translated(0.8, 0.8), Qt::AlignCenter, label);
                p.setPen(Qt::white);
                p.drawText(box, Qt::AlignCenter, label);
            }
            // The bar's total; several units stand one above the other.
            const QString total = m_model.barTotalLabel(b);
            if (!total.isEmpty()) {
                // Splits at the separator between units; it must stay the one used in
                // barTotalLabel, or the units would run on in a single line.
                const QStringList lines = total.split(u" · "_s);
                p.setFont(totalFont);
                p.setPen(c.secondaryText);
                const double lineHeight = 13;
                // The last line ends 3 px above the bar and earlier ones go on top: two lines
                // start 29 and 16 px above it.
                for (int i = 0; i < lines.size(); ++i)
                    p.drawText(QRectF(bar.center().x() - slot / 2 - 12, bar.top() - 3 - lineHeight * (lines.size() - i),
                                      slot + 24, lineHeight),
                               Qt::AlignHCenter | Qt::AlignBottom, lines.at(i));
            }
        }
        // Bottom label, centred under the bar.
        p.setFont(bottomFont);
        p.setPen(b == m_hoverBucket ? c.text : c.mutedText);
        p.drawText(QRectF(plot.left() + slot * b - 4, plot.bottom() + 4, slot + 8, m_model.bottomAxisHeight() - 4),
                   Qt::AlignHCenter | Qt::AlignTop, m_model.bottomLabel(b));
    }

    // The average line over the bars, labelled at its right end.
    if (const auto label = m_model.averageLabel()) {
        // The line stands at the final average from the first frame on; it does not grow with the
        // bars.
        const double y = m_model.yOf(plot, m_model.workedAverage());
        p.setPen(QPen(AppColors::withOpacity(c.primary, 0.85), 1.5));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setFont(sized(font(), 11, true));
        const QFontMetricsF fm(p.font());
        const double tw = fm.horizontalAdvance(*label) + 12;
        // The label begins just right of the plot, in the 76 px that plotRect keeps free.
        const QRectF box(plot.right() + 2, y - 9, tw, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(c.surface, 0.85));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(c.primary);
        p.drawText(box, Qt::AlignCenter, *label);
    }

    // Painted last so the tooltip covers bars, labels and the average line.
    if (m_hoverBucket >= 0 && m_hoverBucket < n)
        paintTooltip(p, m_hoverBucket);
}

// Measures the texts first, since the box has to be sized and painted before them, then draws them
// with the same wrap width and the same gaps.
void ProductionChart::paintTooltip(QPainter& p, int bucket) const
{
    const AppColors c = AppColors::of(this);
    const ChartTooltip tip = m_model.tooltip(bucket);
    const QFont headerFont = sized(font(), 12, true);
    const QFont lineFont = sized(font(), 11);
    const QFontMetricsF hm(headerFont);
    const QFontMetricsF lm(lineFont);
    const double pad = 10;
    // Content at most 120 px wide: lines wrap.
    const QRectF headerBox = hm.boundingRect(QRectF(0, 0, kTooltipWidth, 1000), Qt::TextWordWrap, tip.header);
    double height = headerBox.height();
    double width = headerBox.width();
    QList<QRectF> lineBoxes;
    for (const ChartTooltipLine& line : tip.lines) {
        // Measured with its dot, because the dot takes room in the first line and can change where
        // the text wraps.
        const QString text = line.color ? u"● "_s + line.text : line.text;
        const QRectF r = lm.boundingRect(QRectF(0, 0, kTooltipWidth, 1000), Qt::TextWordWrap, text);
        lineBoxes.append(r);
        height += 4 + r.height();
        width = std::max(width, r.width());
    }
    const QRectF plot = plotRect();
    const QRectF bar = m_model.barRect(plot, bucket);
    QRectF box(0, 0, width + 2 * pad, height + 2 * pad);
    // Beside the bar, kept inside the chart.
    double x = bar.right() + 8;
    // Flips to the left of the bar when the right side lacks room. In a chart 600 px wide, a 140
    // px box beside a bar from 470 to 500 would end at 648, so it starts at 322.
    if (x + box.width() > this->width() - 2)
        x = bar.left() - 8 - box.width();
    // Follows the pointer but stays above the plot's bottom. For a box too tall for that, the 2 px
    // minimum at the top wins.
    double y = std::min(m_hoverPos.y(), plot.bottom() - box.height());
    box.moveTo(std::max(2.0, x), std::max(2.0, y));
    p.save();
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.pageBackground);
    p.drawRoundedRect(box, 10, 10);
    double ty = box.top() + pad;
    p.setFont(headerFont);
    p.setPen(c.text);
    // Drawn at the full wrap width, not the measured one, so the lines break where they did when
    // measured.
    p.drawText(QRectF(box.left() + pad, ty, kTooltipWidth, headerBox.height()), Qt::TextWordWrap, tip.header);
    ty += headerBox.height();
    p.setFont(lineFont);
    for (int i = 0; i < tip.lines.size(); ++i) {
        ty += 4;
        const ChartTooltipLine& line = tip.lines.at(i);
        const QRectF r(box.left() + pad, ty, kTooltipWidth, lineBoxes.at(i).height());
        if (line.color) {
            // The dot in the part's colour, the text in the tooltip's.
            const QString dot = u"● "_s;
            p.setPen(rgb(*line.color));
            p.drawText(r, Qt::TextWordWrap, dot);
            p.setPen(c.text);
            // Figure spaces take the place of the dot and its blank, so the text starts to the
            // right of the dot drawn just before in the same rectangle.
            p.drawText(r, Qt::TextWordWrap, QString(dot.size(), QChar(0x2007)) + line.text);
        } else {
            p.setPen(c.mutedText);
            p.drawText(r, Qt::TextWordWrap, line.text);
        }
        ty += lineBoxes.at(i).height();
    }
    p.restore();
}

// Tracks two things: the bucket whose column is under the pointer, for the tooltip, and whether a
// bar itself is hit, for the cursor.
void ProductionChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF pos = event->position();
    const QRectF plot = plotRect();
    // Stays -1 outside the plot and the 20 px above it. With the plot's left at 56 and slots of 39
    // px, x = 200 gives 144 / 39 = 3.69, bucket 3. The clamp is for the right edge itself, where
    // the division yields the bucket count.
    int bucket = -1;
    // The tooltip follows the column under the pointer.
    if (plot.adjusted(0, -20, 0, 0).contains(pos) && m_model.bucketCount() > 0)
        bucket = std::clamp(int((pos.x() - plot.left()) / (plot.width() / m_model.bucketCount())), 0,
                            m_model.bucketCount() - 1);
    const auto hit = m_model.hitTest(plot, pos);
    // The hand shows only where a click would do something, so a bar without a tap handler keeps
    // the arrow.
    setCursor(hit && m_onBarTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Over a bucket each move repaints, because the tooltip follows the pointer; outside, only the
    // move that leaves the bucket does.
    if (bucket != m_hoverBucket || bucket >= 0) {
        m_hoverBucket = bucket;
        m_hoverPos = pos;
        update();
    }
}

void ProductionChart::leaveEvent(QEvent*)
{
    m_hoverBucket = -1;
    update();
}

void ProductionChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_onBarTap)
        return;
    // Tested against the model's bar geometry, not the animated heights.
    const auto hit = m_model.hitTest(plotRect(), event->position());
    if (!hit)
        return;
    auto callback = m_onBarTap; // the page may replace the chart inside
    callback(hit->bucket, hit->partId);
}

bool ProductionChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRectF area = breakdownRect();
        // Shifts the legend boxes as paintBreakdown does: 8 px margin plus 18 for the proportion
        // bar and its gap give 26. A change to one of these offsets has to be made in both places
        // and in breakdownHeight.
        const double legendTop = area.top() + (m_model.showsProportionBar() ? kProportionHeight + 10 : 0);
        for (const LegendEntry& e : legendLayout(width())) {
            if (e.box.translated(0, legendTop).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_model.legendTooltip(e.part), this);
                return true;
            }
        }
        // Away from the legend an earlier tip is taken down, and the event counts as handled.
        QToolTip::hideText();
        return true;
    }
    // The base class passes the other events on to the paint and mouse handlers above.
    return QWidget::event(event);
}

} // namespace talvoro
