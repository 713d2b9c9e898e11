#include "ui/reports/reports_page.h"

namespace talvoro {

ReportsPage::ReportsPage(AppDatabase& db, UserSession& session, ActiveFlag& active, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_active(&active)
{
    setObjectName(QStringLiteral("ReportsPage"));
}

} // namespace talvoro
