#pragma once

#include "ui/widgets/page_frame.h"
#include "ui/shell/shell_types.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;
class UserSession;

// The graphs page: production charts and working timelines of one machine. Opens as an empty frame until its content is built.
class GraphsPage : public PageFrame {
    Q_OBJECT
public:
    GraphsPage(AppDatabase& db, UserSession& session, ActiveFlag& active, GraphTargetHolder& graphTarget, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
    ActiveFlag* m_active;
    GraphTargetHolder* m_graphTarget;
};

} // namespace talvoro
