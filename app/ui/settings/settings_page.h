#pragma once

#include "ui/widgets/page_frame.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;
class UserSession;

// The settings and administration page; it has no active flag. Opens as an empty frame until its content is built.
class SettingsPage : public PageFrame {
    Q_OBJECT
public:
    SettingsPage(AppDatabase& db, UserSession& session, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
};

} // namespace talvoro
