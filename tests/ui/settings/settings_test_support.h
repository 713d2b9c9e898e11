#pragma once

#include "db_test_support.h"
#include "shown_dialog.h"

#include "ui/page_context.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <memory>

#include <ostream>

// Readable QString values after << in assertions of the settings suites.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}

namespace talvoro::test {

// Builds a tab or page of the settings on the context, shows it at a working size and keeps it in `holder`.
template <typename W>
W& showSettingsWidget(PageContext context, std::unique_ptr<QWidget>& holder)
{
    auto* w = new W(std::move(context));
    holder.reset(w);
    w->resize(1400, 800);
    w->show();
    return *w;
}

} // namespace talvoro::test
