#include "ui/settings/settings_page.h"

namespace talvoro {

SettingsPage::SettingsPage(AppDatabase& db, UserSession& session, QWidget* parent)
    : PageFrame(parent), m_db(&db), m_session(&session)
{
    setObjectName(QStringLiteral("SettingsPage"));
}

} // namespace talvoro
