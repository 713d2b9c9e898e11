#pragma once

#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"

namespace talvoro {

// The scrap page. Opens as an empty frame until its content is built.
class ScrapPage : public PageFrame {
    Q_OBJECT
public:
    explicit ScrapPage(PageContext context, QWidget* parent = nullptr);

private:
    PageContext m_context;
};

} // namespace talvoro
