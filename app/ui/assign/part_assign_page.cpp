#include "ui/assign/part_assign_page.h"

namespace talvoro {

PartAssignPage::PartAssignPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("PartAssignPage"));
}

} // namespace talvoro
