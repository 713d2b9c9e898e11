#include "ui/workorders/work_orders_page.h"

namespace talvoro {

WorkOrdersPage::WorkOrdersPage(AppDatabase& db, UserSession& session, ActiveFlag& active, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_active(&active)
{
    setObjectName(QStringLiteral("WorkOrdersPage"));
}

} // namespace talvoro
