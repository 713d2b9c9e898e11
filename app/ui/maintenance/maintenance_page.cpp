#include "ui/maintenance/maintenance_page.h"

namespace talvoro {

MaintenancePage::MaintenancePage(AppDatabase& db, QWidget* parent)
    : PageFrame(parent), m_db(&db)
{
    setObjectName(QStringLiteral("MaintenancePage"));
}

} // namespace talvoro
