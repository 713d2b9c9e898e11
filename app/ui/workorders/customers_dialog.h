#pragma once

#include "data/workorder_repository.h"
#include "ui/app_dialog.h"
#include "ui/page_context.h"

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace talvoro {

class DataGrid;

// Adds a customer or changes one's name, note and active flag; refuses a name another listed customer has. With a
// writer it closes only once the writer has stored the customer: a failed write shows in the editor and the input
// stays for another try.
class CustomerEditor : public AppDialog {
    Q_OBJECT
public:
    using Writer = DialogWriter<QString, std::optional<QString>, bool>;

    CustomerEditor(std::optional<Customer> customer, QList<Customer> listed, QWidget* parent = nullptr);
    void setWriter(Writer writer) { m_writer = std::move(writer); }

    QString name() const;
    std::optional<QString> note() const;
    bool active() const;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* noteEdit() const { return m_note; }
    QCheckBox* activeBox() const { return m_active; }
    QLabel* problemLabel() const { return m_problem; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void refresh();
    void save();
    void writeStateChanged() override { refresh(); }

    Writer m_writer;
    std::optional<Customer> m_customer;
    QList<Customer> m_listed;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_note = nullptr;
    QCheckBox* m_active = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The customers of the work orders; a user with the customer-editing right adds and changes them here.
class CustomersDialog : public AppDialog {
    Q_OBJECT
public:
    CustomersDialog(PageContext context, bool mayEdit, QWidget* parent = nullptr);

    // Opens the editor for a customer, or for a new one, and saves what it returns (tests await it).
    QCoro::Task<void> edit(std::optional<Customer> customer);
    QCoro::Task<void> reload();

    bool loading() const { return m_loading; }
    const QList<Customer>& customers() const { return m_customers; }
    std::optional<QString> error() const { return m_error; }
    DataGrid* grid() const { return m_grid; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* closeButton() const { return m_close; }
    CustomerEditor* openEditor() const { return m_editor; }

private:
    UiTask load();
    UiTask editBody(std::optional<Customer> customer);
    void refresh();

    PageContext m_context;
    bool m_mayEdit;
    QList<Customer> m_customers;
    bool m_loading = true;
    std::optional<QString> m_error;
    DataGrid* m_grid = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_footer = nullptr;
    QPointer<CustomerEditor> m_editor;
};

} // namespace talvoro
