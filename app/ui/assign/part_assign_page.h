#pragma once

#include "ui/widgets/page_frame.h"
#include "ui/shell/shell_types.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;
class UserSession;

// The part-assignment page; it can be opened while the database is disconnected. Opens as an empty frame until its content is built.
class PartAssignPage : public PageFrame {
    Q_OBJECT
public:
    PartAssignPage(AppDatabase& db, UserSession& session, ShellTargetHolder& target, ActiveFlag& active, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
    ShellTargetHolder* m_target;
    ActiveFlag* m_active;
};

} // namespace talvoro
