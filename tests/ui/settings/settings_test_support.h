#pragma once

#include "db_test_support.h"
#include "shown_dialog.h"

#include <QApplication>
#include <QString>

#include <ostream>

// Readable QString values after << in assertions of the settings suites.
inline std::ostream& operator<<(std::ostream& os, const QString& s)
{
    return os << s.toStdString();
}
