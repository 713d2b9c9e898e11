#include "ui/live/live_screen_page.h"

namespace talvoro {

LiveScreenPage::LiveScreenPage(AppDatabase& db, UserSession& session, ActiveFlag& active, std::function<void(const QString&)> openGraph, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session), m_active(&active), m_openGraph(std::move(openGraph))
{
    setObjectName(QStringLiteral("LiveScreenPage"));
}

} // namespace talvoro
