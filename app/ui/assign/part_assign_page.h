#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The part-assignment page; it can be opened while the database is disconnected. Opens as an empty frame until its content is built.
class PartAssignPage : public PageFrame {
    Q_OBJECT
public:
    explicit PartAssignPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
