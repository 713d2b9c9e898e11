#pragma once

#include "ui/widgets/page_frame.h"
#include "ui/shell/shell_types.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;
class UserSession;

// The reports page. Opens as an empty frame until its content is built.
class ReportsPage : public PageFrame {
    Q_OBJECT
public:
    ReportsPage(AppDatabase& db, UserSession& session, ActiveFlag& active, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
    ActiveFlag* m_active;
};

} // namespace talvoro
