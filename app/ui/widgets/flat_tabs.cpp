#include "ui/widgets/flat_tabs.h"

#include "ui/theme.h"

#include <QTabBar>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

void applyFlatTabColours(QTabBar* bar)
{
    const AppColors c = AppColors::of(bar);
    bar->setStyleSheet(
        u"QTabBar::tab { background: transparent; border: none; border-bottom: 2px solid transparent; color: %1; "
        "padding: 8px 16px; margin-right: 4px; font-size: 14px; font-weight: 600; } "
        "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; } "
        "QTabBar::tab:hover:!selected { color: %3; }"_s.arg(c.mutedText.name(), c.primary.name(), c.text.name()));
}

} // namespace

void styleFlatTabBar(QTabBar* bar)
{
    bar->setExpanding(false);
    bar->setDrawBase(false);
    bar->setUsesScrollButtons(true);
    bar->setIconSize(QSize(18, 18));
    applyFlatTabColours(bar);
    QObject::connect(&AppThemes::instance(), &AppThemes::applied, bar, [bar] { applyFlatTabColours(bar); });
}

} // namespace talvoro
