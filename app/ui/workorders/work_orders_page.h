/*
 * Declares the page's state, its widgets and the operations callers can start on it. Loaded
 * orders, customers, machines and parts are members, next to the two filters and the selected
 * order's id. Public operations return QCoro tasks that a caller can await and name an order by
 * id, while the private bodies for editing, closing and deleting take the order's data itself.
 * Start-up and the order load keep separate flags and errors, and errorText() merges the errors
 * into one answer.
 */
#pragma once

#include "data/order_machines.h"
#include "data/parts_repository.h"
#include "data/workorder_progress.h"
#include "ui/page_context.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/page_frame.h"

#include <QMap>

#include <optional>

// Pointers need no more than these declarations here; code that calls into the widgets must
// include their headers.
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace talvoro {

class DataGrid;
class OrdersToolbarFit;
class TitledPanel;

// The work orders with their progress, remaining quantity, estimated finish and risk: filters, the production
// of one order per machine and day, the order and customer dialogs, the import, and the PDF and XLSX exports.
class WorkOrdersPage : public PageFrame {
    Q_OBJECT
public:
    explicit WorkOrdersPage(PageContext context, QWidget* parent = nullptr);

    // The order load (tests await it); "Yenile", F5 and activation run the start-up reads again after they failed.
    QCoro::Task<void> reload();
    void refreshFromUser();
    void setStatusFilter(std::optional<OrderStatus> status);
    void setCustomerFilter(std::optional<qint64> customerId);
    void setSearch(const QString& text);
    void selectOrder(qint64 id);

    // The id is optional so that a call can be made without an existing order; editBody takes an
    // optional order in the same way.
    QCoro::Task<void> editOrder(std::optional<qint64> id);
    QCoro::Task<void> closeOrder(qint64 id, OrderStatus status);
    QCoro::Task<void> deleteOrder(qint64 id);
    QCoro::Task<void> manageCustomers();
    QCoro::Task<void> exportPdf();
    QCoro::Task<void> exportExcel();
    QCoro::Task<void> saveTemplate();
    QCoro::Task<void> importOrders();

    bool loading() const { return m_loading; }
    bool importing() const { return m_importing; }
    bool starting() const { return m_starting; }
    // A start-up error hides a load error: with both set, the start-up text is returned, and the
    // load text appears once m_startError is empty. With neither set the result is empty.
    std::optional<QString> errorText() const { return m_startError ? m_startError : m_loadError; }
    // Returns a reference to the member, so a caller that keeps it across a co_await may find
    // other contents afterwards; copy the list if it must stay the same.
    const QList<OrderView>& views() const { return m_views; }
    QList<OrderView> visible() const;
    const QList<Customer>& customers() const { return m_customers; }
    const QList<MachineEntry>& machines() const { return m_machines; }
    std::optional<OrderStatus> statusFilter() const { return m_status; }
    std::optional<qint64> customerFilter() const { return m_customer; }
    std::optional<qint64> selectedOrder() const { return m_selected; }
    QString reportTitle() const;

    // The widget accessors return the raw member, which is null until the widget has been
    // assigned.
    DataGrid* grid() const { return m_grid; }
    DataGrid* detailGrid() const { return m_detailGrid; }
    TitledPanel* listPanel() const { return m_listPanel; }
    TitledPanel* detailPanel() const { return m_detailPanel; }
    QLabel* detailFooter() const { return m_detailFooter; }
    QLineEdit* searchEdit() const { return m_search; }
    QPushButton* newButton() const { return m_newButton; }
    QPushButton* importButton() const { return m_importButton; }
    QPushButton* pdfButton() const { return m_pdfButton; }
    QPushButton* excelButton() const { return m_excelButton; }
    QToolButton* refreshButton() const { return m_refreshButton; }
    OrdersToolbarFit* toolbarFit() const { return m_toolbarFit; }

private:
    UiTask init();
    UiTask load();
    UiTask editBody(std::optional<WorkOrder> order);
    // The view is passed by value, so replacing m_views while the task is suspended does not
    // change the order it works on.
    UiTask closeBody(OrderView view, OrderStatus status);
    UiTask deleteBody(OrderView view);
    UiTask customersBody();
    UiTask pdfBody();
    UiTask excelBody();
    UiTask templateBody();
    UiTask importBody();
    UiTask rowMenu(int row, QPoint windowPoint);
    // Saves bytes where the user chooses (".xlsx" added when missing) and opens the file.
    void saveAndOpen(const QString& suggestedName, const QByteArray& bytes);
    // Returns a copy, or an empty optional so that an id without a view can be reported; check it
    // before use.
    std::optional<OrderView> viewOf(qint64 id) const;
    CountFormat format(const QString& partId) const;
    QString machineText(const QString& id) const;
    bool canEditCustomers() const;
    void onActive(bool active);
    void refresh();
    void restyleToolbar();
    void refreshDetail(const QList<OrderView>& shown);

    PageContext m_context;
    LoadSequence m_loads;
    // A new page starts filtered to open orders, while the customer filter below starts empty.
    std::optional<OrderStatus> m_status = OrderStatus::Open;
    std::optional<qint64> m_customer;
    QList<Customer> m_customers;
    QList<Part> m_parts;
    QMap<QString, CountFormat> m_formats;
    QList<MachineEntry> m_machines;
    QList<OrderView> m_views;
    // Kept as an id, not a row or pointer, so replacing or reordering m_views cannot leave it
    // dangling.
    std::optional<qint64> m_selected;
    // Both flags start true, so a new page reports itself as busy before any read has finished and
    // its empty lists are not mistaken for a result.
    bool m_loading = true;
    bool m_starting = true;
    bool m_importing = false; // from the file's choice to the end of the apply
    // Kept apart from the load error so that clearing one does not lose the other.
    std::optional<QString> m_startError;
    std::optional<QString> m_loadError;

    SelectorCard<std::optional<OrderStatus>>* m_statusCard = nullptr;
    SelectorCard<std::optional<qint64>>* m_customerCard = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_templateButton = nullptr;
    QPushButton* m_customersButton = nullptr;
    QPushButton* m_pdfButton = nullptr;
    QPushButton* m_excelButton = nullptr;
    QToolButton* m_refreshButton = nullptr;
    OrdersToolbarFit* m_toolbarFit = nullptr;
    TitledPanel* m_listPanel = nullptr;
    DataGrid* m_grid = nullptr;
    TitledPanel* m_detailPanel = nullptr;
    DataGrid* m_detailGrid = nullptr;
    QLabel* m_detailFooter = nullptr;
};

} // namespace talvoro
