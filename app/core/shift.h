#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace talvoro {

// One shift definition of the table vardiya: minutes after midnight. An end at or before the start runs
// into the next day (equal ends make a 24-hour shift). Values are not limited to a day: 24:00 is 1440.
struct Shift {
    QString name;
    int startMinute = 0;
    int endMinute = 0;

    bool acrossMidnight() const { return startMinute >= endMinute; }
    friend bool operator==(const Shift&, const Shift&) = default;
};

// A definition with the days it holds: `from` and `to` are both inclusive; no `to` means open-ended.
struct DatedShift {
    QDate from;
    Shift shift;
    std::optional<QDate> to;
    friend bool operator==(const DatedShift&, const DatedShift&) = default;
};

// Minutes of a shift time text, the one reading of shift times in the program: hours and minutes are the
// first two pieces between ":" read as signed whole numbers (blanks around them allowed), an unreadable
// or missing piece counts 0, further pieces are ignored. "07:30" 450, "7:5" 425, "-5:00" -300, "x:30" 30.
int minute(const QString& text);

// Minutes as at least two-digit hours, ":" and two-digit minutes: 75 "01:15", 1440 "24:00".
QString hhmm(int minutes);

} // namespace talvoro
