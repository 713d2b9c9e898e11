/*
 * Draws the grid's body rows and the header strip from the grid's config and its row layout. For
 * each index the view asks the delegate, which reads hover, press and current-row state from the
 * view and passes it to paintRow(); that lays down backgrounds, check box, cells and trailing cell
 * in turn. The header takes its column offsets from the same rowLayout(), which keeps its labels
 * over the cells. labelRect() and columnAt() work out where a label can be hit, so their
 * arithmetic has to stay in step with paintEvent().
 */
#include "ui/widgets/data_grid.h"

#include "ui/house_style.h"
#include "ui/theme.h"
#include "ui/widgets/data_grid_metrics.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

// How the grid draws: its check boxes, its rows (through the delegate) and its header.

namespace talvoro {

using namespace gridmetrics;

// Swaps two colours in a local copy of the palette, because paintCheckBox() takes its colours from
// an AppColors: `primary` replaces the key colour and `border` goes in as mutedText. Rows and
// header both draw their boxes through here.
void paintGridCheckBox(QPainter& p, const QRectF& box, bool ticked, bool enabled, const QColor& primary,
                       const QColor& border)
{
    AppColors colors = AppColors::of();
    colors.primary = primary;
    colors.mutedText = border;
    paintCheckBox(p, box, ticked ? CheckMark::tick : CheckMark::none, enabled, colors);
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Null when the option's widget is not a DataGridView; the row is then drawn without hover,
    // press or current marks.
    const auto* view = qobject_cast<const DataGridView*>(option.widget);
    const int row = index.row();
    // Data rows run from 0 to rowCount - 1, so with 20 rows index 20 is the load-more row.
    // sizeHint() makes the same test and must agree with it.
    if (row >= m_grid->config().rowCount)
        return; // the load-more row is a widget
    const bool hovered = view && view->hoveredRow() == row;
    m_grid->paintRow(*painter, option.rect, row, hovered, view && view->pressedRow() == row,
                     view && view->showsCurrentRow() && view->currentRow() == row, hovered && view->trailingHovered());
}

QSize DataGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() >= m_grid->config().rowCount)
        return {option.rect.width(), kLoadMoreHeight};
    return {option.rect.width(), m_grid->rowHeight(index.row())};
}

// Paints one row from the back to the front. The painter is shared with the other rows of the
// view, so everything sits between one save() and the restore() at the end; an early return added
// in between would leak font and pen into the next row.
void DataGrid::paintRow(QPainter& p, const QRect& rect, int row, bool hovered, bool pressed, bool current,
                        bool trailingHovered) const
{
    const AppColors c = AppColors::of(this);
    const bool selected = m_config.selected && m_config.selected(row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The tints are translucent and stack: a selected row under the pointer shows the selection
    // tint with the hover tint over it.
    if (selected)
        p.fillRect(rect, AppColors::withOpacity(c.primary, 0.10));
    if (pressed)
        p.fillRect(rect, AppColors::withOpacity(c.overlay, 0.08));
    else if (hovered)
        p.fillRect(rect, AppColors::withOpacity(c.overlay, 0.04));
    // QRect::bottom() is the last pixel row inside the rectangle (top 0, height 44 gives 43), so
    // the line belongs to this row and not to the next.
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c.gridLine);
    if (current) {
        p.save();
        p.setPen(QPen(c.primary, 2));
        p.setBrush(Qt::NoBrush);
        // A 2 px pen is centred on the outline, so the inset of 1 keeps the frame inside the row:
        // at 100 px wide the outline runs from 1 to 99 and the stroke covers 0 to 100.
        p.drawRect(rect.adjusted(1, 1, -1, -1));
        p.restore();
    }

    const QColor rowColour = selected ? c.primary : c.secondaryText;
    const GridLayout layout = rowLayout();
    const QFont font = rowFont(this);
    p.setFont(font);
    const QFontMetrics fm(font);

    if (layout.check) {
        const bool ticked = m_config.checked && m_config.checked(row);
        // Centres an 18 px box in the check column and the row: a 48 px column gives an offset of
        // 15.
        const QRectF box(rect.left() + layout.check->first + (layout.check->second - 18) / 2.0,
                         rect.top() + (rect.height() - 18) / 2.0, 18, 18);
        paintGridCheckBox(p, box, ticked, true, c.primary, c.mutedText);
    }

    const QList<GridCell> cells = m_config.cells ? m_config.cells(row) : QList<GridCell>{};
    // Tries the forms of a cell in order: its own painter, then an optional icon followed by
    // wrapped lines, a pill or a single line. It leaves its font and pen set on the painter, so
    // each use sets its own before drawing.
    auto paintCell = [&](const GridCell& cell, QRect box, bool numeric) {
        if (cell.paint) {
            p.save();
            // Keeps the callback's drawing within its own cell; the restore() after it drops the
            // clip and the antialiasing again.
            p.setClipRect(box);
            p.setRenderHint(QPainter::Antialiasing);
            cell.paint(p, QRectF(box), selected);
            p.restore();
            return;
        }
        QFont f = font;
        f.setBold(cell.bold);
        p.setFont(f);
        const QFontMetrics m(f);
        const QColor colour = cell.color.isValid() ? cell.color : rowColour;
        int textLeft = box.left();
        int avail = box.width();
        // The icon takes 22 px, 16 for the glyph and 6 of gap. In a box from 0 to 99 a
        // left-aligned text then starts at 22; a numeric cell puts the icon at 83 instead and its
        // text keeps 0 to 77.
        if (!cell.icon.isEmpty() && avail > 20) {
            const QString glyph = iconGlyph(cell.icon);
            p.setFont(iconFont(16));
            p.setPen(cell.iconColor.isValid() ? cell.iconColor : colour);
            const QRect iconBox(numeric ? box.right() - 16 : box.left(), box.top(), 16, box.height());
            p.drawText(iconBox, Qt::AlignCenter, glyph);
            p.setFont(f);
            if (!numeric)
                textLeft += 22;
            avail -= 22;
        }
        QRect textBox(textLeft, box.top(), avail, box.height());
        // A pill wins over wrapping: a cell with a valid pill colour stays on one line even when
        // maxLines is above 1.
        if (!cell.pill.isValid() && (cell.maxLines > 1 || !cell.suffix.isEmpty())) {
            const QStringList lines = gridCellLines(cell, f, avail).lines;
            const int lineHeight = m.lineSpacing();
            // Centres the block of lines as a whole: two 16 px lines in a 44 px row start 6 px
            // down.
            int top = box.top() + (box.height() - lineHeight * int(lines.size())) / 2;
            p.setPen(colour);
            for (const QString& line : lines) {
                p.drawText(QRect(textLeft, top, avail, lineHeight),
                           (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line);
                top += lineHeight;
            }
            return;
        }
        // The pill's 16 px of side padding come off before eliding, so the finished pill still
        // fits. The room can drop below zero (a 21 px cell with an icon leaves -1), hence the
        // floor at 0; a text elided to nothing gets no pill.
        const QString text =
            m.elidedText(cell.text, Qt::ElideRight, std::max(0, avail - (cell.pill.isValid() ? 16 : 0)));
        const int tw = m.horizontalAdvance(text);
        if (cell.pill.isValid() && !text.isEmpty()) {
            const int pw = tw + 16;
            // At least 4 px stay free above and below the pill, and half its height as radius
            // gives it round ends.
            const int ph = std::min(box.height() - 8, m.height() + 6);
            const int px = numeric ? textBox.right() - pw + 1 : textBox.left();
            const QRectF pill(px, box.top() + (box.height() - ph) / 2.0, pw, ph);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(cell.pill);
            p.drawRoundedRect(pill, ph / 2.0, ph / 2.0);
            p.restore();
            textBox = pill.toRect();
            p.setPen(colour);
            p.drawText(textBox, Qt::AlignCenter, text);
            return;
        }
        p.setPen(colour);
        p.drawText(textBox, (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, text);
    };

    // Stops at the shorter of the column list and the layout; a column squeezed to no width, or
    // one the row has no cell for, stays blank.
    for (int col = 0; col < m_config.columns.size() && col < layout.columns.size(); ++col) {
        const auto [x, w] = layout.columns.at(col);
        const QRect box(rect.left() + x + kGridCellPadding, rect.top(), w - 2 * kGridCellPadding, rect.height());
        if (box.width() <= 0 || col >= cells.size())
            continue;
        paintCell(cells.at(col), box, m_config.columns.at(col).numeric);
    }
    if (layout.trailing && m_config.trailing) {
        // Unlike a column cell, the trailing one gets no padding, and its icon or text is centred
        // like a button's. Only a custom painter goes through paintCell(), for its clipping.
        GridCell cell = m_config.trailing(row);
        const QRect box(rect.left() + layout.trailing->first, rect.top(), layout.trailing->second, rect.height());
        if (cell.paint) {
            paintCell(cell, box, false);
        } else if (!cell.icon.isEmpty()) {
            if (trailingHovered) {
                // The tint of every icon button, on a square of the button's size.
                const int side = std::min({32, box.width(), box.height()});
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(iconButtonHoverTint(this));
                p.drawRoundedRect(QRectF(box.center().x() - side / 2.0 + 0.5, box.center().y() - side / 2.0 + 0.5,
                                         side, side),
                                  8, 8);
                p.restore();
            }
            p.setFont(iconFont(20));
            p.setPen(cell.iconColor.isValid() ? cell.iconColor : c.mutedText);
            p.drawText(box, Qt::AlignCenter, iconGlyph(cell.icon));
        } else {
            p.setPen(cell.color.isValid() ? cell.color : rowColour);
            p.drawText(box, Qt::AlignCenter, cell.text);
        }
    }
    p.restore();
}

// ---- header ----

DataGridHeader::DataGridHeader(DataGrid* grid) : QWidget(grid), m_grid(grid)
{
    // Without tracking Qt sends move events only while a button is held, and the labels could not
    // follow a plain hover.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DataGridHeader::sizeHint() const
{
    return {200, kHeaderHeight};
}

// The row's check box position in the header's own coordinates, in whole pixels. Without a check
// column the rectangle is empty and contains no point.
QRect DataGridHeader::checkRect() const
{
    const GridLayout layout = m_grid->rowLayout();
    if (!layout.check)
        return {};
    return QRect(layout.check->first + (layout.check->second - 18) / 2, (height() - 18) / 2, 18, 18);
}

// The area that counts as the label: the text and its sort arrow, not the whole column. In a 100
// px cell a sorted 60 px label takes 78 px, starting at 22 when numeric and at 0 otherwise. Empty
// for a column that cannot be sorted.
QRect DataGridHeader::labelRect(int column) const
{
    const DataGridConfig& cfg = m_grid->config();
    if (!gridColumnSortable(cfg, column))
        return {};
    const GridLayout layout = m_grid->rowLayout();
    const auto [x, w] = layout.columns.at(column);
    const QRect cell(x + kGridCellPadding, 0, w - 2 * kGridCellPadding, height());
    if (cell.width() <= 0)
        return {};
    const QFontMetrics fm(headerFont(this));
    const int want = fm.horizontalAdvance(cfg.columns.at(column).label)
        + (cfg.sortKey == cfg.columns.at(column).sortKey ? kArrowWidth : 0);
    const int wdt = std::min(cell.width(), want);
    const int left = cfg.columns.at(column).numeric ? cell.right() - wdt + 1 : cell.left();
    return QRect(left, 4, wdt, height() - 8);
}

// Gives -1 over gaps, padding and unsortable columns, since an empty labelRect() contains no
// point.
int DataGridHeader::columnAt(QPoint pos) const
{
    for (int col = 0; col < m_grid->config().columns.size(); ++col)
        if (labelRect(col).contains(pos))
            return col;
    return -1;
}

void DataGridHeader::paintEvent(QPaintEvent*)
{
    const DataGridConfig& cfg = m_grid->config();
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.gridLine);
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    const GridLayout layout = m_grid->rowLayout();
    if (layout.check) {
        const HeaderCheckState s = headerCheckState(cfg);
        paintGridCheckBox(p, QRectF(checkRect()), s.ticked, s.enabled, c.primary, c.mutedText);
    }
    const QFont font = headerFont(this);
    const QFontMetrics fm(font);
    for (int col = 0; col < cfg.columns.size(); ++col) {
        const GridColumn& column = cfg.columns.at(col);
        const auto [x, w] = layout.columns.at(col);
        const QRect cell(x + kGridCellPadding, 0, w - 2 * kGridCellPadding, height());
        if (cell.width() <= 0)
            continue;
        const bool sortable = gridColumnSortable(cfg, col);
        const bool current = sortable && cfg.sortKey == column.sortKey;
        const QColor colour = sortable && m_hover == col ? c.primary : c.secondaryText;
        const int arrow = current ? kArrowWidth : 0;
        // The arrow's room is taken off before eliding, so a long label is shortened rather than
        // pushing the arrow out of the column.
        const QString text = fm.elidedText(column.label, Qt::ElideRight, std::max(0, cell.width() - arrow));
        const int tw = fm.horizontalAdvance(text);
        // Label and arrow are right-aligned together in a numeric column, so the arrow ends at the
        // cell's edge.
        const int left = column.numeric ? cell.right() + 1 - tw - arrow : cell.left();
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(left, 0, tw + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        if (current) {
            p.setFont(iconFont(15));
            p.setPen(c.primary);
            p.drawText(QRect(left + tw + 2, 0, kArrowWidth - 2, height()), Qt::AlignCenter,
                       iconGlyph(cfg.ascending ? u"arrow_upward"_s : u"arrow_downward"_s));
        }
    }
}

} // namespace talvoro
