#include "ui/workorders/work_orders_page.h"

namespace talvoro {

WorkOrdersPage::WorkOrdersPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("WorkOrdersPage"));
}

} // namespace talvoro
