#include "text_room_look.h"

#include "ui/widgets/data_grid.h"
#include "ui/widgets/data_grid_metrics.h"
#include "ui/widgets/painted_texts.h"
#include "ui/widgets/wrap_layout.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

// The rows measured, as many as the grid measures for its columns.
constexpr int kMeasuredRows = 200;

// The width a cell needs whole on one line, its badge included.
int needOf(const DataGrid* grid, const GridCell& cell)
{
    QFont font = gridmetrics::rowFont(grid);
    font.setBold(cell.bold);
    const int badge = cell.pill.isValid()
        ? QFontMetrics(font).horizontalAdvance(cell.text) + 16 + 2 * kGridCellPadding + 1
        : 0;
    return std::max(gridCellWidth(grid, cell), badge);
}

// The class of a widget, or of the nearest holder that has one of its own.
QString ownerName(const QWidget* widget)
{
    while (widget->parentWidget() && QString::fromLatin1(widget->metaObject()->className()) == u"QWidget"_s)
        widget = widget->parentWidget();
    return QString::fromLatin1(widget->metaObject()->className());
}

QString gridName(const DataGrid* grid)
{
    return u"grid in "_s + (grid->parentWidget() ? ownerName(grid->parentWidget()) : QString());
}

// A grid's cells that are cut, where the other columns leave the room they lack.
QStringList gridCuts(DataGrid* grid)
{
    QStringList found;
    const DataGridConfig& config = grid->config();
    if (grid->bodyState() != GridBodyState::Rows || !config.cells)
        return found;
    const GridLayout layout = grid->rowLayout();
    const LabelledColumns labelled = labelledColumns(config, QFontMetrics(gridmetrics::headerFont(grid)));
    const qsizetype count = std::min(layout.columns.size(), config.columns.size());
    QList<int> widest(count, 0);
    QList<QString> widestText(count);
    for (int row = 0; row < std::min(config.rowCount, kMeasuredRows); ++row) {
        const QList<GridCell> cells = config.cells(row);
        for (qsizetype i = 0; i < std::min(count, cells.size()); ++i) {
            // Painted cells show no text; cells of several lines wrap before they are cut.
            if (cells[i].paint || cells[i].maxLines > 1)
                continue;
            const int need = needOf(grid, cells[i]);
            if (need > widest[i]) {
                widest[i] = need;
                widestText[i] = cells[i].text + cells[i].suffix;
            }
        }
    }
    for (qsizetype i = 0; i < count; ++i) {
        const int width = layout.columns[i].second;
        const int lack = widest[i] - width;
        if (lack <= 0 || config.columns[i].flex <= 0)
            continue;
        int spare = 0;
        for (qsizetype j = 0; j < count; ++j)
            if (j != i && config.columns[j].flex > 0)
                spare += std::max(0, layout.columns[j].second - std::max(widest[j], labelled.columns[j].minWidth));
        if (lack <= spare)
            found << gridName(grid) + u", column \""_s + config.columns[i].label + u"\": \""_s + widestText[i]
                    + u"\" lacks "_s + QString::number(lack) + u" px, the others leave "_s + QString::number(spare);
    }
    return found;
}

// The layout item of `widget` among its parent's layout and the layout that holds it directly.
std::pair<QLayout*, int> placeOf(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (!parent || !parent->layout())
        return {nullptr, -1};
    const std::function<std::pair<QLayout*, int>(QLayout*)> find = [&](QLayout* layout) -> std::pair<QLayout*, int> {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == widget)
                return {layout, i};
            if (item->layout())
                if (const auto found = find(item->layout()); found.first)
                    return found;
        }
        return {nullptr, -1};
    };
    return find(parent->layout());
}

bool isRow(const QLayout* layout)
{
    const auto* box = qobject_cast<const QBoxLayout*>(layout);
    return (box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft))
        || qobject_cast<const QGridLayout*>(layout) || dynamic_cast<const WrapLayout*>(layout);
}

// The items beside `index` on its line: the whole of a row, a grid's row, a wrapping layout's line.
QList<QLayoutItem*> lineOf(QLayout* layout, int index)
{
    QList<QLayoutItem*> line;
    const QRect own = layout->itemAt(index)->geometry();
    auto* grid = qobject_cast<QGridLayout*>(layout);
    int row = -1, column = 0, rows = 0, columns = 0;
    if (grid)
        grid->getItemPosition(index, &row, &column, &rows, &columns);
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (i == index || (item->widget() && item->widget()->isHidden()))
            continue;
        if (grid) {
            int r = -1;
            grid->getItemPosition(i, &r, &column, &rows, &columns);
            if (r != row)
                continue;
        } else if (dynamic_cast<WrapLayout*>(layout)) {
            const QRect g = item->geometry();
            if (g.bottom() < own.top() || g.top() > own.bottom())
                continue;
        }
        line.append(item);
    }
    return line;
}

// What a widget could give up on its line without cutting a text of its own: the least room its painted texts leave
// (none where one is cut or it paints none that are noted, nor where its width is fixed).
int slackOf(const QWidget* widget)
{
    if (widget->minimumWidth() == widget->maximumWidth())
        return 0;
    std::optional<qreal> least;
    QList<const QWidget*> all{widget};
    for (const QWidget* child : widget->findChildren<QWidget*>())
        if (child->isVisible())
            all.append(child);
    for (const QWidget* w : all)
        for (const PaintedText& t : PaintedTexts::of(w))
            least = std::min(least.value_or(t.room), t.cut ? 0.0 : t.room - t.need);
    return int(std::floor(std::max(0.0, least.value_or(0.0))));
}

// The free width of the line the widget sits in: the stretches and spacers beside it, the end of a wrapping line,
// and what the painted texts of the widgets beside it leave unused. A widget alone in its parent's column stands for
// its parent.
int freeBeside(QWidget* widget)
{
    auto [layout, index] = placeOf(widget);
    while (layout && !isRow(layout) && layout->count() == 1 && widget->parentWidget()->parentWidget()) {
        widget = widget->parentWidget();
        std::tie(layout, index) = placeOf(widget);
    }
    if (!layout || !isRow(layout))
        return 0;
    int free = 0;
    int right = layout->itemAt(index)->geometry().right();
    for (QLayoutItem* item : lineOf(layout, index)) {
        if (QSpacerItem* spacer = item->spacerItem())
            free += std::max(0, spacer->geometry().width() - spacer->sizeHint().width());
        else if (item->widget())
            free += slackOf(item->widget());
        right = std::max(right, item->geometry().right());
    }
    if (dynamic_cast<WrapLayout*>(layout))
        free += std::max(0, layout->contentsRect().right() - right);
    return free;
}

// A text the widget paints itself, cut while its line has the room it lacks.
QStringList paintedCuts(QWidget* widget)
{
    QStringList found;
    for (const PaintedText& t : PaintedTexts::of(widget)) {
        if (!t.cut)
            continue;
        const int lack = int(std::ceil(t.need - t.room));
        const int free = freeBeside(widget);
        if (lack <= free)
            found << u"painted \""_s + t.text + u"\" in "_s + ownerName(widget) + u" lacks "_s + QString::number(lack)
                    + u" px, its line leaves "_s + QString::number(free);
    }
    return found;
}

// A field's placeholder that is cut while its row has the room it lacks.
QString placeholderCut(QLineEdit* edit)
{
    if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
        return {};
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    text = text.marginsRemoved(edit->textMargins());
    int room = text.width() - 4; // the field's own margin at each side of its text
    // The icons inside the field at either side (the clear button, a calendar) take their room from the text.
    for (const QToolButton* inside : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (inside->isVisibleTo(edit))
            room -= inside->width();
    const int lack = edit->fontMetrics().horizontalAdvance(edit->placeholderText()) - room;
    if (lack <= 0)
        return {};
    const int free = freeBeside(edit);
    if (lack > free)
        return {};
    return u"placeholder \""_s + edit->placeholderText() + u"\" lacks "_s + QString::number(lack)
        + u" px, its row leaves "_s + QString::number(free);
}

} // namespace

QStringList textCutWithRoom(QWidget* root)
{
    QStringList found;
    for (DataGrid* grid : root->findChildren<DataGrid*>())
        if (grid->isVisible())
            found << gridCuts(grid);
    for (QLineEdit* edit : root->findChildren<QLineEdit*>())
        if (edit->isVisible())
            if (const QString cut = placeholderCut(edit); !cut.isEmpty())
                found << cut;
    // The painted texts as they are now: a paint of the whole, which notes each one.
    root->grab();
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible())
            found << paintedCuts(widget);
    return found;
}

} // namespace talvoro::test
