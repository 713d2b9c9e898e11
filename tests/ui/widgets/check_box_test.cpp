#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/data_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QListView>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// What a drawn check box shows in a picture: how far its outline stands out from the ground around it, and for a
// ticked one how its fill stands out from the ground and its tick from the fill.
struct BoxLook {
    double outline = 0; // the most any pixel of the box differs from the ground
    double fill = 0;    // the fill at the top of the box against the ground
    double mark = 0;    // the most any pixel of the box differs from that fill
    QImage picture;
};

BoxLook lookOf(const QImage& image, const QRect& box, const QColor& ground)
{
    BoxLook look;
    look.picture = image.copy(box);
    const QColor fill = image.pixelColor(box.center().x(), box.top() + 4);
    look.fill = contrastRatio(fill, ground);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            look.outline = std::max(look.outline, contrastRatio(c, ground));
            look.mark = std::max(look.mark, contrastRatio(c, fill));
        }
    return look;
}

// The share of pixels in which two pictures of the same size differ.
double differing(const QImage& a, const QImage& b)
{
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += contrastRatio(a.pixelColor(x, y), b.pixelColor(x, y)) > 1.5 ? 1 : 0;
    return double(differ) / std::max(1, a.width() * a.height());
}

void expectReads(const BoxLook& unticked, const BoxLook& ticked)
{
    EXPECT_GE(unticked.outline, 3.0) << "an unticked box stands out from its ground";
    EXPECT_GE(ticked.fill, 3.0) << "a ticked box stands out from its ground";
    EXPECT_GE(ticked.mark, 3.0) << "its tick reads on its fill";
    EXPECT_GT(differing(unticked.picture, ticked.picture), 0.3) << "ticked and unticked look apart";
}

// Stock check boxes of the dialogs on a dialog's grounds, and the rows of a data grid with a check column, each
// drawn by the real widget in every set: as built in the set, and built in another set and then switched to it.
class CheckBoxTest : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override
    {
        AppThemes::instance().resetForTesting();
        applyAppTheme(buildAppTheme(AppThemes::defaultSet()));
    }
    // The set the widgets are built in: the set itself, or (switched) one of the other brightness.
    static AppColors builtIn(const AppColors& set)
    {
        if (!GetParam())
            return set;
        return set.isDark() ? AppThemes::all().at(6) : AppThemes::defaultSet();
    }
};

TEST_P(CheckBoxTest, StockCheckBoxReadsOnItsGroundInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(builtIn(set)));
        for (const QString& groundRole : {u"@surface"_s, u"@pageBackground"_s}) {
            SCOPED_TRACE(groundRole.toStdString());
            QWidget ground;
            ground.setObjectName(u"ground"_s);
            ground.setAttribute(Qt::WA_StyledBackground);
            setThemedStyleSheet(&ground, u"QWidget#ground { background: %1; }"_s.arg(groundRole));
            auto* layout = new QVBoxLayout(&ground);
            auto* unticked = new QCheckBox(u"Hafta sonu"_s, &ground);
            auto* ticked = new QCheckBox(u"Bütün makinalar"_s, &ground);
            ticked->setChecked(true);
            layout->addWidget(unticked);
            layout->addWidget(ticked);
            ground.resize(240, 90);
            ground.show();
            applyAppTheme(buildAppTheme(set));
            QCoreApplication::processEvents();

            const QImage image = ground.grab().toImage();
            // With TALVORO_REPORT_OUT set: the boxes of each set and ground, for looking at them.
            if (const QString out = qEnvironmentVariable("TALVORO_REPORT_OUT"); !out.isEmpty())
                image.save(u"%1/check_boxes_%2_%3_%4.png"_s.arg(out, set.id, groundRole.mid(1),
                                                               GetParam() ? u"switched"_s : u"fresh"_s));
            const QColor groundColour(themedStyleSheet(groundRole, set));
            ASSERT_EQ(image.pixelColor(1, 1).rgb(), groundColour.rgb());
            const auto boxOf = [](QCheckBox* box) {
                QStyleOptionButton option;
                option.initFrom(box);
                return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
            };
            expectReads(lookOf(image, boxOf(unticked), groundColour), lookOf(image, boxOf(ticked), groundColour));
        }
    }
}

TEST_P(CheckBoxTest, GridRowCheckBoxReadsOnItsRowInEverySet)
{
    for (const AppColors& set : AppThemes::all()) {
        SCOPED_TRACE(set.id.toStdString());
        applyAppTheme(buildAppTheme(builtIn(set)));
        DataGrid grid;
        DataGridConfig config;
        config.columns = {GridColumn{u"Makina"_s, 1, false, std::nullopt, 0}};
        config.rowCount = 2;
        config.cells = [](int row) {
            return QList<GridCell>{GridCell(u"M0%1"_s.arg(row + 1))};
        };
        config.checked = [](int row) {
            return row == 1;
        };
        config.onCheck = [](int, bool) {};
        grid.setConfig(config);
        grid.resize(300, 200);
        grid.show();
        applyAppTheme(buildAppTheme(set));
        QCoreApplication::processEvents();

        QWidget* viewport = grid.view()->viewport();
        const QImage image = viewport->grab().toImage();
        const std::pair<int, int> check = *grid.rowLayout().check;
        const auto boxOf = [&](int row) {
            const QRect r = grid.rowRect(row);
            return QRect(r.left() + check.first + (check.second - 18) / 2, r.top() + (r.height() - 18) / 2, 18, 18);
        };
        const QRect first = grid.rowRect(0);
        const QColor groundColour = image.pixelColor(first.left() + check.first + 2, first.top() + 3);
        expectReads(lookOf(image, boxOf(0), groundColour), lookOf(image, boxOf(1), groundColour));
    }
}

INSTANTIATE_TEST_SUITE_P(FreshAndSwitched, CheckBoxTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterALiveSwitch" : "Fresh";
                         });

} // namespace
