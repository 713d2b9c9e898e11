#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

// A user's explanation of a stop of one machine.
struct StopNote {
    std::optional<qint64> id; // none before it is stored
    QString machineId;
    QDateTime start;
    QDateTime end;
    std::optional<QDateTime> segmentStart;
    std::optional<QDateTime> segmentEnd;
    std::optional<QString> reason;
    std::optional<QString> note;
    QString userName;
    std::optional<QDateTime> createdAt;
    std::optional<QString> updatedBy;

    // Fails when STARTTIME or ENDTIME does not read as a date-time.
    static StopNote fromRow(const RowValues& row);
};

class StopNotesRepository {
public:
    explicit StopNotesRepository(AppDatabase& db) : m_db(db) {}

    // Notes not deleted that overlap the 24 hours from dayStart, by start.
    QCoro::Task<QList<StopNote>> forDay(QDateTime dayStart);
    QCoro::Task<void> insert(StopNote note);
    QCoro::Task<void> update(StopNote note, QString editedBy);
    // A soft delete: the row stays, marked deleted. A note that is deleted already (or no longer there) is refused
    // with RowGone, saying who deleted it and when; that first delete's user and time stay.
    QCoro::Task<void> remove(qint64 id, QString deletedBy);
    QCoro::Task<QStringList> reasons();

private:
    AppDatabase& m_db;
};

} // namespace talvoro
