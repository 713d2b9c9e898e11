#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The personnel page; the shell target comes from the context. Opens as an empty frame until its content is built.
class PersonelPage : public PageFrame {
    Q_OBJECT
public:
    explicit PersonelPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
