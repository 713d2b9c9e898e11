#include "ui/scrap/scrap_page.h"

namespace talvoro {

ScrapPage::ScrapPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("ScrapPage"));
}

} // namespace talvoro
