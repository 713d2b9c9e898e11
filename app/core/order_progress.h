#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace talvoro {

// One hour of one part on one machine.
struct HourProduction {
    QString machineId;
    QString partId;
    QDateTime hour; // start of the clock hour
    double quantity = 0.0;
};

// The scrap of one part on one machine on one day.
struct DayScrap {
    QString machineId;
    QString partId;
    QDateTime day;
    double quantity = 0.0;
};

// An open order as the allocation sees it.
struct OrderSlot {
    qint64 orderId = 0;
    QString partId;
    double target = 0.0;
    QDateTime start;
    QDate due;
    QStringList machineIds; // empty: every machine
};

// The good production handed to one open order.
class OrderProgress {
public:
    struct DayQuantity {
        QDate day;
        double quantity = 0.0;
    };
    struct MachineDays {
        QString machineId;
        QList<DayQuantity> days; // in the order they were first reached
    };

    double produced() const { return m_produced; }
    // The part of produced from hours not before the start of the recent window (now − 7 days).
    double recent() const { return m_recent; }
    // Per machine and day, machines in the order they were first reached.
    const QList<MachineDays>& perMachineDay() const { return m_perMachine; }
    double onMachineDay(const QString& machineId, const QDate& day) const;

    // Counts a quantity of one machine and day; `recent` when its hour lies in the recent window.
    void add(const QString& machineId, const QDate& day, double quantity, bool recent);

private:
    double m_produced = 0.0;
    double m_recent = 0.0;
    QList<MachineDays> m_perMachine;
    QHash<QString, qsizetype> m_machineIndex;
};

enum class OrderRisk { None, Near, Late };

// The date-time truncated to the start of its hour.
QDateTime hourOf(const QDateTime& dateTime);

// Whether an order covers machine M at hour H: it lists no machine or M, and H is not before the start's hour.
bool coversHour(const OrderSlot& slot, const QString& machineId, const QDateTime& hour);

// Each hour reduced by the scrap of its machine, part and day, in proportion to the day's production. The
// hours are scaled in place: a moved-in list of a year of hours is not copied.
QList<HourProduction> goodHours(QList<HourProduction> hours, const QList<DayScrap>& scrap);

// Hands the hours out to the orderSlots of their part, earliest due first (equal dues: lower id first);
// what no covering slot still needs goes to the first covering slot beyond its target.
QHash<qint64, OrderProgress> allocateProduction(const QList<OrderSlot>& orderSlots, const QList<HourProduction>& hours,
                                                const QDateTime& recentStart);

// The day the remaining quantity is done at the pace of the last 7 days; none without remaining or pace.
std::optional<QDate> estimatedFinish(const QDateTime& now, double recent, double remaining);

OrderRisk orderRisk(const QDate& due, const std::optional<QDate>& finish, const QDate& today, double remaining);

} // namespace talvoro
