/*
 * Paints summary tiles and lays them out in a grid that wraps when the row is narrow. A new list
 * of tiles goes from the row to its views, and each view repaints a content widget that reads the
 * view's own tile through a pointer. On every resize the row works out how many tiles fit on a
 * line. When they stand on one line, it asks the views how wide their texts are and weighs the
 * columns by that. Measuring and painting share the same font helpers and constants, so they must
 * be changed together.
 */
#include "ui/graphs/stat_tile.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painted_texts.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace talvoro {

using namespace Qt::StringLiterals;

QColor statAccentColor(StatAccent accent, const AppColors& c)
{
    switch (accent) {
    case StatAccent::brand:
        return c.primary;
    case StatAccent::green:
        return c.ok;
    case StatAccent::red:
        return c.danger;
    case StatAccent::amber:
        return QColor(0xF5, 0x9E, 0x0B);
    case StatAccent::violet:
        return c.accent;
    case StatAccent::cyan:
        return QColor(0x06, 0xB6, 0xD4);
    }
    // Reached by a value that matches no case; it gets the same colour as brand.
    return c.primary;
}

int statValuePixelSize(const QString& value, QFont font, int suffixWidth, int width)
{
    // Sizes 21 to 16 are measured and the first that fits is returned. Size 15 is returned without
    // a measurement, so the text may still be too wide there and the caller has to cut it.
    int size = 21;
    for (; size > 15; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(value) + suffixWidth <= width)
            break;
    }
    return size;
}

namespace {

constexpr int kTileIconRoom = 52; // the icon square and its gap to the texts
// Used for the panel's side margins and again in wantedWidth(), so the measured width follows the
// real one.
constexpr int kTileMargin = 14;

QFont statLabelFont(QFont font)
{
    font.setPixelSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

QFont statSuffixFont(QFont font)
{
    font.setPixelSize(12);
    return font;
}

QString statSuffixText(const StatTile& tile)
{
    // The two spaces are the gap after the value. As part of the text they are measured and
    // painted with it, so no separate gap has to be added to the widths.
    return tile.suffix ? u"  "_s + *tile.suffix : QString();
}

// The inside of a tile, painted in one pass.
class StatTileContent : public QWidget {
public:
    explicit StatTileContent(const StatTile* tile, QWidget* parent) : QWidget(parent), m_tile(tile)
    {
        setMinimumHeight(44);
        // Ignored lets the layout disregard the width in the size hints, so that the column
        // stretches set by the row decide how wide a tile is.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {180, 44}; }
    QSize minimumSizeHint() const override { return {80, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors c = AppColors::of(this);
        const QColor accent = statAccentColor(m_tile->accent, c);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, (height() - 40) / 2.0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(accent, 0.16));
        p.drawRoundedRect(square, 10, 10);
        p.setFont(iconFont(22));
        p.setPen(accent);
        p.drawText(square, Qt::AlignCenter, iconGlyph(m_tile->icon));

        const int left = kTileIconRoom;
        // Below a width of 52 there is no room beside the icon; the texts then get 0 and not a
        // negative width.
        const int avail = std::max(0, width() - left);
        const QFont label = statLabelFont(font());
        p.setFont(label);
        p.setPen(c.mutedText);
        const QFontMetrics lm(label);
        PaintedTexts noted(this);
        p.drawText(QRect(left, 2, avail, 16), Qt::AlignLeft | Qt::AlignVCenter, noted.elided(lm, m_tile->label, avail));

        const QFont suffix = statSuffixFont(font());
        const QFontMetrics sm(suffix);
        const QString suffixText = statSuffixText(*m_tile);
        // A long value (a machine's name) is set smaller until the line fits; only then is it cut.
        QFont value = font();
        value.setBold(true);
        // The bold flag has to be set before this call, since the size is measured with the font
        // passed in and bold text is wider.
        value.setPixelSize(statValuePixelSize(m_tile->value, value, sm.horizontalAdvance(suffixText), avail));
        const QFontMetrics vm(value);
        // The line is cut with an ellipsis: the value keeps what it needs first.
        const QString valueText = elideToRoom(vm, m_tile->value, avail);
        const int vw = vm.horizontalAdvance(valueText);
        // The label's band ends at 2 + 16 = 18. Drawing at a point places the baseline, so adding
        // the ascent keeps the top of the line at 18 whatever size was chosen.
        const int baseline = 18 + vm.ascent();
        p.setFont(value);
        p.setPen(c.text);
        p.drawText(QPoint(left, baseline), valueText);
        QString suffixShown;
        // The suffix gets what the value leaves. When the value fills the line, suffixShown stays
        // empty and so counts as cut in the note below.
        if (!suffixText.isEmpty() && vw < avail) {
            suffixShown = elideToRoom(sm, suffixText, avail - vw);
            p.setFont(suffix);
            p.setPen(c.mutedText);
            p.drawText(QPoint(left + vw, baseline), suffixShown);
        }
        noted.note(m_tile->value + (m_tile->suffix ? u" "_s + *m_tile->suffix : QString()),
                   vm.horizontalAdvance(m_tile->value) + sm.horizontalAdvance(suffixText), avail,
                   valueText != m_tile->value || suffixShown != suffixText);
    }

private:
    const StatTile* m_tile;
};

} // namespace

StatTileView::StatTileView(StatTile tile, QWidget* parent)
    : HoverPanel(nullptr, QMargins(kTileMargin, 12, kTileMargin, 12), 14, std::nullopt, parent), m_tile(std::move(tile))
{
    // The content gets the address of the member: setTile() assigns into the same object, so the
    // pointer stays good and the next repaint shows the new tile.
    m_content = new StatTileContent(&m_tile, this);
    setChild(m_content);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The gradient is computed from the theme's colours and handed over, so it has to be computed
    // again when another theme is applied.
    connect(&AppThemes::instance(), &AppThemes::applied, this, &StatTileView::refresh);
    refresh();
}

void StatTileView::setTile(StatTile tile)
{
    m_tile = std::move(tile);
    refresh();
}

int StatTileView::wantedWidth(int valuePixelSize) const
{
    const QFont base = m_content->font();
    QFont value = base;
    value.setBold(true);
    value.setPixelSize(valuePixelSize);
    const int line = QFontMetrics(value).horizontalAdvance(m_tile.value)
        + QFontMetrics(statSuffixFont(base)).horizontalAdvance(statSuffixText(m_tile));
    const int label = QFontMetrics(statLabelFont(base)).horizontalAdvance(m_tile.label);
    // Margins, icon room and the wider of the two text lines, plus one pixel. Texts 100 wide give
    // 28 + 52 + 100 + 1 = 181.
    return 2 * kTileMargin + kTileIconRoom + std::max(line, label) + 1;
}

void StatTileView::refresh()
{
    const AppColors c = AppColors::of(this);
    // A faint tint of the accent over the surface, running to the plain surface.
    const QColor tint = statAccentColor(m_tile.accent, c);
    // Each channel is 88% surface and 12% accent: a surface of 1.0 with an accent of 0.0 gives
    // 0.88.
    const QColor start = QColor::fromRgbF(c.surface.redF() * 0.88f + tint.redF() * 0.12f,
                                          c.surface.greenF() * 0.88f + tint.greenF() * 0.12f,
                                          c.surface.blueF() * 0.88f + tint.blueF() * 0.12f);
    QLinearGradient g;
    g.setColorAt(0, start);
    g.setColorAt(1, c.surface);
    setGradient(g);
    setToolTip(m_tile.label + u"\n"_s + m_tile.value + (m_tile.suffix ? u" "_s + *m_tile.suffix : QString()));
    m_content->update();
}

StatRow::StatRow(QList<StatTile> tiles, QWidget* parent) : QWidget(parent)
{
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTiles(std::move(tiles));
}

void StatRow::setTiles(QList<StatTile> tiles)
{
    // Tiles are kept and refilled while their number stays, so a reload does not rebuild the row.
    while (m_views.size() > tiles.size())
        delete m_views.takeLast();
    for (int i = 0; i < tiles.size(); ++i) {
        if (i < m_views.size())
            m_views[i]->setTile(tiles.at(i));
        else
            m_views.append(new StatTileView(tiles.at(i), this));
    }
    // arrange() returns early when the number per line is unchanged. Zero never equals its result,
    // which is at least 1, so the grid is rebuilt and new views get their cells.
    m_perLine = 0;
    arrange();
}

void StatRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StatRow::arrange()
{
    const int count = int(m_views.size());
    const int spacing = m_layout->horizontalSpacing();
    // n tiles need 140n + 12(n - 1), and adding one spacing to the width turns that into a plain
    // division. With a spacing of 12, a width of 596 gives 608 / 152 = 4, and 595 gives 3.
    const int fits = (width() + spacing) / (kLeastTileWidth + spacing);
    // The upper bound is at least 1 even for an empty row, which keeps the clamp valid and the
    // divisions by perLine below defined.
    const int perLine = std::clamp(fits, 1, std::max(1, count));
    // The cells stay as they are, but on one line the weights depend on the width and are worked
    // out again.
    if (perLine == m_perLine) {
        if (perLine == count)
            shareByContent();
        return;
    }
    m_perLine = perLine;
    for (StatTileView* view : std::as_const(m_views))
        m_layout->removeWidget(view);
    // The grid does not forget columns it once had. After going from four columns to two, the old
    // stretches would still claim width for the empty ones.
    for (int col = 0; col < m_layout->columnCount(); ++col)
        m_layout->setColumnStretch(col, 0);
    // With five tiles and three per line, tile 4 goes to row 4 / 3 = 1, column 4 % 3 = 1.
    for (int i = 0; i < count; ++i)
        m_layout->addWidget(m_views[i], i / perLine, i % perLine);
    for (int col = 0; col < perLine; ++col)
        m_layout->setColumnStretch(col, 1);
    if (perLine == count)
        shareByContent();
    // Another number of lines means another height, so the parent layout has to ask for the size
    // hint again.
    updateGeometry();
}

void StatRow::shareByContent()
{
    // On one line the tiles share the width in proportion to what their texts need, so that a long value with its
    // suffix takes room from a short one: first with the values at full size, else at their least size. Where even
    // that does not fit, they share equally and the longest texts are cut.
    const int count = int(m_views.size());
    const int room = width() - m_layout->horizontalSpacing() * std::max(0, count - 1);
    // These are the bounds of statValuePixelSize(); a change to one needs a change to the other.
    for (const int size : {21, 15}) {
        QList<int> wanted;
        int sum = 0;
        for (const StatTileView* view : std::as_const(m_views))
            sum += wanted.emplace_back(view->wantedWidth(size));
        if (sum <= room) {
            // The wanted widths serve as weights, so spare room is shared in proportion: 200 and
            // 100 in a room of 450 become 300 and 150.
            for (int i = 0; i < count; ++i)
                m_layout->setColumnStretch(i, wanted[i]);
            return;
        }
    }
    for (int i = 0; i < count; ++i)
        m_layout->setColumnStretch(i, 1);
}

QList<StatTile> StatRow::tiles() const
{
    QList<StatTile> out;
    for (const StatTileView* v : m_views)
        out.append(v->tile());
    return out;
}

} // namespace talvoro
