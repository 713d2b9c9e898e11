#include "ui/scrap/scrap_page.h"

namespace talvoro {

ScrapPage::ScrapPage(AppDatabase& db, UserSession& session, ActiveFlag& active, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_active(&active)
{
    setObjectName(QStringLiteral("ScrapPage"));
}

} // namespace talvoro
