#include "ui/widgets/data_grid.h"

#include "ui/widgets/live_spinner.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/data_grid_metrics.h"
#include "ui/widgets/icons.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

using namespace Qt::Literals::StringLiterals;

// The grid's layout rules, its model and the widget that holds header, rows and states; the painting is in
// data_grid_painting.cpp, the pointer and tooltip handling in data_grid_input.cpp.

namespace talvoro {

using namespace gridmetrics;

GridLayout gridLayout(const QList<GridColumn>& columns, int width, bool hasCheck, bool hasTrailing)
{
    GridLayout layout;
    width = std::max(width, 0);
    int x = 0;
    if (hasCheck) {
        layout.check = std::pair{0, std::min(kGridFixedColumn, width)};
        x = layout.check->second;
    }
    const int trailingWidth = hasTrailing ? std::min(kGridFixedColumn, width - x) : 0;
    const int share = std::max(0, width - x - trailingWidth);
    // A column whose flex share falls below its minimum keeps the minimum; the others share the rest.
    QList<int> fixed(columns.size(), -1);
    int rest = share;
    for (bool changed = true; changed;) {
        changed = false;
        qint64 flexSum = 0;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (fixed[i] < 0)
                flexSum += std::max(0, columns[i].flex);
        for (qsizetype i = 0; i < columns.size() && !changed; ++i) {
            const GridColumn& c = columns[i];
            if (fixed[i] >= 0 || c.minWidth <= 0)
                continue;
            const qint64 part = flexSum > 0 ? std::max(0, c.flex) * qint64(rest) / flexSum : 0;
            if (part < c.minWidth) {
                fixed[i] = std::min(c.minWidth, rest);
                rest -= fixed[i];
                changed = true;
            }
        }
    }
    qint64 flexSum = 0;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (fixed[i] < 0)
            flexSum += std::max(0, columns[i].flex);
    // Edges from the running flex sum, so rounding never leaves a pixel over or short.
    qint64 running = 0;
    int given = 0;
    int left = x;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        int w = fixed[i];
        if (w < 0) {
            running += std::max(0, columns[i].flex);
            const int edge = flexSum > 0 ? int((running * rest + flexSum / 2) / flexSum) : 0;
            w = edge - given;
            given = edge;
        }
        layout.columns.append({left, w});
        left += w;
    }
    if (hasTrailing)
        layout.trailing = std::pair{x + share, trailingWidth};
    return layout;
}

LabelledColumns labelledColumns(const DataGridConfig& config, const QFontMetrics& header)
{
    LabelledColumns out{config.columns, 0};
    for (int i = 0; i < out.columns.size(); ++i) {
        GridColumn& c = out.columns[i];
        if (c.flex <= 0)
            continue;
        const int arrow = gridColumnSortable(config, i) ? kArrowWidth : 0;
        c.minWidth = std::max(c.minWidth, header.horizontalAdvance(c.label) + arrow + 2 * kGridCellPadding + 1);
        out.labels += c.minWidth;
    }
    return out;
}

QList<GridColumn> contentColumns(const QList<GridColumn>& columns, const QList<int>& widest, int share)
{
    QList<GridColumn> out = columns;
    // Each pass settles the columns whose flex share of what is left holds their text; those left share the rest.
    QList<bool> settled(columns.size(), false);
    int rest = std::max(0, share);
    for (bool changed = true; changed;) {
        changed = false;
        qint64 flexSum = 0;
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (!settled[i])
                flexSum += std::max(0, columns[i].flex);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (settled[i] || columns[i].flex <= 0)
                continue;
            const int wanted = std::max(columns[i].minWidth, widest.value(i));
            const qint64 part = flexSum > 0 ? columns[i].flex * qint64(rest) / flexSum : 0;
            if (wanted <= part) {
                settled[i] = true;
                rest -= wanted;
                changed = true;
            }
        }
    }
    // A column that wraps its text can take more lines where a cut one cannot: the cut columns that do not wrap take
    // their whole text first, as long as the wrapping ones keep their least width.
    bool wrapping = false;
    int wrappingLeast = 0;
    int cutWanted = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (settled[i] || columns[i].flex <= 0)
            continue;
        if (widest.value(i) >= kGridWraps) {
            wrapping = true;
            wrappingLeast += columns[i].minWidth;
        } else {
            cutWanted += std::max(columns[i].minWidth, widest.value(i));
        }
    }
    if (wrapping && cutWanted > 0 && cutWanted <= rest - wrappingLeast)
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (!settled[i] && columns[i].flex > 0 && widest.value(i) < kGridWraps)
                settled[i] = true;
    bool allSettled = true;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].flex > 0 && !settled[i])
            allSettled = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (!settled[i] || out[i].flex <= 0)
            continue;
        out[i].minWidth = std::max(out[i].minWidth, widest.value(i));
        // Where a column is cut, one whose text is whole takes no more than it: the room goes to the cut one.
        if (!allSettled)
            out[i].flex = 0;
    }
    return out;
}

GridCell rowActionsCell(const QColor& iconColor)
{
    GridCell cell;
    cell.icon = u"more_vert"_s;
    cell.iconColor = iconColor;
    cell.tooltip = u"İşlemler"_s;
    return cell;
}

int gridCellWidth(const QWidget* grid, const GridCell& cell)
{
    QFont font = rowFont(grid);
    font.setBold(cell.bold);
    const QFontMetrics m(font);
    return m.horizontalAdvance(cell.text + cell.suffix) + (cell.icon.isEmpty() ? 0 : 22) + (cell.pill.isValid() ? 16 : 0)
        + 2 * kGridCellPadding + 1;
}

int gridCellHeight(const QWidget* grid, const GridCell& cell, int columnWidth)
{
    QFont font = rowFont(grid);
    font.setBold(cell.bold);
    const int room = columnWidth - 2 * kGridCellPadding - (cell.icon.isEmpty() ? 0 : 22);
    const qsizetype lines = std::max<qsizetype>(1, gridCellLines(cell, font, room).lines.size());
    return int(lines) * QFontMetrics(font).lineSpacing() + 12;
}

GridCellLines gridCellLines(const GridCell& cell, const QFont& font, int width)
{
    const QFontMetrics m(font);
    GridCellLines out;
    const int suffixWidth = cell.suffix.isEmpty() ? 0 : m.horizontalAdvance(cell.suffix);
    QString rest = cell.text;
    for (int line = 1; line <= std::max(1, cell.maxLines); ++line) {
        const bool last = line >= cell.maxLines;
        if (!last && m.horizontalAdvance(rest) > width) {
            // The longest start of the rest that fits, broken after a blank when there is one.
            QTextLayout text(rest, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            text.setTextOption(option);
            text.beginLayout();
            QTextLine first = text.createLine();
            first.setLineWidth(width);
            const int length = std::max(1, first.textLength());
            text.endLayout();
            out.lines.append(rest.left(length).trimmed());
            rest = rest.mid(length).trimmed();
            continue;
        }
        const int room = std::max(0, width - suffixWidth);
        const QString shown = m.elidedText(rest, Qt::ElideRight, room);
        out.cut = shown != rest;
        out.lines.append(shown + cell.suffix);
        break;
    }
    return out;
}

HeaderCheckState headerCheckState(const DataGridConfig& config)
{
    HeaderCheckState state;
    if (config.rowCount >= 1 && config.checked) {
        state.ticked = true;
        for (int i = 0; i < config.rowCount; ++i) {
            if (!config.checked(i)) {
                state.ticked = false;
                break;
            }
        }
    }
    state.enabled = config.rowCount != 0 && bool(config.onCheckAll);
    return state;
}

GridBodyState gridBodyState(const DataGridConfig& config)
{
    if (config.loading)
        return GridBodyState::Loading;
    if (config.error)
        return GridBodyState::Error;
    if (config.rowCount <= 0)
        return GridBodyState::Empty;
    return GridBodyState::Rows;
}

bool gridColumnSortable(const DataGridConfig& config, int column)
{
    return column >= 0 && column < config.columns.size() && config.columns.at(column).sortKey.has_value()
        && bool(config.onSort);
}

// ---- model and delegate ----

int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_grid->itemCount();
}

QVariant DataGridModel::data(const QModelIndex&, int) const
{
    // The delegate asks the page's cells directly; the model only gives the row count.
    return {};
}

// ---- grid ----

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_header = new DataGridHeader(this);
    m_layout->addWidget(m_header);

    m_stack = new QStackedWidget(this);
    m_layout->addWidget(m_stack, 1);

    m_model = new DataGridModel(this);
    m_model->setParent(this);
    m_delegate = new DataGridDelegate(this);
    m_delegate->setParent(this);
    m_view = new DataGridView(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_stack->addWidget(m_view);

    m_state = new QWidget(m_stack);
    m_state->setObjectName(u"DataGridState"_s);
    auto* stateLayout = new QVBoxLayout(m_state);
    stateLayout->setContentsMargins(16, 16, 16, 16);
    stateLayout->setSpacing(8);
    stateLayout->addStretch(1);
    m_stateSpinner = new LiveSpinner(m_state, 32);
    stateLayout->addWidget(m_stateSpinner, 0, Qt::AlignHCenter);
    m_stateLabel = new QLabel(m_state);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_stateLabel->setWordWrap(true);
    m_stateLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stateLayout->addWidget(m_stateLabel);
    m_clearButton = new QToolButton(m_state);
    m_clearButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_clearButton->setAutoRaise(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    connect(m_clearButton, &QToolButton::clicked, this, [this] {
        if (m_config.onClearFilter)
            m_config.onClearFilter();
    });
    stateLayout->addWidget(m_clearButton, 0, Qt::AlignHCenter);
    stateLayout->addStretch(1);
    m_stack->addWidget(m_state);

    m_footerHolder = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(m_footerHolder);
    footerLayout->setContentsMargins(0, 8, 0, 0);
    m_layout->addWidget(m_footerHolder);

    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeLoadMore(); });
    rebuild();
}

DataGrid::~DataGrid()
{
    // The view reads the configuration while it goes; let it go first.
    delete m_view;
    m_view = nullptr;
}

QListView* DataGrid::view() const
{
    return m_view;
}
QWidget* DataGrid::stateView() const
{
    return m_state;
}

void DataGrid::setConfig(DataGridConfig config)
{
    const int oldItems = itemCount();
    m_config = std::move(config);
    // Rows that do something on a tap can be reached and opened from the keyboard.
    m_view->setFocusPolicy(m_config.onTap || m_config.onDoubleTap ? Qt::StrongFocus : Qt::NoFocus);
    m_view->setUniformItemSizes(!m_config.rowsFitText);
    // Only a change of the number of items resets the model, so the scroll position stays on a rebuild.
    if (itemCount() != oldItems)
        m_model->reset();
    rebuild();
}

int DataGrid::itemCount() const
{
    return std::max(0, m_config.rowCount) + (hasLoadMoreRow() ? 1 : 0);
}

bool DataGrid::hasLoadMoreRow() const
{
    return bool(m_config.onLoadMore) && m_config.rowCount > 0;
}

GridLayout DataGrid::rowLayout() const
{
    // The rows' width: the grid's less a shown scroll bar, so the header lines up with the cells.
    int width = this->width();
    if (m_view && m_view->verticalScrollBar()->isVisible())
        width -= m_view->verticalScrollBar()->width();
    const bool check = bool(m_config.onCheck);
    const bool trailing = bool(m_config.trailing);
    const int share = width - (check ? kGridFixedColumn : 0) - (trailing ? kGridFixedColumn : 0);
    // On a small screen a column's flex share can be narrower than its label; while every label fits the row, each
    // column keeps the room of its whole label (and of a sort arrow, so sorting does not move the columns).
    // Where every label fits, the columns also share the row by their texts: one that would be cut takes what the
    // others do not need.
    if (m_labelled.labels > share)
        return gridLayout(m_config.columns, width, check, trailing);
    return gridLayout(contentColumns(m_labelled.columns, m_widest, share), width, check, trailing);
}

void DataGrid::relayout()
{
    m_header->update();
    m_view->viewport()->update();
    placeLoadMore();
}

QRect DataGrid::rowRect(int row) const
{
    return m_view->visualRect(m_model->index(row, 0));
}

int DataGrid::rowHeight(int row) const
{
    int height = int(std::lround(m_config.rowHeight));
    if (!m_config.rowsFitText || !m_config.cells)
        return height;
    const GridLayout layout = rowLayout();
    const QList<GridCell> cells = m_config.cells(row);
    for (qsizetype i = 0; i < std::min(cells.size(), layout.columns.size()); ++i)
        if (cells[i].maxLines > 1 && !cells[i].paint)
            height = std::max(height, gridCellHeight(this, cells[i], layout.columns[i].second));
    return height;
}

void DataGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::FontChange)
        rebuild();
    QWidget::changeEvent(event);
}

void DataGrid::rebuild()
{
    m_labelled = labelledColumns(m_config, QFontMetrics(headerFont(this)));
    m_widest = QList<int>(m_config.columns.size(), 0);
    for (int row = 0; row < std::min(m_config.rowCount, kGridMeasuredRows) && m_config.cells; ++row) {
        const QList<GridCell> cells = m_config.cells(row);
        for (qsizetype i = 0; i < std::min(cells.size(), m_widest.size()); ++i) {
            // A column that wraps its text is never settled: it takes whatever room the others leave.
            if (cells[i].maxLines > 1)
                m_widest[i] = kGridWraps;
            else if (!cells[i].paint)
                m_widest[i] = std::max(m_widest[i], gridCellWidth(this, cells[i]));
        }
    }
    const AppColors c = AppColors::of(this);
    const GridBodyState state = bodyState();
    m_stack->setCurrentWidget(state == GridBodyState::Rows ? static_cast<QWidget*>(m_view) : m_state);

    QPalette pal = m_view->palette();
    pal.setColor(QPalette::Base, c.surface);
    pal.setColor(QPalette::Window, c.surface);
    m_view->setPalette(pal);
    m_view->viewport()->setAutoFillBackground(true);

    m_stateSpinner->setVisible(state == GridBodyState::Loading);
    m_stateLabel->setVisible(state == GridBodyState::Error || state == GridBodyState::Empty);
    m_clearButton->setVisible(state == GridBodyState::Empty && bool(m_config.onClearFilter));
    if (state == GridBodyState::Error) {
        m_stateLabel->setText(*m_config.error);
        setThemedStyleSheet(m_stateLabel, u"color: @text; font-size: 13px;"_s);
    } else if (state == GridBodyState::Empty) {
        m_stateLabel->setText(m_config.emptyText);
        setThemedStyleSheet(m_stateLabel, u"color: @mutedText; font-size: 13px;"_s);
    }
    m_clearButton->setText(m_config.clearFilterLabel);
    m_clearButton->setIcon(materialIcon(u"filter_alt_off"_s, c.primary, 18));
    setThemedStyleSheet(m_clearButton,
                        u"QToolButton { color: @primary; border: none; padding: 6px 10px;"
                        " border-radius: 8px; font-weight: 600; }"
                        "QToolButton:hover { background: @primary/10; }"_s);

    // The load-more row's widget: made anew for each configuration.
    if (m_loadMoreHolder) {
        m_loadMoreHolder->deleteLater();
        m_loadMoreHolder = nullptr;
        m_loadMoreButton = nullptr;
        m_loadMoreSpinner = nullptr;
    }
    if (hasLoadMoreRow()) {
        m_loadMoreHolder = new QWidget(m_view->viewport());
        auto* l = new QHBoxLayout(m_loadMoreHolder);
        l->setContentsMargins(8, 8, 8, 8);
        if (m_config.loadingMore) {
            m_loadMoreSpinner = new LiveSpinner(m_loadMoreHolder, 24);
            l->addWidget(m_loadMoreSpinner, 0, Qt::AlignCenter);
        } else {
            m_loadMoreButton =
                new QPushButton(m_config.loadMoreLabel.value_or(u"Daha fazla yükle"_s), m_loadMoreHolder);
            m_loadMoreButton->setCursor(Qt::PointingHandCursor);
            setThemedStyleSheet(m_loadMoreButton,
                                u"QPushButton { background: transparent; color: @primary;"
                                " border: 1px solid @border; border-radius: 8px;"
                                " padding: 6px 16px; font-weight: 600; }"
                                "QPushButton:hover { border-color: @primary; }"_s);
            connect(m_loadMoreButton, &QPushButton::clicked, this, [this] {
                // One press per configuration: the page answers with loadingMore or more rows.
                if (m_loadMoreButton)
                    m_loadMoreButton->setEnabled(false);
                if (m_config.onLoadMore)
                    m_config.onLoadMore();
            });
            l->addWidget(m_loadMoreButton, 0, Qt::AlignCenter);
        }
        m_loadMoreHolder->show();
    }

    if (m_footer != m_config.footer) {
        if (m_footer) {
            m_footerHolder->layout()->removeWidget(m_footer);
            m_footer->hide();
        }
        m_footer = m_config.footer;
        if (m_footer) {
            m_footerHolder->layout()->addWidget(m_footer);
            m_footer->show();
        }
    }
    m_footerHolder->setVisible(bool(m_footer));

    m_header->updateGeometry();
    m_header->update();
    // Rows that fit their text take new heights with new texts, even where their number stays.
    if (m_config.rowsFitText)
        m_view->doItemsLayout();
    m_view->viewport()->update();
    placeLoadMore();
}

void DataGrid::placeLoadMore()
{
    if (!m_loadMoreHolder || !m_view)
        return;
    m_view->doItemsLayout();
    const QRect r = m_view->visualRect(m_model->index(m_config.rowCount, 0));
    if (!r.isValid()) {
        m_loadMoreHolder->hide();
        return;
    }
    m_loadMoreHolder->setGeometry(0, r.top(), m_view->viewport()->width(), kLoadMoreHeight);
    m_loadMoreHolder->show();
}

} // namespace talvoro
