#pragma once

#include <QLoggingCategory>

// The one debug log of the program.
Q_DECLARE_LOGGING_CATEGORY(lcTalvoro)
