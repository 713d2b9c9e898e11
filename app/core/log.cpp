/*
 * Defines the logging category "talvoro" that messages through lcTalvoro go to.
 */
#include "core/log.h"

Q_LOGGING_CATEGORY(lcTalvoro, "talvoro")
