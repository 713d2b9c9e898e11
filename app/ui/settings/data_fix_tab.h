/*
 * Declares the tab that moves logged records from one part code to another. The public coroutines
 * are the user's actions, and each one starts its private UiTask counterpart. The accessors expose
 * the state and two of the widgets, so the tab can be driven and read from outside.
 */
#pragma once

#include "data/data_fix_repository.h"
#include "ui/page_context.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace talvoro {

template <typename T>
class SelectorCard;

// Gives the logged production records of one machine, day and old part code a new part code. Irreversible; only
// `mylog` changes and nothing is recomputed.
class DataFixTab : public QWidget {
    Q_OBJECT
public:
    explicit DataFixTab(PageContext context, QWidget* parent = nullptr);

    QCoro::Task<void> init();
    QCoro::Task<void> setDate(const QDate& day);
    QCoro::Task<void> chooseMachine(const QString& machineId);
    QCoro::Task<void> choosePart(const QString& partId);
    QCoro::Task<void> fix();

    const QDate& day() const { return m_day; }
    int digits() const { return m_digits; }
    const QList<DayPart>& parts() const { return m_parts; }
    const QList<DayRecord>& records() const { return m_records; }
    const std::optional<QString>& chosenPart() const { return m_part; }
    const QString& message() const { return m_message; }
    bool busy() const { return m_busy; }
    QLineEdit* codeField() const { return m_code; }
    QPushButton* fixButton() const { return m_fix; }
    QString dayText() const;
    QString partsNote() const;
    // What the right panel says while it lists no record; empty while it lists some.
    QString recordsNote() const;

private:
    // These take their arguments by value because they go on after the caller has returned.
    UiTask initTask();
    UiTask setDateTask(QDate day);
    UiTask machineTask(QString machineId);
    UiTask partTask(QString partId);
    UiTask loadParts();
    UiTask loadLogs();
    UiTask fixTask();
    void pickDate();
    // Empty until both a machine and a part are chosen.
    std::optional<FixTarget> target() const;
    QString machineText() const;
    void redraw();

    PageContext m_context;
    QDate m_day;
    QList<std::pair<QString, QString>> m_machines;
    std::optional<QString> m_machine;
    QList<DayPart> m_parts;
    // Reset whenever the day or the machine is set, together with m_records.
    std::optional<QString> m_part;
    QList<DayRecord> m_records;
    // Digits asked of a new code; 7 until init() reads another length.
    int m_digits = 7;
    QString m_message;
    bool m_busy = false;
    // Shared by the day, machine and part loads; init() and fix() run without it.
    LoadSequence m_loads;

    QPushButton* m_dayButton;
    SelectorCard<QString>* m_machineCard;
    QLineEdit* m_code;
    QLabel* m_digitsNote;
    QPushButton* m_fix;
    QLabel* m_messageLine;
    QVBoxLayout* m_partRows;
    QWidget* m_partBody;
    QVBoxLayout* m_recordRows;
    QWidget* m_recordBody;
    QLabel* m_chip;
};

} // namespace talvoro
