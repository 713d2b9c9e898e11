#include "ui/assign/part_assign_page.h"

namespace talvoro {

PartAssignPage::PartAssignPage(AppDatabase& db, UserSession& session, ShellTargetHolder& target, ActiveFlag& active, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_target(&target), m_active(&active)
{
    setObjectName(QStringLiteral("PartAssignPage"));
}

} // namespace talvoro
