#pragma once

#include "core/order_progress.h"
#include "data/database.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace talvoro {

enum class OrderStatus { Open, Completed, Cancelled };

// "A", "T", "I".
QString statusLetter(OrderStatus status);
// "Açık", "Tamamlandı", "İptal".
QString statusLabel(OrderStatus status);
// The status with exactly this letter; anything else reads as open.
OrderStatus orderStatusOf(const QString& letter);

struct WorkOrder {
    std::optional<qint64> id; // none until stored
    QString orderNo;
    std::optional<qint64> customerId;
    std::optional<QString> customerName;
    QString partId;
    QString partText;
    double target = 0.0; // HEDEF
    QDateTime start;     // BASLANGIC
    QDate due;           // TERMIN
    OrderStatus status = OrderStatus::Open;
    std::optional<QString> note;
    QStringList machineIds; // in insertion order, no repeats; empty: every machine

    // Adds a machine id unless it is already there.
    void addMachine(const QString& machineId);
};

// The widths of the order and customer columns: what a text or target may hold before it is stored.
inline constexpr int kOrderNoChars = 50;       // workorders.ORDERNO
inline constexpr int kCustomerNameChars = 100; // customers.NAME
inline constexpr int kOrderNoteChars = 500;    // workorders.NOTE
inline constexpr int kTargetPrecision = 16;    // workorders.HEDEF DECIMAL(16,4)
inline constexpr int kTargetScale = 4;

// Whether `update` writes the order's start or leaves the stored one (an import never moves a start).
enum class OrderStart { write, keepStored };

struct Customer {
    qint64 id = 0;
    QString name;
    std::optional<QString> note;
    bool active = true;
};

// What WORKORDER_HOURS and the scrap table say since a day.
struct ProductionRows {
    QList<HourProduction> hours;
    QList<DayScrap> scrap;
};

// The SELECT of `orders` with its parameters, for the given statuses (none: every order).
struct OrdersStatement {
    QString sql;
    QVariantMap params;
};
OrdersStatement ordersStatement(const QList<OrderStatus>& statuses);
// One row of that statement as a WorkOrder; an unreadable BASLANGIC or TERMIN throws RowFormatError.
WorkOrder workOrderOf(const RowValues& row);

// Work orders, their machines, their change log and the customers. Changes of an order run in one
// transaction that holds the statement queue, with the order's state before the change in workorders_log.
class WorkOrderRepository {
public:
    explicit WorkOrderRepository(AppDatabase& db) : m_db(db) {}

    AppDatabase& database() const { return m_db; }

    // Orders of these statuses (empty: all), by TERMIN then ID.
    QCoro::Task<QList<WorkOrder>> orders(QList<OrderStatus> statuses = {});
    // Every order by number; of two orders with one number the later one in `orders` order wins.
    QCoro::Task<QHash<QString, WorkOrder>> byOrderNo();

    QCoro::Task<QList<Customer>> customers();
    // Inserts (no id) or updates a customer; returns its id.
    QCoro::Task<qint64> saveCustomer(QString name, std::optional<qint64> id = std::nullopt,
                                     std::optional<QString> note = std::nullopt, bool active = true);
    // A new active customer; returns its id.
    QCoro::Task<qint64> addCustomer(QString name);

    // Stores a new order with its machines; returns its id.
    QCoro::Task<qint64> insert(WorkOrder order, QString user);
    // Changes an open order and rewrites its machines; an order that is gone or no longer open fails
    // with an AppError and nothing is written. With OrderStart::keepStored the row keeps its BASLANGIC and
    // the order's start is not read.
    QCoro::Task<void> update(WorkOrder order, QString user, OrderStart start = OrderStart::write);
    // Completes or cancels an open order; same refusal as update.
    QCoro::Task<void> close(qint64 id, OrderStatus status, QString user);
    // Deletes an order with its machine rows.
    QCoro::Task<void> remove(qint64 id, QString user);

    // Hourly production (CALL WORKORDER_HOURS) and the scrap of open orders' parts since the day of `from`.
    QCoro::Task<ProductionRows> production(QDateTime from);

private:
    AppDatabase& m_db;
};

} // namespace talvoro
