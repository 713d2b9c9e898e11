#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The work-orders page. Opens as an empty frame until its content is built.
class WorkOrdersPage : public PageFrame {
    Q_OBJECT
public:
    explicit WorkOrdersPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
