#include "ui/widgets/flat_tabs.h"

#include "ui/themed_style.h"

#include <QTabBar>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

void styleFlatTabBar(QTabBar* bar)
{
    bar->setExpanding(false);
    bar->setDrawBase(false);
    bar->setUsesScrollButtons(true);
    bar->setIconSize(QSize(18, 18));
    setThemedStyleSheet(
        bar, u"QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid transparent; "
             "color: @mutedText; padding: 8px 16px; margin-right: 4px; font-size: 14px; font-weight: 600; } "
             "QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary; } "
             "QTabBar::tab:hover:!selected { color: @text; }"_s);
}

} // namespace talvoro
