#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The graphs page: production charts and working timelines of one machine; the graph target comes from the context. Opens as an empty frame until its content is built.
class GraphsPage : public PageFrame {
    Q_OBJECT
public:
    explicit GraphsPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
