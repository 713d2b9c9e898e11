#include "ui/maintenance/maintenance_page.h"

namespace talvoro {

MaintenancePage::MaintenancePage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("MaintenancePage"));
}

} // namespace talvoro
