#include "ui/personel/personel_page.h"

namespace talvoro {

PersonelPage::PersonelPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("PersonelPage"));
}

} // namespace talvoro
