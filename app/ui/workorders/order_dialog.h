#pragma once

#include "data/order_machines.h"
#include "data/parts_repository.h"
#include "data/workorder_repository.h"
#include "ui/app_dialog.h"
#include "ui/widgets/app_menu.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStringListModel;
class QWidget;

namespace talvoro {

class DateTimeInput;

// Creates a work order or changes an open one in memory; shows the first problem of the input and hands the
// finished order back on "Kaydet". With a writer it closes only once the writer has stored the order: a failed
// write shows in the dialog and the input stays for another try.
class OrderDialog : public AppDialog {
    Q_OBJECT
public:
    using Writer = std::function<QCoro::Task<void>(WorkOrder order)>;

    OrderDialog(std::optional<WorkOrder> order, QList<Part> parts, QList<Customer> customers,
                QList<MachineEntry> machines, QSet<QString> numbersInUse, QWidget* parent = nullptr);

    void setWriter(Writer writer) { m_writer = std::move(writer); }
    std::optional<WorkOrder> result() const { return m_result; }
    std::optional<QString> problem() const;

    // The due-date picker's first day shown: the due date, today without one, clamped into the range.
    static QDate pickerStart(std::optional<QDate> due, const QDate& today);
    // Opens the due-date picker (window-modal); a picked date becomes the due date.
    void pickDue();
    void setDue(std::optional<QDate> due);
    void choosePart(const QString& partId);
    void setMachineTicked(const QString& machineId, bool ticked);

    QLineEdit* orderNoEdit() const { return m_orderNo; }
    SelectorCard<std::optional<qint64>>* customerCard() const { return m_customerCard; }
    QLineEdit* partEdit() const { return m_part; }
    QLabel* partHint() const { return m_partHint; }
    QStringListModel* suggestions() const { return m_suggestions; }
    QLineEdit* targetEdit() const { return m_target; }
    QLabel* unitLabel() const { return m_unit; }
    DateTimeInput* startInput() const { return m_startInput; }
    QPushButton* dueButton() const { return m_dueButton; }
    QCheckBox* allMachinesBox() const { return m_allBox; }
    QWidget* machineBox() const { return m_machineBox; }
    // The least height the machine list gives way to on a screen too low for the whole form: a few rows.
    static constexpr int kLeastMachineList = 96;
    QScrollArea* formScroll() const { return m_formScroll; }
    QCheckBox* machineCheck(const QString& machineId) const { return m_checks.value(machineId); }
    QLineEdit* noteEdit() const { return m_note; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QDialog* openPicker() const { return m_picker; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onPartEdited(const QString& text);
    void updateSuggestions(const QString& text);
    void refresh();
    void fitMachineList();
    void showFirstMachine();
    void save();
    void writeStateChanged() override { refresh(); }

    std::optional<WorkOrder> m_order;
    QList<Part> m_parts;
    QList<MachineEntry> m_machines;
    QSet<QString> m_inUse;

    std::optional<qint64> m_customerId;
    std::optional<QString> m_partId;
    std::optional<QDateTime> m_start;
    bool m_startValid = true;
    std::optional<QDate> m_due;
    QStringList m_ticked;
    bool m_allMachines = true;
    // Until the user changes something the first problem reads as a hint, not as an error.
    bool m_ready = false;
    bool m_edited = false;
    bool m_machinesShown = false;
    std::optional<WorkOrder> m_result;
    Writer m_writer;

    QLineEdit* m_orderNo = nullptr;
    SelectorCard<std::optional<qint64>>* m_customerCard = nullptr;
    QLineEdit* m_part = nullptr;
    QCompleter* m_completer = nullptr;
    QStringListModel* m_suggestions = nullptr;
    QLabel* m_partHint = nullptr;
    QLineEdit* m_target = nullptr;
    QLabel* m_unit = nullptr;
    DateTimeInput* m_startInput = nullptr;
    QPushButton* m_dueButton = nullptr;
    QCheckBox* m_allBox = nullptr;
    QScrollArea* m_formScroll = nullptr;
    QWidget* m_machineBox = nullptr;
    QHash<QString, QCheckBox*> m_checks;
    QLineEdit* m_note = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QPointer<QDialog> m_picker;
};

} // namespace talvoro
