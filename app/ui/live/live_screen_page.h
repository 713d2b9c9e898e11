#pragma once

#include "ui/page_frame.h"
#include "ui/shell_types.h"

#include <QPointer>
#include <functional>

namespace talvoro {

class AppDatabase;
class UserSession;

// The live page: machine cards of the user's screens. Opens as an empty frame until its content is built.
class LiveScreenPage : public PageFrame {
    Q_OBJECT
public:
    LiveScreenPage(AppDatabase& db, UserSession& session, ActiveFlag& active, std::function<void(const QString&)> openGraph, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
    UserSession* m_session;
    ActiveFlag* m_active;
    std::function<void(const QString&)> m_openGraph;
};

} // namespace talvoro
