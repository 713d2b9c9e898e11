#include "ui/widgets/data_grid.h"

#include "ui/widgets/live_spinner.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kHeaderHeight = 40;
constexpr int kLoadMoreHeight = 52;
constexpr int kArrowWidth = 18;

QFont rowFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(13);
    return f;
}

QFont headerFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(12);
    f.setBold(true);
    return f;
}

} // namespace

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

void paintGridCheckBox(QPainter& p, const QRectF& box, bool ticked, bool enabled, const QColor& primary,
                       const QColor& border)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = enabled ? 1.0 : 0.4;
    if (ticked) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(primary, opacity));
        p.drawRoundedRect(box, 4, 4);
        QPen pen(AppColors::withOpacity(Qt::white, opacity), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
        tick.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(AppColors::withOpacity(border, opacity), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    p.restore();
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

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* view = qobject_cast<const DataGridView*>(option.widget);
    const int row = index.row();
    if (row >= m_grid->config().rowCount)
        return; // the load-more row is a widget
    m_grid->paintRow(*painter, option.rect, row, view && view->hoveredRow() == row, view && view->pressedRow() == row);
}

QSize DataGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.row() >= m_grid->config().rowCount)
        return {option.rect.width(), kLoadMoreHeight};
    return {option.rect.width(), int(std::lround(m_grid->config().rowHeight))};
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
    return gridLayout(m_config.columns, width, bool(m_config.onCheck), bool(m_config.trailing));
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

void DataGrid::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        rebuild();
    QWidget::changeEvent(event);
}

void DataGrid::rebuild()
{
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

void DataGrid::paintRow(QPainter& p, const QRect& rect, int row, bool hovered, bool pressed) const
{
    const AppColors c = AppColors::of(this);
    const bool selected = m_config.selected && m_config.selected(row);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    if (selected)
        p.fillRect(rect, AppColors::withOpacity(c.primary, 0.10));
    if (pressed)
        p.fillRect(rect, AppColors::withOpacity(c.overlay, 0.08));
    else if (hovered)
        p.fillRect(rect, AppColors::withOpacity(c.overlay, 0.04));
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), c.gridLine);

    const QColor rowColour = selected ? c.primary : c.secondaryText;
    const GridLayout layout = rowLayout();
    const QFont font = rowFont(this);
    p.setFont(font);
    const QFontMetrics fm(font);

    if (layout.check) {
        const bool ticked = m_config.checked && m_config.checked(row);
        const QRectF box(rect.left() + layout.check->first + (layout.check->second - 18) / 2.0,
                         rect.top() + (rect.height() - 18) / 2.0, 18, 18);
        paintGridCheckBox(p, box, ticked, true, c.primary, c.border);
    }

    const QList<GridCell> cells = m_config.cells ? m_config.cells(row) : QList<GridCell>{};
    auto paintCell = [&](const GridCell& cell, QRect box, bool numeric) {
        if (cell.paint) {
            p.save();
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
        if (!cell.pill.isValid() && (cell.maxLines > 1 || !cell.suffix.isEmpty())) {
            const QStringList lines = gridCellLines(cell, f, avail).lines;
            const int lineHeight = m.lineSpacing();
            int top = box.top() + (box.height() - lineHeight * int(lines.size())) / 2;
            p.setPen(colour);
            for (const QString& line : lines) {
                p.drawText(QRect(textLeft, top, avail, lineHeight),
                           (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, line);
                top += lineHeight;
            }
            return;
        }
        const QString text =
            m.elidedText(cell.text, Qt::ElideRight, std::max(0, avail - (cell.pill.isValid() ? 16 : 0)));
        const int tw = m.horizontalAdvance(text);
        if (cell.pill.isValid() && !text.isEmpty()) {
            const int pw = tw + 16;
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

    for (int col = 0; col < m_config.columns.size() && col < layout.columns.size(); ++col) {
        const auto [x, w] = layout.columns.at(col);
        const QRect box(rect.left() + x + kGridCellPadding, rect.top(), w - 2 * kGridCellPadding, rect.height());
        if (box.width() <= 0 || col >= cells.size())
            continue;
        paintCell(cells.at(col), box, m_config.columns.at(col).numeric);
    }
    if (layout.trailing && m_config.trailing) {
        GridCell cell = m_config.trailing(row);
        const QRect box(rect.left() + layout.trailing->first, rect.top(), layout.trailing->second, rect.height());
        if (cell.paint) {
            paintCell(cell, box, false);
        } else if (!cell.icon.isEmpty()) {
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
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DataGridHeader::sizeHint() const
{
    return {200, kHeaderHeight};
}

QRect DataGridHeader::checkRect() const
{
    const GridLayout layout = m_grid->rowLayout();
    if (!layout.check)
        return {};
    return QRect(layout.check->first + (layout.check->second - 18) / 2, (height() - 18) / 2, 18, 18);
}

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
        const QString text = fm.elidedText(column.label, Qt::ElideRight, std::max(0, cell.width() - arrow));
        const int tw = fm.horizontalAdvance(text);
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

void DataGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int col = columnAt(event->position().toPoint());
    const bool onCheck =
        checkRect().contains(event->position().toPoint()) && headerCheckState(m_grid->config()).enabled;
    setCursor(col >= 0 || onCheck ? Qt::PointingHandCursor : Qt::ArrowCursor);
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

void DataGridHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const DataGridConfig& cfg = m_grid->config();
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
        auto cb = cfg.onSort;
        cb(*cfg.columns.at(col).sortKey);
    }
}

// ---- view ----

DataGridView::DataGridView(DataGrid* grid) : QListView(grid), m_grid(grid)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(u"DataGridView"_s);
}

int DataGridView::dataRowAt(QPoint pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() >= m_grid->config().rowCount)
        return -1;
    return index.row();
}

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
        viewport()->update();
    }
}

void DataGridView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int row = dataRowAt(pos);
    const int pressed = m_pressed;
    m_pressed = -1;
    viewport()->update();
    if (std::exchange(m_doubleTapped, false) || row < 0 || row != pressed)
        return;
    const DataGridConfig& cfg = m_grid->config();
    const GridLayout layout = m_grid->rowLayout();
    // Copies: the page may configure the grid anew inside its callback.
    if (layout.check && pos.x() >= layout.check->first && pos.x() < layout.check->first + layout.check->second) {
        auto cb = cfg.onCheck;
        const bool now = cfg.checked && cfg.checked(row);
        if (cb)
            cb(row, !now);
        return;
    }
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
        m_doubleTapped = true;
        auto cb = m_grid->config().onDoubleTap;
        cb(row);
    }
}

void DataGridView::mouseMoveEvent(QMouseEvent* event)
{
    const int row = dataRowAt(event->position().toPoint());
    if (row != m_hover) {
        m_hover = row;
        viewport()->update();
    }
    const bool clickable =
        row >= 0 && (m_grid->config().onTap || m_grid->config().onDoubleTap || m_grid->config().onCheck);
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void DataGridView::leaveEvent(QEvent* event)
{
    m_hover = -1;
    m_pressed = -1;
    viewport()->update();
    QListView::leaveEvent(event);
}

void DataGridView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Row widths follow the view's width.
    m_grid->relayout();
}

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
                font.setBold(cell.bold);
                const int room = w - 2 * kGridCellPadding - (cell.icon.isEmpty() ? 0 : 22);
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
