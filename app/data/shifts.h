#pragma once

#include "core/shift_window.h"
#include "data/database.h"

#include <QString>

namespace talvoro {

// Minutes after midnight of an "H:MM" text; a missing or unreadable part counts 0.
int shiftMinuteOf(const QString& text);

// One shift definition of the table vardiya.
struct Shift {
    QString name;
    int startMinute = 0;
    int endMinute = 0;

    ShiftWindow window() const { return {startMinute, endMinute}; }
    static Shift fromRow(const RowValues& row);
    friend bool operator==(const Shift&, const Shift&) = default;
};

} // namespace talvoro
