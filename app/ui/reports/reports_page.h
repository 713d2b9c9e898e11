#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The reports page. Opens as an empty frame until its content is built.
class ReportsPage : public PageFrame {
    Q_OBJECT
public:
    explicit ReportsPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
