#pragma once

#include "ui/widgets/page_frame.h"
#include "ui/shell/shell_types.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;
class UserSession;

// The personnel page. Opens as an empty frame until its content is built.
class PersonelPage : public PageFrame {
    Q_OBJECT
public:
    PersonelPage(AppDatabase& db, UserSession& session, ShellTargetHolder& target, ActiveFlag& active, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
    ShellTargetHolder* m_target;
    ActiveFlag* m_active;
};

} // namespace talvoro
