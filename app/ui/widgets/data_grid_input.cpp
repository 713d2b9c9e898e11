/*
 * Turns pointer, keyboard, focus and tooltip events on the header and the row list into hover
 * marks, a moving keyboard row and calls to the page's callbacks. Handlers read the configuration
 * and the geometry from the grid at each event and keep only small interaction state of their own.
 * A position is first mapped to a row or column, then compared with the row layout to tell the
 * check, trailing and ordinary parts apart. In the list, a press, its release and a double click
 * form one sequence, tied together by m_pressed and m_doubleTapped.
 */
#include "ui/widgets/data_grid.h"

#include "ui/widgets/data_grid_metrics.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// What the grid does with the pointer: header clicks for sorting and checking all, row taps, double taps and
// the secondary button, hover, and the tooltips of cut cells.

namespace talvoro {

using namespace gridmetrics;

// ---- header ----

void DataGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int col = columnAt(event->position().toPoint());
    const bool onCheck =
        checkRect().contains(event->position().toPoint()) && headerCheckState(m_grid->config()).enabled;
    setCursor(col >= 0 || onCheck ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Mouse moves arrive in quick succession, so the header repaints only when the hovered column
    // changes.
    if (col != m_hover) {
        m_hover = col;
        update();
    }
}

void DataGridHeader::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

// The click counts at the release alone; where the button went down is not recorded.
void DataGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const DataGridConfig& cfg = m_grid->config();
    // The check box is tested before the columns, and the return below holds even when it is
    // disabled, so a click there never sorts.
    if (checkRect().contains(pos)) {
        const HeaderCheckState s = headerCheckState(cfg);
        if (s.enabled && cfg.onCheckAll) {
            auto cb = cfg.onCheckAll; // the page may configure the grid anew inside
            cb(!s.ticked);
        }
        return;
    }
    const int col = columnAt(pos);
    if (col >= 0 && cfg.onSort) {
        // The copy keeps the function alive if the page replaces the configuration while it runs.
        // The key is read from its optional unchecked, so columnAt must yield only columns that
        // have one.
        auto cb = cfg.onSort;
        cb(*cfg.columns.at(col).sortKey);
    }
}

// A narrow grid cuts its labels with an ellipsis; the pointer over one shows it whole.
bool DataGridHeader::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = cutLabelAt(help->pos());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

// Finds the column under the pointer and measures its label in the header font. An empty result
// means there is no column there or the label fits, and the caller then hides the tooltip.
QString DataGridHeader::cutLabelAt(QPoint pos) const
{
    const DataGridConfig& cfg = m_grid->config();
    const GridLayout layout = m_grid->rowLayout();
    for (int col = 0; col < cfg.columns.size() && col < layout.columns.size(); ++col) {
        const auto [x, w] = layout.columns.at(col);
        // The right edge is exclusive, so neighbours never both match: x 100 with width 80 covers
        // 100 to 179.
        if (pos.x() < x || pos.x() >= x + w)
            continue;
        const GridColumn& column = cfg.columns.at(col);
        // The same room the painting gives the label.
        const bool arrow = gridColumnSortable(cfg, col) && cfg.sortKey == column.sortKey;
        // A column 100 px wide leaves 100 - 2 * 8 = 84 px for the label, less kArrowWidth when it
        // carries the sort arrow. If this differed from the painting, tips would appear on whole
        // labels or be absent on cut ones.
        const int room = w - 2 * kGridCellPadding - (arrow ? kArrowWidth : 0);
        return QFontMetrics(headerFont(this)).horizontalAdvance(column.label) > room ? column.label : QString();
    }
    return {};
}

// ---- view ----

DataGridView::DataGridView(DataGrid* grid) : QListView(grid), m_grid(grid)
{
    // Qt measures one item and reuses its size for the rest, which keeps long lists cheap; rows of
    // differing heights need this off.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and hover would not follow the
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(u"DataGridView"_s);
}

// Items from rowCount on, such as the load-more row, are not data rows and give -1, as does empty
// space.
int DataGridView::dataRowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() >= m_grid->config().rowCount)
        return -1;
    return index.row();
}

// The secondary button acts on the press, the left one on the release. A new left press clears
// m_doubleTapped, so a leftover mark cannot swallow the next click.
void DataGridView::mousePressEvent(QMouseEvent* event)
{
    const int row = dataRowAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        if (row >= 0 && m_grid->config().onSecondaryTap) {
            auto cb = m_grid->config().onSecondaryTap;
            cb(row, event->globalPosition().toPoint());
        }
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_doubleTapped = false;
    if (event->button() == Qt::LeftButton && row >= 0) {
        m_pressed = row;
        m_current = row; // the keyboard goes on from the row clicked
        m_keyboard = false;
        viewport()->update();
    }
}

// The stored row is clamped when read, not when the configuration changes: with m_current 9 and 4
// rows this gives 3, and 9 again once ten rows are back.
int DataGridView::currentRow() const
{
    const int count = m_grid->config().rowCount;
    return m_current < 0 || count <= 0 ? -1 : std::min(m_current, count - 1);
}

bool DataGridView::showsCurrentRow() const
{
    return m_keyboard && hasFocus();
}

void DataGridView::keyPressEvent(QKeyEvent* event)
{
    const DataGridConfig& cfg = m_grid->config();
    const int count = cfg.rowCount;
    const int at = currentRow();
    // Whole rows that fit the viewport: 400 px at 40 px each make 10. Both lower bounds of 1
    // matter: one prevents a division by zero, the other keeps Page Up and Page Down moving in a
    // very low view.
    const int page = std::max(1, viewport()->height() / std::max(1, int(cfg.rowHeight)));
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    std::optional<int> to;
    // With Ctrl, Shift or Alt held the key becomes 0, matches no case and is passed on. The keypad
    // flag is ignored, so keypad Enter and arrows work too.
    switch (plain ? event->key() : 0) {
    case Qt::Key_Down:
        to = at + 1;
        break;
    case Qt::Key_Up:
        to = at - 1;
        break;
    case Qt::Key_PageDown:
        to = at + page;
        break;
    case Qt::Key_PageUp:
        to = at - page;
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        // A copy: the page may configure the grid anew inside its callback.
        const std::function<void(int)> cb =
            event->key() != Qt::Key_Space && cfg.onDoubleTap ? cfg.onDoubleTap : cfg.onTap;
        // With no current row or no callback the key is not consumed and goes on to the parent.
        if (at >= 0 && cb) {
            cb(at);
            return;
        }
        break;
    }
    default:
        break;
    }
    // The clamp needs at least one row, as its upper bound would otherwise fall below 0. From no
    // row (-1), Down gives 0, and Up gives -2, which is clamped to 0.
    if (to && count > 0) {
        m_current = std::clamp(*to, 0, count - 1);
        m_keyboard = true;
        scrollTo(model()->index(m_current, 0));
        viewport()->update();
        return;
    }
    // Tab, Escape and the rest go on to the page or the dialog.
    QWidget::keyPressEvent(event);
}

void DataGridView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Reached with Tab: the keyboard starts on the first row in view.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        m_keyboard = true;
        if (currentRow() < 0 && m_grid->config().rowCount > 0)
            m_current = std::max(0, dataRowAt(QPoint(1, 1)));
    }
    viewport()->update();
}

// The keyboard row's mark depends on the focus, so the rows are repainted when it goes.
void DataGridView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void DataGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int row = dataRowAt(pos);
    // Taken before the reset, since a tap needs press and release on the same row: down on row 3
    // and up on row 5 does nothing.
    const int pressed = m_pressed;
    m_pressed = -1;
    viewport()->update();
    if (std::exchange(m_doubleTapped, false) || row < 0 || row != pressed)
        return;
    const DataGridConfig& cfg = m_grid->config();
    const GridLayout layout = m_grid->rowLayout();
    // Copies: the page may configure the grid anew inside its callback.
    if (layout.check && pos.x() >= layout.check->first && pos.x() < layout.check->first + layout.check->second) {
        // A grid without a checked callback counts the row as unticked, so onCheck gets true. A
        // click in this column never becomes a row tap, even without onCheck.
        auto cb = cfg.onCheck;
        const bool now = cfg.checked && cfg.checked(row);
        if (cb)
            cb(row, !now);
        return;
    }
    // Without onTrailingTap the click falls through and taps the row.
    if (layout.trailing && pos.x() >= layout.trailing->first && cfg.onTrailingTap) {
        auto cb = cfg.onTrailingTap;
        cb(row, event->globalPosition().toPoint());
        return;
    }
    if (cfg.onTap) {
        auto cb = cfg.onTap;
        cb(row);
    }
}

// Qt sends this in place of the second press, after the first release has already run onTap. A
// double click on a row with both callbacks thus gives one tap and one double tap.
void DataGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = dataRowAt(event->position().toPoint());
    const GridLayout layout = m_grid->rowLayout();
    const int x = event->position().toPoint().x();
    const bool inFixed = (layout.check && x < layout.check->first + layout.check->second)
        || (layout.trailing && x >= layout.trailing->first);
    // The second press still shows the press feedback.
    m_pressed = row;
    // Without a double tap on the row the second click is a tap again, as it is on the check box and the trailing
    // button.
    if (row >= 0 && !inFixed && m_grid->config().onDoubleTap) {
        // Set before the callback, so the release that follows skips its tap. On the check box it
        // stays false, and a double click there reports two checks.
        m_doubleTapped = true;
        auto cb = m_grid->config().onDoubleTap;
        cb(row);
    }
}

void DataGridView::mouseMoveEvent(QMouseEvent* event)
{
    const int row = dataRowAt(event->position().toPoint());
    const GridLayout layout = m_grid->rowLayout();
    const bool trailing = row >= 0 && layout.trailing && m_grid->config().trailing
        && event->position().toPoint().x() >= layout.trailing->first;
    if (row != m_hover || trailing != m_hoverTrailing) {
        m_hover = row;
        m_hoverTrailing = trailing;
        viewport()->update();
    }
    const bool clickable =
        row >= 0 && (m_grid->config().onTap || m_grid->config().onDoubleTap || m_grid->config().onCheck);
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Forgetting the pressed row also drops the pending tap, as a later release no longer finds a
// matching row.
void DataGridView::leaveEvent(QEvent* event)
{
    m_hover = -1;
    m_hoverTrailing = false;
    m_pressed = -1;
    viewport()->update();
    QListView::leaveEvent(event);
}

void DataGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Row widths follow the view's width, and so do the heights of rows that fit their wrapped text.
    if (m_grid->config().rowsFitText)
        scheduleDelayedItemsLayout();
    m_grid->relayout();
}

// Tooltips are worked out here from the page's cells; returning true keeps the base class from
// handling the event as well.
bool DataGridView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = dataRowAt(help->pos());
        const DataGridConfig& cfg = m_grid->config();
        QString tip;
        if (row >= 0 && cfg.cells) {
            const GridLayout layout = m_grid->rowLayout();
            const QList<GridCell> cells = cfg.cells(row);
            for (int col = 0; col < layout.columns.size() && col < cells.size(); ++col) {
                const auto [x, w] = layout.columns.at(col);
                if (help->pos().x() < x || help->pos().x() >= x + w)
                    continue;
                const GridCell& cell = cells.at(col);
                QFont font = rowFont(this);
                // Bold text is wider, so measuring in the plain weight could miss a cut.
                font.setBold(cell.bold);
                // A 120 px column leaves 120 - 16 = 104 px for text, or 82 px when an icon
                // precedes it.
                const int room = w - 2 * kGridCellPadding - (cell.icon.isEmpty() ? 0 : 22);
                // The page's own tooltip wins even when nothing is cut. A cell that paints itself
                // shows no text to cut, so it has only that one.
                if (!cell.tooltip.isEmpty())
                    tip = cell.tooltip;
                else if (!cell.paint && gridCellLines(cell, font, room).cut)
                    tip = cell.text + cell.suffix; // cut with an ellipsis: show it whole
            }
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

} // namespace talvoro
