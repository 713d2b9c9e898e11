/*
 * Tests the data grid at two levels: the functions that compute column widths and the header's
 * check state are run over tables of plain values, and the widget itself is shown in a window and
 * driven with mouse, keyboard, hover and tooltip events. Most widget tests start from one small
 * configuration, change the fields they are about and hand it over with setConfig. They wait for
 * the window before they read visibility, focus or geometry, since those mean little earlier.
 * Callbacks count or record what reached them, and positions for clicks are taken from the grid's
 * own row and column rectangles.
 */
#include "ui/widgets/data_grid.h"

#include "print_qt.h"
#include "spin_until.h"
#include "ui/theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace talvoro;

namespace {

// Builds columns labelled C0, C1 and so on from their flex values alone, with no sort key, so a
// layout case can be written as a short list of numbers.
QList<GridColumn> columns(std::initializer_list<int> flexes)
{
    QList<GridColumn> list;
    int i = 0;
    for (int f : flexes)
        list.append(GridColumn{u"C%1"_s.arg(i++), f, false, std::nullopt});
    return list;
}

QList<std::pair<int, int>> pairs(std::initializer_list<std::pair<int, int>> l)
{
    return QList<std::pair<int, int>>(l);
}

// The common starting point: two columns of equal flex, rows 40 pixels high and none of the
// optional callbacks set. Tests that compute with a row height of 40 depend on the value given
// here.
DataGridConfig rows(int count)
{
    DataGridConfig c;
    c.columns = columns({1, 1});
    c.rowCount = count;
    c.cells = [](int r) {
        return QList<GridCell>{QString::number(r), u"x"_s};
    };
    c.emptyText = u"Kayıt yok"_s;
    c.rowHeight = 40;
    return c;
}

} // namespace

// Each expected pair is a column's left edge and its width; the check and trailing columns, where
// present, are expected in the same form.
TEST(DataGridLayout, ColumnsShareWhatTheFixedColumnsLeave)
{
    struct Case {
        const char* name;
        QList<GridColumn> cols;
        int width;
        bool check;
        bool trailing;
        QList<std::pair<int, int>> expected;
        std::optional<std::pair<int, int>> check_;
        std::optional<std::pair<int, int>> trailing_;
    };
    // In the rounding case the edges of three equal columns in 100 pixels fall at 33.3 and 66.7,
    // which round to 33 and 67 and give widths 33, 34, 33. With both fixed columns, 480 - 80
    // leaves 400 for four flex units, so 200, 100, 100. At a width of 50 the check column takes
    // its 40, the trailing one gets the last 10 and the others nothing. The history grid has 103
    // flex units in 1070 - 40 = 1030 pixels, ten pixels a unit.
    const Case cases[] = {
        {"flex in proportion", columns({1, 3}), 400, false, false, pairs({{0, 100}, {100, 300}}), {}, {}},
        {"rounding adds up to the width",
         columns({1, 1, 1}),
         100,
         false,
         false,
         pairs({{0, 33}, {33, 34}, {67, 33}}),
         {},
         {}},
        {"check column first", columns({1, 1}), 240, true, false, pairs({{40, 100}, {140, 100}}), std::pair{0, 40}, {}},
        {"trailing column last",
         columns({1, 1}),
         240,
         false,
         true,
         pairs({{0, 100}, {100, 100}}),
         {},
         std::pair{200, 40}},
        {"both fixed columns", columns({2, 1, 1}), 480, true, true, pairs({{40, 200}, {240, 100}, {340, 100}}),
         std::pair{0, 40}, std::pair{440, 40}},
        {"narrower than the fixed columns", columns({1, 1}), 50, true, true, pairs({{40, 0}, {40, 0}}),
         std::pair{0, 40}, std::pair{40, 10}},
        {"zero width", columns({1}), 0, true, false, pairs({{0, 0}}), std::pair{0, 0}, {}},
        {"zero and negative flex take nothing",
         columns({0, 2, -1}),
         100,
         false,
         false,
         pairs({{0, 0}, {0, 100}, {100, 0}}),
         {},
         {}},
        {"all flex zero", columns({0, 0}), 100, false, false, pairs({{0, 0}, {0, 0}}), {}, {}},
        {"example history grid",
         columns({12, 22, 12, 9, 12, 8, 10, 11, 7}),
         1070,
         false,
         true,
         pairs({{0, 120}, {120, 220}, {340, 120}, {460, 90}, {550, 120}, {670, 80}, {750, 100}, {850, 110}, {960, 70}}),
         {},
         std::pair{1030, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = c.width;
        const GridLayout l = gridLayout(c.cols, width, c.check, c.trailing);
        EXPECT_EQ(l.columns, c.expected);
        EXPECT_EQ(l.check, c.check_);
        EXPECT_EQ(l.trailing, c.trailing_);
        // Whatever the fixed columns leave is shared out exactly, when any column has a share.
        int sum = 0, flex = 0;
        for (const auto& [x, w] : l.columns)
            sum += w;
        // A negative flex counts as zero here, in line with the case that gives such a column no
        // width.
        for (const GridColumn& col : c.cols)
            flex += std::max(0, col.flex);
        // With every flex at zero nobody takes the remaining width: the columns add up to 0
        // although 100 pixels are free, so the sum is checked only when there is a share.
        if (flex > 0) {
            // The clamp covers a grid narrower than its fixed columns: 50 - 40 - 40 is -30, while
            // the columns add up to 0.
            EXPECT_EQ(sum, std::max(0, width - (c.check ? 40 : 0) - (c.trailing ? 40 : 0)));
        }
    }
}

// A column whose flex share is narrower than its widest text takes the room the other columns do not need; while
// every text fits, no column is left narrower than its text, and while they do not, none keeps more than it needs.
TEST(DataGridLayout, ACutColumnTakesTheRoomTheOthersLeave)
{
    // The widest list holds one measured text width per column, and share is the width the columns
    // have to divide among them.
    struct Case {
        const char* name;
        QList<GridColumn> cols;
        QList<int> widest;
        int share;
        QList<int> expected; // widths; empty: each at least its text, the share filled
    };
    // The second column's least width of 80 is to win over its widest text of 20.
    QList<GridColumn> labelled = columns({1, 1, 1});
    labelled[1].minWidth = 80;
    // The third column is used with kGridWraps in place of a measured width, so its least width of
    // 150 is what it claims when the others ask for room.
    QList<GridColumn> reason = columns({1, 1, 3});
    reason[2].minWidth = 150;
    // Where the texts do not fit, 500, 50 and 60 in 400 pixels leave 400 - 110 = 290 for the wide
    // one. Two cut columns beside one of 40 share 360 by flex 1 to 2, so 120 and 240. For the
    // wrapping column, 200 + 40 + 150 fits into 500, so the others are served whole and it gets
    // the remaining 260. In 450 pixels 300 + 40 + 150 does not fit: 410 is shared 1 to 3, which is
    // 102.5 and 307.5, rounded to 103 and 307.
    const Case cases[] = {
        {"every text fits its share", columns({12, 22, 12, 9}), {80, 150, 100, 60}, 800, {}},
        {"one text wider than its share, all fit together", columns({1, 1, 1}), {300, 50, 50}, 450, {}},
        {"not all fit: the others keep their texts, the wide one the rest", columns({1, 1, 1}), {500, 50, 60}, 400,
         {290, 50, 60}},
        {"a label wider than its column's texts keeps its room", labelled, {500, 20, 60}, 400, {260, 80, 60}},
        {"two cut columns share the rest by flex", columns({1, 1, 2}), {400, 40, 400}, 400, {120, 40, 240}},
        {"no texts measured: the flex shares", columns({1, 3}), {0, 0}, 400, {100, 300}},
        {"a wrapping column gives way to a cut one", reason, {200, 40, kGridWraps}, 500, {200, 40, 260}},
        {"a wrapping column keeps its least width", reason, {300, 40, kGridWraps}, 450, {103, 40, 307}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The adjusted columns go through gridLayout without fixed columns, so the widths compared
        // are those a row would really get, rounding included.
        const GridLayout l = gridLayout(contentColumns(c.cols, c.widest, c.share), c.share, false, false);
        ASSERT_EQ(l.columns.size(), c.cols.size());
        int sum = 0;
        for (qsizetype i = 0; i < l.columns.size(); ++i) {
            sum += l.columns[i].second;
            // Without exact numbers the case asks only that no column is narrower than its text;
            // the sum after the loop still requires the share to be filled.
            if (c.expected.isEmpty())
                EXPECT_GE(l.columns[i].second, c.widest[i]) << i;
            else
                EXPECT_EQ(l.columns[i].second, c.expected[i]) << i;
        }
        EXPECT_EQ(sum, c.share);
    }
}

// Ticked and enabled are judged apart: the tick follows the rows, while enabling needs both rows
// and a check-all callback.
TEST(DataGridHeader, CheckBoxTickedOnlyWhenEveryRowIsChecked)
{
    struct Case {
        const char* name;
        int rowCount;
        std::function<bool(int)> checked;
        bool withCheckAll;
        bool ticked;
        bool enabled;
    };
    // With no rows, "every row is checked" would hold trivially, yet the box is expected unticked
    // and disabled. Without a check-all callback the box still shows the tick but cannot be
    // pressed. Without a checked callback it counts as unticked, and the empty function must not
    // be called.
    const Case cases[] = {
        {"no rows", 0, [](int) { return true; }, true, false, false},
        {"some rows checked", 3, [](int r) { return r != 1; }, true, false, true},
        {"all rows checked", 3, [](int) { return true; }, true, true, true},
        {"all checked but no check-all callback", 3, [](int) { return true; }, false, true, false},
        {"no checked callback", 3, nullptr, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataGridConfig cfg = rows(c.rowCount);
        cfg.onCheck = [](int, bool) {
        };
        cfg.checked = c.checked;
        // A callback left unset is how a configuration says that the grid offers no check-all.
        if (c.withCheckAll)
            cfg.onCheckAll = [](bool) {
            };
        const HeaderCheckState s = headerCheckState(cfg);
        EXPECT_EQ(s.ticked, c.ticked);
        EXPECT_EQ(s.enabled, c.enabled);
    }
}

// The states rank loading, error, empty, rows. The cases set several conditions at once, so that a
// change in the ranking shows up as the wrong view, label or button.
TEST(DataGridStates, BodyShowsTheStateByPriority)
{
    struct Case {
        const char* name;
        int rowCount;
        bool loading;
        std::optional<QString> error;
        bool clear;
        bool loadMore;
        bool loadingMore;
        GridBodyState state;
        QString label; // state text shown
        bool clearButton;
        bool loadMoreButton;
        bool loadMoreSpinner;
    };
    const QString err = u"Liste yüklenemedi: bağlantı yok"_s;
    // The first case has rows, an error, a clear callback and a load-more callback all present,
    // and loading alone decides. The second drops loading, and the error wins over the five rows.
    // Load more is expected only below rows: the first empty case sets its callback and still
    // expects no button. While more rows are loading, the spinner takes the button's place.
    const Case cases[] = {
        {"loading hides rows", 5, true, err, true, true, false, GridBodyState::Loading, QString(), false, false, false},
        {"error with rows present", 5, false, err, true, true, false, GridBodyState::Error, err, false, false, false},
        {"empty without clear", 0, false, std::nullopt, false, true, false, GridBodyState::Empty, u"Kayıt yok"_s, false,
         false, false},
        {"empty with clear", 0, false, std::nullopt, true, false, false, GridBodyState::Empty, u"Kayıt yok"_s, true,
         false, false},
        {"rows with load more", 5, false, std::nullopt, false, true, false, GridBodyState::Rows, QString(), false, true,
         false},
        {"rows loading more", 5, false, std::nullopt, false, true, true, GridBodyState::Rows, QString(), false, false,
         true},
        {"rows without load more", 5, false, std::nullopt, false, false, false, GridBodyState::Rows, QString(), false,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataGrid grid;
        grid.resize(600, 400);
        DataGridConfig cfg = rows(c.rowCount);
        cfg.loading = c.loading;
        cfg.error = c.error;
        if (c.clear)
            cfg.onClearFilter = [] {
            };
        if (c.loadMore)
            cfg.onLoadMore = [] {
            };
        cfg.loadingMore = c.loadingMore;
        grid.setConfig(cfg);
        grid.show();
        // A widget's isVisible is true only once its ancestors are shown too, so the visibility
        // checks need the window on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        EXPECT_EQ(grid.bodyState(), c.state);
        EXPECT_TRUE(grid.header()->isVisible()); // the header stands above the state view too
        EXPECT_EQ(grid.view()->isVisible(), c.state == GridBodyState::Rows);
        EXPECT_EQ(grid.stateView()->isVisible(), c.state != GridBodyState::Rows);
        if (!c.label.isEmpty()) {
            EXPECT_TRUE(grid.stateLabel()->isVisible());
            EXPECT_EQ(grid.stateLabel()->text(), c.label);
        } else {
            EXPECT_FALSE(grid.stateLabel()->isVisible());
        }
        EXPECT_EQ(grid.clearFilterButton()->isVisible(), c.clearButton);
        if (c.clearButton) {
            EXPECT_EQ(grid.clearFilterButton()->text(), u"Filtreyi temizle"_s);
        }
        // The button may be missing altogether or exist and be hidden; both count as not shown,
        // and the null test has to come first.
        EXPECT_EQ(grid.loadMoreButton() != nullptr && grid.loadMoreButton()->isVisible(), c.loadMoreButton);
        EXPECT_EQ(grid.loadMoreSpinner() != nullptr && grid.loadMoreSpinner()->isVisible(), c.loadMoreSpinner);
    }
}

// A press is answered once until the grid is configured again, which keeps an impatient second
// click from asking for the same page of rows twice.
TEST(DataGridStates, LoadMoreLabelsAndOnePressPerConfiguration)
{
    DataGrid grid;
    grid.resize(500, 400);
    int pressed = 0;
    DataGridConfig cfg = rows(3);
    cfg.onLoadMore = [&] {
        ++pressed;
    };
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    ASSERT_TRUE(grid.loadMoreButton());
    EXPECT_EQ(grid.loadMoreButton()->text(), u"Daha fazla yükle"_s);
    QTest::mouseClick(grid.loadMoreButton(), Qt::LeftButton);
    // No setConfig comes between the two clicks, so this one must leave the count at 1.
    QTest::mouseClick(grid.loadMoreButton(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    cfg.loadMoreLabel = u"Sonraki 500 kayıt"_s;
    grid.setConfig(cfg);
    // The button is asked for again after setConfig instead of keeping the earlier pointer, so the
    // test does not depend on whether the grid reuses the widget.
    ASSERT_TRUE(grid.loadMoreButton());
    EXPECT_EQ(grid.loadMoreButton()->text(), u"Sonraki 500 kayıt"_s);
    // The load-more row follows the last data row.
    EXPECT_EQ(grid.loadMoreButton()->parentWidget()->geometry().top(), grid.rowRect(2).bottom() + 1);
}

TEST(DataGridStates, ClearFilterButtonCallsThePage)
{
    DataGrid grid;
    grid.resize(500, 300);
    int cleared = 0;
    // Zero rows without loading or error put the grid in its empty state, the one in which the
    // clear button is expected.
    DataGridConfig cfg = rows(0);
    cfg.onClearFilter = [&] {
        ++cleared;
    };
    cfg.clearFilterLabel = u"Filtreleri kaldır"_s;
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.clearFilterButton()->text(), u"Filtreleri kaldır"_s);
    QTest::mouseClick(grid.clearFilterButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
}

// The page owns sort and selection: a header click and a row click reach it, and it configures the grid anew.
TEST(DataGridWidget, HeaderAndRowClicksReachThePageThroughTheRealWidget)
{
    enum Key { Name = 1, Count = 2 };
    // Stands in for a page: it keeps the state, and its callbacks change that state and configure
    // the grid again. The callbacks hold this, so the object has to stay where it is while the
    // grid can call them; here it is one local that is neither copied nor moved.
    struct Page {
        DataGrid grid;
        std::optional<int> sortKey = Name;
        bool ascending = true;
        int selected = -1;
        QList<int> taps, doubleTaps, sorts, secondary;
        QList<std::pair<int, bool>> checks;
        QSet<int> checkedRows;
        // The sort key and direction are copied into the configuration, so a change to them
        // reaches the grid only through another build. Selection and checks are read through this
        // whenever the grid asks.
        void build()
        {
            DataGridConfig c;
            c.columns = {GridColumn{u"Ad"_s, 2, false, Name}, GridColumn{u"Adet"_s, 1, true, Count},
                         GridColumn{u"Not"_s, 1, false, std::nullopt}};
            c.rowCount = 10000;
            c.cells = [](int r) {
                return QList<GridCell>{u"Satır %1"_s.arg(r), QString::number(r * 3), QString()};
            };
            c.selected = [this](int r) {
                return r == selected;
            };
            c.onTap = [this](int r) {
                taps << r;
                // Set before the rebuild, so that the grid is configured with the new selection
                // already in place.
                selected = r;
                build(); // rebuilding inside the callback is how pages answer
            };
            c.onDoubleTap = [this](int r) {
                doubleTaps << r;
            };
            c.onSecondaryTap = [this](int r, QPoint) {
                secondary << r;
            };
            c.checked = [this](int r) {
                return checkedRows.contains(r);
            };
            c.onCheck = [this](int r, bool v) {
                checks << std::pair{r, v};
                if (v)
                    checkedRows.insert(r);
                else
                    checkedRows.remove(r);
                build();
            };
            c.sortKey = sortKey;
            c.ascending = ascending;
            c.onSort = [this](int key) {
                sorts << key;
                // Compares with the old key, so it must run before the key is replaced. From Name,
                // a first click on Count gives ascending; a second click finds the same key and
                // flips to descending. With the two lines swapped, each click would flip the
                // direction.
                ascending = sortKey == key ? !ascending : true;
                sortKey = key;
                build();
            };
            c.emptyText = u"Kayıt yok"_s;
            c.rowHeight = 40;
            grid.setConfig(c);
        }
    } page;
    page.grid.resize(800, 500);
    page.build();
    page.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page.grid));

    // Header: "Adet" is sortable, "Not" is not.
    DataGridHeader* header = page.grid.header();
    const QRect adet = header->labelRect(1);
    ASSERT_TRUE(adet.isValid());
    EXPECT_FALSE(header->labelRect(2).isValid());
    EXPECT_GT(adet.left(), header->width() / 2); // numeric: right-aligned
    QTest::mouseClick(header, Qt::LeftButton, {}, adet.center());
    EXPECT_EQ(page.sorts, QList<int>{Count});
    EXPECT_EQ(page.grid.config().sortKey, std::optional<int>(Count));
    // The first click moved the sort to this column and rebuilt the grid, so the label's rectangle
    // is taken afresh instead of reusing the old one.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->labelRect(1).center());
    EXPECT_EQ(page.sorts, (QList<int>{Count, Count}));
    EXPECT_FALSE(page.grid.config().ascending);

    // Rows: a click selects through the page; the check column toggles; a double click and a right press.
    QWidget* viewport = page.grid.view()->viewport();
    const QRect row2 = page.grid.rowRect(2);
    // The check column is 40 pixels wide at the left, so x = 300 falls on the row's cells and x =
    // 20, used below, on the middle of the check column.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(300, row2.center().y()));
    EXPECT_EQ(page.taps, QList<int>{2});
    // Asks the grid's present configuration, which shows that the tap went to the page and that
    // the page's answer is in force.
    EXPECT_TRUE(page.grid.config().selected(2));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, page.grid.rowRect(4).center().y()));
    EXPECT_EQ(page.checks, (QList<std::pair<int, bool>>{{4, true}}));
    EXPECT_EQ(page.taps, QList<int>{2}); // the check box is not a row tap
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(300, page.grid.rowRect(1).center().y()));
    EXPECT_EQ(page.doubleTaps, QList<int>{1});
    QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(300, page.grid.rowRect(3).center().y()));
    QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(300, page.grid.rowRect(3).center().y()));
    EXPECT_EQ(page.secondary, QList<int>{3});

    // The header's check box: not all checked → a click asks to check all.
    bool all = false;
    int allCalls = 0;
    // Starts from a copy of the page's configuration, so the page's own callbacks stay connected
    // and just the check-all is added. The page's build does not set that callback, so the next
    // tap that rebuilds drops it again.
    DataGridConfig c = page.grid.config();
    c.onCheckAll = [&](bool v) {
        all = v;
        ++allCalls;
    };
    page.grid.setConfig(c);
    // Row 4 is the one checked row among 10000, so the box is unticked and a click has to ask for
    // true. The flag starts as false, so a call with the wrong value would show.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->checkRect().center());
    EXPECT_EQ(allCalls, 1);
    EXPECT_TRUE(all);

    // Scrolling far down keeps clicks on the right row, and a rebuild keeps the scroll position.
    page.grid.view()->verticalScrollBar()->setValue(40 * 9000);
    // The value is read back because a scroll bar clamps what it is given to its range; the later
    // comparison uses where the view really stands.
    const int scrolled = page.grid.view()->verticalScrollBar()->value();
    const QModelIndex top = page.grid.view()->indexAt(QPoint(10, 5));
    ASSERT_TRUE(top.isValid());
    // The row found at the top may be partly scrolled out, so the click goes to the one below it.
    // Its rectangle is in the viewport's coordinates and already takes the scrolling into account.
    // The tap rebuilds the grid, which makes the next check one of keeping the position across
    // setConfig.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(300, page.grid.rowRect(top.row() + 1).center().y()));
    EXPECT_EQ(page.taps.last(), top.row() + 1);
    EXPECT_EQ(page.grid.view()->verticalScrollBar()->value(), scrolled);
}

// A double click arrives as press, release, double click, release. A row with a double tap gets one tap and
// one double tap (a page that toggles a pick on a tap keeps it toggled once); without a double tap, and on the
// check box, the second click counts again.
TEST(DataGridWidget, ADoubleClickAsTheSystemSendsIt)
{
    // x chooses the target: 20 is inside the check column, 300 among the cells. The three counts
    // are those expected after the whole double click.
    struct Case {
        const char* name;
        bool doubleTap;
        int x;
        int taps, doubleTaps, checks;
    };
    // With a double tap, the first press and release make the one tap, the double click event
    // makes the one double tap, and the release after it adds nothing. Without one, the double
    // click stands for a second tap, so 2. On the check box both clicks toggle, so 2 checks and no
    // taps, even though a double tap is set.
    const Case cases[] = {
        {"row with a double tap", true, 300, 1, 1, 0},
        {"row without a double tap", false, 300, 2, 0, 0},
        {"check box", true, 20, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataGrid grid;
        grid.resize(600, 300);
        int taps = 0, doubleTaps = 0, checks = 0;
        DataGridConfig cfg = rows(3);
        cfg.onTap = [&](int) {
            ++taps;
        };
        if (c.doubleTap)
            cfg.onDoubleTap = [&](int) {
                ++doubleTaps;
            };
        cfg.onCheck = [&](int, bool) {
            ++checks;
        };
        grid.setConfig(cfg);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QWidget* viewport = grid.view()->viewport();
        const QPoint at(c.x, grid.rowRect(1).center().y());
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // The event is built by hand so that it takes the place of the second press, with nothing
        // sent besides it.
        QMouseEvent second(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
        QApplication::sendEvent(viewport, &second);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(doubleTaps, c.doubleTaps);
        EXPECT_EQ(checks, c.checks);

        // The next single click is a tap again.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        // Adding taps and checks lets one line serve both targets: the row with a double tap goes
        // from 1 to 2, the check box from 2 to 3. It fails if the grid still holds back a click
        // because of the double click before.
        EXPECT_EQ(taps + checks, c.taps + c.checks + 1);
    }
}

// From the keyboard: Tab reaches a grid whose rows can be tapped (and passes one whose rows do nothing), the
// arrows, Page and Home/End keys move its row within the rows, Enter opens that row (its double tap, or its tap
// without one) and Space taps it.
TEST(DataGridWidget, RowsAreMovedThroughAndOpenedFromTheKeyboard)
{
    struct Case {
        const char* name;
        bool tap, doubleTap;
        QList<int> taps, doubleTaps;
    };
    // The keys are the same for each grid with a tap. Up stays on row 0, two Downs reach row 2 and
    // Return opens it. End goes to row 39, Down stays there and Enter opens it. Home, Page Down
    // and Page Up come back to row 0, three Downs reach row 3 and Space taps it. With a double tap
    // the openings 2 and 39 land there and only 3 is a tap; without one all three are taps, in
    // that order.
    const Case cases[] = {
        {"tap and double tap", true, true, {3}, {2, 39}},
        {"tap only", true, false, {2, 39, 3}, {}},
        {"nothing to open", false, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        // A field before and one after the grid make it visible where Tab goes: into the rows, or
        // past them.
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        auto* grid = new DataGrid(&window);
        auto* after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(grid, 1);
        layout->addWidget(after);
        window.resize(600, 300);
        QList<int> taps, doubleTaps;
        DataGridConfig cfg = rows(40);
        if (c.tap)
            cfg.onTap = [&](int r) {
                taps << r;
            };
        if (c.doubleTap)
            cfg.onDoubleTap = [&](int r) {
                doubleTaps << r;
            };
        grid->setConfig(cfg);
        window.show();
        // Keyboard focus needs an active window, so being exposed is not enough here.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // With nothing to open, focus has already gone on to the field after the grid, and there
        // is no list to send further keys to.
        if (!c.tap) {
            EXPECT_TRUE(after->hasFocus()) << "passed by";
            continue;
        }
        auto* list = qobject_cast<DataGridView*>(grid->view());
        // The test for null comes first, so a view of another type ends the test here instead of
        // being used below.
        ASSERT_TRUE(list && list->hasFocus());
        EXPECT_TRUE(list->showsCurrentRow());
        for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
            QTest::keyClick(list, key); // from the first row; Up stays on it
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Down, Qt::Key_Enter})
            QTest::keyClick(list, key);
        EXPECT_GT(grid->view()->verticalScrollBar()->value(), 0) << "the row is scrolled into view";
        // The number of whole rows of 40 pixels in view. It has to be more than one, or the page
        // keys would move no further than an arrow and the steps below would show little.
        const int page = grid->view()->viewport()->height() / 40;
        ASSERT_GT(page, 1);
        for (const Qt::Key key :
             {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Space})
            QTest::keyClick(list, key);
        EXPECT_EQ(taps, c.taps);
        EXPECT_EQ(doubleTaps, c.doubleTaps);
        // Tab has to leave the list, not step to the next row, or the keyboard could not get past
        // the grid.
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_TRUE(after->hasFocus());
    }
}

TEST(DataGridWidget, SortableColumnWithoutOnSortIsAPlainLabel)
{
    DataGrid grid;
    grid.resize(500, 300);
    DataGridConfig cfg = rows(2);
    // Both the column and the configuration name the sort key, so the missing onSort is the one
    // thing that keeps the label from being a sort button.
    cfg.columns[0].sortKey = 1;
    cfg.sortKey = 1;
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_FALSE(gridColumnSortable(grid.config(), 0));
    EXPECT_FALSE(grid.header()->labelRect(0).isValid());
}

TEST(DataGridWidget, SelectedRowTextsInPrimaryOthersInSecondaryText)
{
    DataGrid grid;
    grid.resize(400, 200);
    DataGridConfig cfg = rows(3);
    cfg.columns = columns({1});
    cfg.cells = [](int) {
        // Full blocks fill their area with the text colour, so the picture holds pixels of exactly
        // that colour; thin letters could consist of blended edge pixels alone.
        return QList<GridCell>{u"██████"_s};
    };
    cfg.selected = [](int r) {
        return r == 1;
    };
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const AppColors c = AppColors::of(&grid);
    const QImage img = grid.view()->viewport()->grab().toImage();
    // Looks for one pixel of exactly the given colour within a row. Row rectangles and the picture
    // share the viewport's coordinates, so no offset is needed.
    auto has = [&](int row, const QColor& colour) {
        const QRect r = grid.rowRect(row);
        for (int x = r.left(); x < r.right(); ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                if (img.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(1, c.primary));
    // The absence matters as much as the presence: without it, a grid that drew all its rows in
    // the primary colour would pass the check above.
    EXPECT_FALSE(has(0, c.primary));
    EXPECT_TRUE(has(0, c.secondaryText));
}

// On a small screen a column's flex share can be narrower than its label: while all the labels fit the row
// together, every label keeps the room it needs whole (a sort arrow too); when they cannot, the shares stay as
// given and the cut labels show whole as their tooltips.
TEST(DataGridWidget, HeaderLabelsKeepTheirRoomWhileTheyFitTogether)
{
    // The flex values add up to 59. In a grid of 420 the trailing column leaves 380, so flex 4
    // gives the third column about 26 pixels and flex 3 the fourth about 19, out of which padding
    // and a sort arrow must come too. Their labels can be whole only if the wide second column
    // gives up room.
    const QList<GridColumn> columns = {
        GridColumn{u"İş emri"_s, 12, false, std::nullopt}, GridColumn{u"Müşteri"_s, 40, false, std::nullopt},
        GridColumn{u"Tahmini bitiş"_s, 4, false, 1}, GridColumn{u"Üretilen"_s, 3, true, 2}};
    const struct {
        int width;
        bool whole;
    } cases[] = {{700, true}, {420, true}, {150, false}};
    for (const auto& c : cases) {
        DataGrid grid;
        DataGridConfig cfg = rows(2);
        cfg.columns = columns;
        cfg.cells = [](int) {
            return QList<GridCell>{u"1"_s, u"2"_s, u"3"_s, u"4"_s};
        };
        cfg.trailing = [](int) {
            return GridCell(u"x"_s);
        };
        cfg.onSort = [](int) {
        };
        grid.setConfig(cfg);
        grid.resize(c.width, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        QFont font = grid.font();
        // Labels are measured at bold 12 pixels, so the comparison holds for the header as long as
        // it draws them no wider than that.
        font.setPixelSize(12);
        font.setBold(true);
        const QFontMetrics fm(font);
        const GridLayout layout = grid.rowLayout();
        ASSERT_EQ(layout.columns.size(), columns.size());
        if (!c.whole) {
            // When the labels cannot all fit, the widths must equal the plain flex layout with a
            // trailing column, without a partial adjustment.
            EXPECT_EQ(layout.columns, gridLayout(columns, c.width, false, true).columns) << c.width;
            continue;
        }
        for (int i = 0; i < columns.size(); ++i) {
            // The room for an arrow is asked for on each column with a sort key, although no
            // column is sorted here, so starting to sort does not have to cut a label.
            const int arrow = columns[i].sortKey ? 18 : 0;
            const int room = layout.columns[i].second - 2 * kGridCellPadding - arrow;
            EXPECT_GE(room, fm.horizontalAdvance(columns[i].label)) << c.width << " " << columns[i].label.toStdString();
        }
        EXPECT_EQ(layout.trailing, std::pair(c.width - 40, 40)) << c.width;
    }
}

// A grid as wide as a page at 1600 shows a long machine name and a status badge whole: the columns of short
// texts give up what they do not need.
TEST(DataGridWidget, LongTextsShowWholeWhereTheRowHasRoom)
{
    DataGrid grid;
    DataGridConfig cfg = rows(3);
    // The flex values add up to 92, so at 1000 pixels the machine column's own share is about 109,
    // padding included, for a name of 30 characters.
    cfg.columns = {{u"Durum"_s, 7, false, std::nullopt},     {u"Personel"_s, 20, false, std::nullopt},
                   {u"Makina"_s, 10, false, std::nullopt},    {u"Vardiya"_s, 10, false, std::nullopt},
                   {u"H.sonu"_s, 7, false, std::nullopt},     {u"Başlangıç"_s, 14, false, std::nullopt},
                   {u"Bitiş"_s, 14, false, std::nullopt},     {u"Giren"_s, 10, false, std::nullopt}};
    cfg.cells = [](int) {
        GridCell status(u"Planlandı"_s);
        // A valid pill colour is what marks this cell as a badge; the width check below adds 16
        // pixels for it.
        status.pill = QColor(u"#1E88E5"_s);
        return QList<GridCell>{status,
                               u"Ali Yılmaz"_s,
                               u"PRES-01 Eksantrik Pres 250 ton"_s,
                               u"Gündüz"_s,
                               u"Hayır"_s,
                               u"18.12.2026 08:00:00"_s,
                               u"18.12.2026 16:00:00"_s,
                               u"SERVIS"_s};
    };
    grid.setConfig(cfg);
    grid.resize(1000, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const GridLayout layout = grid.rowLayout();
    const QList<GridCell> cells = cfg.cells(0);
    ASSERT_EQ(layout.columns.size(), cells.size());
    QFont font = grid.font();
    font.setPixelSize(13);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int badge = cells[i].pill.isValid() ? 16 : 0;
        const int text = QFontMetrics(font).horizontalAdvance(cells[i].text) + badge + 2 * kGridCellPadding;
        EXPECT_GE(layout.columns[i].second, text) << cells[i].text.toStdString();
    }
}

// Rows that fit their text: the one with a long wrapping reason is as high as its lines need at the column's width
// (higher again when the grid narrows), the others keep the grid's height; a grid that does not ask keeps one height
// for all.
TEST(DataGridWidget, RowsThatFitTheirTextTakeEachTheirOwnHeight)
{
    // Long enough to need more than one line at both widths tried below, which the test asserts
    // before it judges any height.
    const QString reason = u"İş emri no dosyada tekrar ediyor. Bilinmeyen iş kodu: PX-4411-A. Hedef adet sıfırdan "
                           u"büyük bir sayı olmalı. Bilinmeyen makina: CNC-03 Dik İşlem Merkezi."_s;
    const struct {
        bool fit;
        QList<int> widths; // one grid, narrowed step by step
    } cases[] = {{true, {900, 450}}, {false, {450}}};
    for (const auto& c : cases) {
        DataGrid grid;
        DataGridConfig cfg = rows(3);
        cfg.columns = columns({1, 3});
        cfg.cells = [reason](int r) {
            GridCell text(r == 1 ? reason : u"Bütün makinalar"_s);
            // An upper bound on the lines, not a fixed number; the check on cut further down makes
            // sure that the whole text fits within the six.
            text.maxLines = 6;
            return QList<GridCell>{QString::number(r), text};
        };
        cfg.rowsFitText = c.fit;
        grid.setConfig(cfg);
        grid.show();
        int before = 0;
        // The same grid is resized at each step, so its row heights have to be worked out again
        // and cannot stay as they were at the first width.
        for (const int width : c.widths) {
            grid.resize(width, 600);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
            // Read after the resize, because the number of lines depends on the column's width at
            // this step.
            const int column = grid.rowLayout().columns[1].second;
            QFont font = grid.font();
            font.setPixelSize(13);
            const GridCellLines lines = gridCellLines(cfg.cells(1)[1], font, column - 2 * kGridCellPadding);
            ASSERT_GT(lines.lines.size(), 1) << width;
            const int need = int(lines.lines.size()) * QFontMetrics(font).lineSpacing();
            // At the first width before is 0, so the text's own need decides. At the narrower one
            // the row must also have grown by at least a pixel: if it was 48 high, 49 is the least
            // accepted. Without fitting, the configured 40 is expected.
            const int expected = c.fit ? std::max(need, before + 1) : 40;
            // Polls with the event loop running, so the heights may also follow the resize a
            // little later. A fitted row may be higher than its lines, for padding, while an
            // unfitted one must be exactly 40.
            ASSERT_TRUE(talvoro::test::spinUntil([&] {
                return c.fit ? grid.rowRect(1).height() >= expected : grid.rowRect(1).height() == 40;
            })) << width << " " << grid.rowRect(1).height();
            EXPECT_EQ(grid.rowRect(0).height(), 40) << width;
            EXPECT_EQ(grid.rowRect(2).height(), 40) << width;
            // The row below has to start right under the taller one; a position still computed as
            // 2 * 40 would overlap it.
            EXPECT_EQ(grid.rowRect(2).top(), grid.rowRect(1).bottom() + 1) << width;
            EXPECT_FALSE(lines.cut) << width;
            before = grid.rowRect(1).height();
        }
    }
}

// A narrow grid cuts its header labels with an ellipsis: a cut label shows whole as the tooltip of its place, a label
// that fits has none.
TEST(DataGridWidget, CutHeaderLabelShowsWholeAsItsTooltip)
{
    DataGrid grid;
    grid.resize(320, 200);
    DataGridConfig cfg = rows(2);
    cfg.columns = {GridColumn{u"Gerçekleşen üretim adedi"_s, 1, true, std::nullopt}, GridColumn{u"Ad"_s, 1, false, 1},
                   GridColumn{u"Fire oranı yüzde"_s, 1, true, 2}};
    cfg.sortKey = 2;
    // An empty handler is enough to make the two columns with sort keys sortable, so a cut label
    // is tried both as a plain label and, with the arrow of the current sort, as a sortable one.
    cfg.onSort = [](int) {
    };
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const GridLayout layout = grid.rowLayout();
    ASSERT_EQ(layout.columns.size(), 3);
    // The order is part of the test: column 0 shows its tip, column 1 must take it away, column 2
    // brings one back, and the return to column 0 has to replace the text of a tip that is still
    // showing.
    const struct {
        int column;
        QString tip;
    } cases[] = {{0, u"Gerçekleşen üretim adedi"_s},
                 {1, QString()},
                 {2, u"Fire oranı yüzde"_s},
                 {0, u"Gerçekleşen üretim adedi"_s}};
    for (const auto& c : cases) {
        const auto [x, w] = layout.columns.at(c.column);
        // The middle of the column's place in the header, so the label's alignment does not
        // matter.
        const QPoint pos(x + w / 2, grid.header()->height() / 2);
        // Sent directly, so the test need not wait for the delay after which Qt asks for a
        // tooltip.
        QHelpEvent help(QEvent::ToolTip, pos, grid.header()->mapToGlobal(pos));
        QApplication::sendEvent(grid.header(), &help);
        if (c.tip.isEmpty()) {
            // Qt takes a tooltip down after a short delay, so its disappearance is waited for,
            // while a shown one can be checked at once.
            EXPECT_TRUE(talvoro::test::spinUntil([] { return !QToolTip::isVisible(); })) << c.column;
        } else {
            EXPECT_TRUE(QToolTip::isVisible()) << c.column;
            EXPECT_EQ(QToolTip::text(), c.tip) << c.column;
        }
    }
}

// A row's "İşlemler" takes the tint of every icon button while the pointer is on it: around the dots, not on the rest
// of the row, and not on another row's dots.
TEST(DataGridWidget, TheRowMenuTakesTheIconButtonsTintUnderThePointer)
{
    DataGrid grid;
    grid.resize(400, 200);
    DataGridConfig cfg = rows(2);
    cfg.trailing = [](int) {
        return rowActionsCell();
    };
    cfg.onTrailingTap = [](int, QPoint) {};
    grid.setConfig(cfg);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QWidget* viewport = grid.view()->viewport();
    const GridLayout layout = grid.rowLayout();
    ASSERT_TRUE(layout.trailing);
    const QRect row0 = grid.rowRect(0);
    // Left of the dots, inside the button's square: the row's own fill (lit while the pointer is on the row) until the
    // pointer is on the button.
    const QPoint beside(layout.trailing->first + 7, row0.center().y());
    // Takes a new picture at each call, so the colour shows the state after the last event sent.
    const auto colourAt = [&](QPoint at) { return viewport->grab().toImage().pixelColor(at); };
    // The same spot one row lower, taken before any pointer event; the last check compares it
    // again to show that this row was left alone.
    const QColor otherRow = colourAt(beside + QPoint(0, row0.height()));

    // A move with no button pressed, sent straight to the viewport, puts the pointer on the row's
    // text without needing the real cursor.
    QMouseEvent onRowText(QEvent::MouseMove, QPointF(20, row0.center().y()), viewport->mapToGlobal(QPointF(20, 0)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &onRowText);
    // Taken with the pointer on the row, since the tint is laid over the hovered fill; the colour
    // of the resting row would give a wrong base for the blend.
    const QColor rowHovered = colourAt(beside);

    const QPoint onDots(layout.trailing->first + layout.trailing->second / 2, row0.center().y());
    QMouseEvent onButton(QEvent::MouseMove, QPointF(onDots), viewport->mapToGlobal(QPointF(onDots)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &onButton);
    const QColor primary = AppColors::of(&grid).primary;
    const QColor tinted = colourAt(beside);
    // The tint is 12 percent of the primary colour over 88 percent of the row's fill. A channel of
    // 250 under a primary of 30 becomes 220 + 3.6, about 224.
    const QColor expected = QColor::fromRgbF(rowHovered.redF() * 0.88f + primary.redF() * 0.12f,
                                             rowHovered.greenF() * 0.88f + primary.greenF() * 0.12f,
                                             rowHovered.blueF() * 0.88f + primary.blueF() * 0.12f);
    // Needed beside the tolerance below: where the primary lies close to the row's fill, an
    // untinted pixel could still be within it.
    EXPECT_NE(tinted, rowHovered);
    // The differences of the three channels are added up, so 6 allows about two steps in each for
    // rounding in the drawing.
    EXPECT_LE(std::abs(tinted.red() - expected.red()) + std::abs(tinted.green() - expected.green())
                  + std::abs(tinted.blue() - expected.blue()),
              6)
        << tinted.name().toStdString() << " for " << expected.name().toStdString();
    EXPECT_EQ(colourAt(beside + QPoint(0, row0.height())), otherRow);
}
