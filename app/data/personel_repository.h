#pragma once

#include "core/errors.h"
#include "core/shift_window.h"
#include "data/database.h"
#include "data/plan_fill.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace talvoro {

// A person of the shop floor (table personel).
struct Personel {
    std::optional<qint64> id; // none until stored
    QString name;
    std::optional<QString> sicilNo;
    std::optional<QString> gorev;
    std::optional<QString> machineType;
    bool active = true;
    std::optional<QString> note;

    static Personel fromRow(const RowValues& row);
};

// One interval of one person on one machine (table personelmachines).
struct PersonelAssignment {
    qint64 id = 0;
    qint64 personelId = 0;
    QString name;
    QString machineId;
    QString machineText;
    QDateTime start;
    std::optional<QDateTime> end; // none while it runs
    QString userName;
    std::optional<QString> endedBy;
    std::optional<qint64> planId; // none for a row entered by hand
    std::optional<QString> shiftName;

    static PersonelAssignment fromRow(const RowValues& row);
};

// A recurring shift plan (table personel_plan).
struct PersonelPlan {
    qint64 id = 0;
    qint64 personelId = 0;
    QString name;
    QString machineId;
    QString machineText;
    QString shiftName;
    bool weekends = false;
    QDateTime start;
    std::optional<QDateTime> end; // none = without end
    QString userName;

    static PersonelPlan fromRow(const RowValues& row);
};

// Raised when a new or changed interval overlaps another of the same person on the same machine.
class AssignmentConflict : public Failure {
public:
    explicit AssignmentConflict(PersonelAssignment existing);
    const PersonelAssignment& existing() const { return m_existing; }

private:
    PersonelAssignment m_existing;
};

// The intervals a plan has written: their number and the first and last start.
struct PlanRowsInfo {
    qint64 count = 0;
    std::optional<QDateTime> firstStart;
    std::optional<QDateTime> lastStart;
};

enum class AssignmentSource { all, plan, manual };
enum class AssignmentSort { start, end, person, machine, user, duration };

// Criteria of an assignment search; an empty machine list matches nothing.
struct AssignmentFilter {
    QStringList machineIds;
    std::optional<qint64> personelId;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
    std::optional<QString> userName;
    AssignmentSource source = AssignmentSource::all;
};

// A WHERE condition with the parameters it names; no value is ever part of the text.
struct SqlCondition {
    QString text;
    QVariantMap params;
};

SqlCondition assignmentWhere(const AssignmentFilter& filter, const QString& alias = QStringLiteral("A"));
QString assignmentOrder(AssignmentSort sort, bool ascending);
// The rows after `last` in the order of assignmentOrder, for sorts whose keys stay put between two pages;
// none where only an offset finds the same rows (end and duration of running rows move with the clock).
std::optional<SqlCondition> assignmentAfter(AssignmentSort sort, bool ascending, const PersonelAssignment& last);

struct AssignmentTotals {
    qint64 count = 0;
    double seconds = 0;
};

// The conflict rule on its own: the first row (in the given order, leaving out `exceptId`) whose
// half-open interval overlaps one of the ranges, tried range by range. An end of none is open.
struct OpenRange {
    QDateTime start;
    std::optional<QDateTime> end;
};
std::optional<PersonelAssignment> findConflict(const QList<PersonelAssignment>& rows, const QList<OpenRange>& ranges,
                                               std::optional<qint64> exceptId);

inline constexpr int kAssignmentPageSize = 200;

// Persons, their machine intervals and shift plans. Holds only the database; catches no errors.
class PersonelRepository {
public:
    explicit PersonelRepository(AppDatabase& db) : m_db(db) {}
    AppDatabase& database() const { return m_db; }

    // Persons
    QCoro::Task<QList<Personel>> list();
    QCoro::Task<void> save(Personel person, QString user);
    // A failed save because the registry number is taken (server error 1062).
    static bool isDuplicate(const std::exception& error);
    // Making inactive ends the person's intervals and plans and runs the fill after them; a failure of that fill
    // alone is raised as PlanFillFailed (data/plan_fill.h), the change stored. So for createPlan and endPlan.
    QCoro::Task<void> setActive(qint64 personelId, bool active, QString user);

    // Assignments
    QCoro::Task<QList<PersonelAssignment>> machineHistory(QString machineId);
    QCoro::Task<QList<PersonelAssignment>> machineAssignments(QString machineId, QDateTime from, QDateTime to);
    QCoro::Task<void> assign(QString machineId, qint64 personelId, QList<TimeRange> ranges, QString user);
    // Refuses an end after the server's now for a person who is inactive by then (a correction of the past stays).
    QCoro::Task<void> update(PersonelAssignment row, QDateTime start, QDateTime end, QString user);
    QCoro::Task<void> deleteOne(qint64 id, QString user);
    QCoro::Task<void> deleteMany(QList<qint64> ids, QString user);

    // Plans
    QCoro::Task<QList<PersonelPlan>> openPlans();
    QCoro::Task<PlanRowsInfo> planRows(qint64 planId);
    QCoro::Task<void> createPlan(QDateTime start, std::optional<QDateTime> end, std::optional<QDate> filledUntil,
                                 QString machineId, qint64 personelId, QList<TimeRange> intervals, QString shiftName,
                                 bool weekends, QString user);
    QCoro::Task<void> updatePlan(PersonelPlan plan, QString shiftName, bool weekends);
    // Refuses a plan whose stored end has passed by the server's clock, or differs from the listed one (another
    // client ended it meanwhile), whatever the caller loaded. Ending and deleting wait for a fill under way.
    QCoro::Task<void> endPlan(PersonelPlan plan, QDateTime end, QString user);
    QCoro::Task<void> deletePlan(PersonelPlan plan, QString user);
    QCoro::Task<void> fillPlans();

    // Search
    // One page of 200 rows from the offset. `after`, the last row of the previous page, lets the page start
    // where that row left off instead of counting past `offset` rows, where the sort allows it.
    QCoro::Task<QList<PersonelAssignment>> searchAssignments(AssignmentFilter filter, bool ascending,
                                                             AssignmentSort sort, int offset = 0,
                                                             std::optional<PersonelAssignment> after = std::nullopt);
    QCoro::Task<AssignmentTotals> assignmentTotals(AssignmentFilter filter);
    // From this offset on (200,000), the end and duration sorts count the matching rows and walk a page in the
    // back half from the other end.
    static void setReverseWalkFromForTesting(qint64 offset);
    QCoro::Task<QList<PersonelPlan>> searchPlans(AssignmentFilter filter);
    QCoro::Task<QStringList> assignmentUsers();

private:
    // The condition of the listed rows on personelmachines alone (persons and machines that exist standing in
    // it as lists), and those lists; none when no row can match.
    struct MatchingRows {
        SqlCondition where;
        QStringList machineIds;
        QVariantList personIds;
    };
    QCoro::Task<std::optional<MatchingRows>> matchingRows(AssignmentFilter filter);

    AppDatabase& m_db;
    static qint64 s_reverseWalkFrom;
};

} // namespace talvoro
