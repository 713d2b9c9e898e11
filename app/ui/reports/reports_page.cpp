#include "ui/reports/reports_page.h"

namespace talvoro {

ReportsPage::ReportsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("ReportsPage"));
}

} // namespace talvoro
