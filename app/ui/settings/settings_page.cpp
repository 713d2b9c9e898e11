#include "ui/settings/settings_page.h"

namespace talvoro {

SettingsPage::SettingsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("SettingsPage"));
}

} // namespace talvoro
