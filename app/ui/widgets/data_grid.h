#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

class QFontMetrics;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

// One column of a grid. Sort keys are the page's own enumeration values as whole numbers.
struct GridColumn {
    QString label;
    int flex = 1;
    bool numeric = false;
    std::optional<int> sortKey;
    // Pixels (padding included) the column keeps when its flex share is smaller; the other columns give way.
    int minWidth = 0;
};

// What a cell shows. Cells are painted, not built as widgets, so that long lists scroll smoothly.
struct GridCell {
    QString text;
    QColor color; // invalid: the row's text colour
    bool bold = false;
    QString icon;     // Material icon name before the text, or empty
    QColor iconColor; // invalid: the text colour
    QColor pill;      // valid: the text sits on a rounded badge of this colour
    QString tooltip;
    // Text cells: lines the text may wrap onto at word boundaries (the last one cut with an ellipsis), and a mark
    // after the text that is never cut: the text gives way to it.
    int maxLines = 1;
    QString suffix;
    // Paints the cell itself instead of the text (progress bars, swatches): painter, cell box, row selected.
    std::function<void(QPainter&, const QRectF&, bool)> paint;

    GridCell() = default;
    GridCell(QString t) : text(std::move(t)) {}
    GridCell(const char* t) : text(QString::fromUtf8(t)) {}
};

// Everything a page hands the grid; the grid keeps nothing of its own between two configurations.
struct DataGridConfig {
    QList<GridColumn> columns;
    int rowCount = 0;
    std::function<QList<GridCell>(int)> cells;
    std::function<bool(int)> selected;
    std::function<void(int)> onTap;
    std::function<void(int)> onDoubleTap;
    // Row and the global position where the secondary button went down (for showAppMenu's window point, map it).
    std::function<void(int, QPoint)> onSecondaryTap;
    std::function<bool(int)> checked;
    std::function<void(int, bool)> onCheck;
    std::function<void(bool)> onCheckAll;
    // The fixed trailing column of 40 px: what it shows for a row (typically the "more_vert" icon) and what a
    // click on it does (row, global position of the click).
    std::function<GridCell(int)> trailing;
    std::function<void(int, QPoint)> onTrailingTap;
    std::optional<int> sortKey;
    bool ascending = true;
    std::function<void(int)> onSort;
    bool loading = false;
    std::optional<QString> error;
    QString emptyText;
    std::function<void()> onClearFilter;
    QString clearFilterLabel = QString::fromUtf16(u"Filtreyi temizle");
    std::optional<QString> loadMoreLabel;
    bool loadingMore = false;
    std::function<void()> onLoadMore;
    QPointer<QWidget> footer;
    qreal rowHeight = 40;
    // Each row as high as its wrapping cells need at the columns' widths, never lower than rowHeight. Opt-in: rows
    // of one height are laid out without asking every row, which a long list needs.
    bool rowsFitText = false;
};

inline constexpr int kGridFixedColumn = 40;
inline constexpr int kGridCellPadding = 8;

// Horizontal place of each part of a row.
struct GridLayout {
    std::optional<std::pair<int, int>> check;    // x, width
    QList<std::pair<int, int>> columns;          // x, width per column (padding not removed)
    std::optional<std::pair<int, int>> trailing; // x, width
};

// Columns share what the fixed check and trailing columns leave, in proportion to their flex (non-positive
// flex takes nothing), a column with a minimum width never below it; widths are whole pixels that add up to the
// share exactly.
GridLayout gridLayout(const QList<GridColumn>& columns, int width, bool hasCheck, bool hasTrailing);
// The configuration's columns, each with a minimum width that holds its whole header label (and a sort arrow), and
// the width those labels take together.
struct LabelledColumns {
    QList<GridColumn> columns;
    int labels = 0;
};
LabelledColumns labelledColumns(const DataGridConfig& config, const QFontMetrics& header);
// The columns with room for their widest text where the row has it: a column whose flex share holds its text
// (`widest`, padding included) keeps just that, and the room the others do not need goes to the columns that
// would be cut, in proportion to their flex. When every text fits, all keep their flex share or more.
QList<GridColumn> contentColumns(const QList<GridColumn>& columns, const QList<int>& widest, int share);
// The rows the grid measures for its columns' widest texts, and the width it counts for a column that wraps its
// text (never settled: it takes the room the others leave).
inline constexpr int kGridMeasuredRows = 200;
inline constexpr int kGridWraps = 1 << 24;

struct HeaderCheckState {
    bool ticked = false;
    bool enabled = false;
};
HeaderCheckState headerCheckState(const DataGridConfig& config);

// The lines a text cell shows in a box this wide: its text wrapped onto at most maxLines lines, the last one cut
// with an ellipsis, the suffix after the last line; whether anything was cut.
// The trailing cell of a row that opens a menu of its actions.
GridCell rowActionsCell(const QColor& iconColor = {});

struct GridCellLines {
    QStringList lines;
    bool cut = false;
};
GridCellLines gridCellLines(const GridCell& cell, const QFont& font, int width);
// The width a column needs to show this cell of `grid` whole on one line: its text (bold or not), its icon, its
// suffix, its badge and the cell's padding.
int gridCellWidth(const QWidget* grid, const GridCell& cell);
// The height a row of `grid` needs to show this cell whole in a column this wide (padding included): its lines, at
// most cell.maxLines of them, and a margin above and below.
int gridCellHeight(const QWidget* grid, const GridCell& cell, int columnWidth);

// What the body shows instead of rows, in this order of priority; Rows when none applies.
enum class GridBodyState { Loading, Error, Empty, Rows };
GridBodyState gridBodyState(const DataGridConfig& config);

// The text of the header label of a column: the label and, for the current sort column of a sorting grid, its
// arrow. Whether the label can be tapped.
bool gridColumnSortable(const DataGridConfig& config, int column);

class DataGrid;

class DataGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit DataGridModel(DataGrid* grid) : QAbstractListModel(nullptr), m_grid(grid) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    DataGrid* m_grid;
};

// Paints one whole row (every column) from the page's cells.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(nullptr), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DataGrid* m_grid;
};

class DataGridHeader;
class DataGridView;

// The table of the list screens: a header, rows of one height built only as they come into view, or a loading,
// error or empty state. The page owns sort, selection, checks and paging and configures the grid anew.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setConfig(DataGridConfig config);
    const DataGridConfig& config() const { return m_config; }

    GridBodyState bodyState() const { return gridBodyState(m_config); }
    GridLayout rowLayout() const;
    // Rows shown as list items: the data rows plus the load-more row.
    int itemCount() const;
    bool hasLoadMoreRow() const;

    DataGridHeader* header() const { return m_header; }
    QListView* view() const;
    QWidget* stateView() const;
    // The state view's text (error or empty text) and its clear button; the load-more button of the list.
    QLabel* stateLabel() const { return m_stateLabel; }
    QToolButton* clearFilterButton() const { return m_clearButton; }
    QPushButton* loadMoreButton() const { return m_loadMoreButton; }
    QWidget* loadMoreSpinner() const { return m_loadMoreSpinner; }
    // The rectangle of a data row in the view's viewport (for clicks in tests).
    QRect rowRect(int row) const;
    // The height of a data row: the configuration's, or what its wrapping cells need where rows fit their text.
    int rowHeight(int row) const;

    // Lines the header, rows and load-more row up with a new width.
    void relayout();

    // `trailingHovered`: the pointer is on the row's trailing button, which takes the icon buttons' tint.
    void paintRow(QPainter& painter, const QRect& rect, int row, bool hovered, bool pressed, bool current,
                  bool trailingHovered = false) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void placeLoadMore();

    DataGridConfig m_config;
    // Measured when the configuration or the font changes, not for each row painted.
    LabelledColumns m_labelled;
    QList<int> m_widest; // per column, the widest text of the measured rows (padding included)
    QVBoxLayout* m_layout = nullptr;
    DataGridHeader* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    DataGridView* m_view = nullptr;
    DataGridModel* m_model = nullptr;
    DataGridDelegate* m_delegate = nullptr;
    QWidget* m_state = nullptr;
    QWidget* m_stateSpinner = nullptr;
    QLabel* m_stateLabel = nullptr;
    QToolButton* m_clearButton = nullptr;
    QWidget* m_loadMoreHolder = nullptr;
    QPushButton* m_loadMoreButton = nullptr;
    QWidget* m_loadMoreSpinner = nullptr;
    QWidget* m_footerHolder = nullptr;
    QPointer<QWidget> m_footer;
};

// The header row: labels with sort arrows, the check box of all rows, the empty trailing place.
class DataGridHeader : public QWidget {
    Q_OBJECT
public:
    explicit DataGridHeader(DataGrid* grid);
    QSize sizeHint() const override;
    // The clickable box of a column's label (empty when it is not sortable) and of the check box.
    QRect labelRect(int column) const;
    QRect checkRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int columnAt(QPoint pos) const;
    // The whole label of the column at pos when the header cuts it, else empty.
    QString cutLabelAt(QPoint pos) const;
    DataGrid* m_grid;
    int m_hover = -1;
};

// The list of rows: clicks, double clicks and the secondary button go to the page's callbacks. From the keyboard
// (a grid whose rows can be tapped takes the focus): the arrows, Page Up/Down, Home and End move a row of the
// keyboard's own, marked while the list has the focus; Enter is the double tap (the tap without one), Space the tap.
class DataGridView : public QListView {
    Q_OBJECT
public:
    explicit DataGridView(DataGrid* grid);
    int hoveredRow() const { return m_hover; }
    // Whether the pointer is on the trailing button of the hovered row.
    bool trailingHovered() const { return m_hoverTrailing; }
    int pressedRow() const { return m_pressed; }
    // The keyboard's row, within the rows the grid has now (-1: none).
    int currentRow() const;
    // Whether that row is marked: the list has the focus and the keyboard was used on it since the last click.
    bool showsCurrentRow() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    int dataRowAt(QPoint pos) const;
    DataGrid* m_grid;
    int m_hover = -1;
    bool m_hoverTrailing = false;
    int m_pressed = -1;
    int m_current = -1;
    bool m_keyboard = false;
    // The release that ends a double tap is no tap of its own.
    bool m_doubleTapped = false;
};

// The house check box (paintCheckBox) with the fill and outline given: the key colour and the muted text colour of
// the set for a box that reads on the set's grounds.
void paintGridCheckBox(QPainter& painter, const QRectF& box, bool ticked, bool enabled, const QColor& primary,
                       const QColor& border);

} // namespace talvoro
