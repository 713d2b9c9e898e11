#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The maintenance page. Opens as an empty frame until its content is built.
class MaintenancePage : public PageFrame {
    Q_OBJECT
public:
    explicit MaintenancePage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
