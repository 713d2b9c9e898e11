#include "text_room_look.h"

#include "ui/widgets/data_grid.h"
#include "ui/widgets/data_grid_metrics.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLayout>
#include <QLineEdit>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <functional>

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

QString gridName(const DataGrid* grid)
{
    const QWidget* holder = grid->parentWidget();
    while (holder && holder->parentWidget() && QString::fromLatin1(holder->metaObject()->className()) == u"QWidget"_s)
        holder = holder->parentWidget();
    return u"grid in "_s + (holder ? QString::fromLatin1(holder->metaObject()->className()) : QString());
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

// The free width of the row the widget sits in: the stretches and spacers beside it.
int freeBeside(QWidget* widget)
{
    QWidget* parent = widget->parentWidget();
    if (!parent || !parent->layout())
        return 0;
    const std::function<QBoxLayout*(QLayout*)> rowOf = [&](QLayout* layout) -> QBoxLayout* {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->widget() == widget)
                return qobject_cast<QBoxLayout*>(layout);
            if (item->layout())
                if (QBoxLayout* found = rowOf(item->layout()))
                    return found;
        }
        return nullptr;
    };
    QBoxLayout* row = rowOf(parent->layout());
    if (!row || (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::RightToLeft))
        return 0;
    int free = 0;
    for (int i = 0; i < row->count(); ++i)
        if (QSpacerItem* spacer = row->itemAt(i)->spacerItem())
            free += std::max(0, spacer->geometry().width() - spacer->sizeHint().width());
    return free;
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
    return found;
}

} // namespace talvoro::test
