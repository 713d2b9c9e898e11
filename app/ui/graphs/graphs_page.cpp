#include "ui/graphs/graphs_page.h"

namespace talvoro {

GraphsPage::GraphsPage(AppDatabase& db, UserSession& session, ActiveFlag& active, GraphTargetHolder& graphTarget, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_active(&active), m_graphTarget(&graphTarget)
{
    setObjectName(QStringLiteral("GraphsPage"));
}

} // namespace talvoro
