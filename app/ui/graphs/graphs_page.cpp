#include "ui/graphs/graphs_page.h"

namespace talvoro {

GraphsPage::GraphsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("GraphsPage"));
}

} // namespace talvoro
