#pragma once

#include "ui/widgets/page_frame.h"

#include <QPointer>

namespace talvoro {

class AppDatabase;

// The maintenance page; it has no active flag. Opens as an empty frame until its content is built.
class MaintenancePage : public PageFrame {
    Q_OBJECT
public:
    MaintenancePage(AppDatabase& db, QWidget* parent = nullptr);

private:
    AppDatabase* m_db;
};

} // namespace talvoro
