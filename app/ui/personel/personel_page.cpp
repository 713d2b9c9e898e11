#include "ui/personel/personel_page.h"

namespace talvoro {

PersonelPage::PersonelPage(AppDatabase& db, UserSession& session, ShellTargetHolder& target, ActiveFlag& active, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_target(&target), m_active(&active)
{
    setObjectName(QStringLiteral("PersonelPage"));
}

} // namespace talvoro
