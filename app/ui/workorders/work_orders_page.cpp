/*
 * Shows the work orders in a filterable list with a production breakdown of the selected one, and
 * runs the actions on them: editing, closing, deleting, importing and exporting. The public
 * methods hand a coroutine body to the page context, and the bodies that change orders end in a
 * reload. init() reads parts, customers and machines once and then the orders; load() reads the
 * orders again for the chosen status. refresh() is the single place that turns the members into
 * widgets, so code that changes a member calls it afterwards. Dialogs and writes are awaited, so
 * bodies copy what they need before waiting.
 */
#include "ui/workorders/work_orders_page.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "data/background_job.h"
#include "data/import_workbook.h"
#include "data/session.h"
#include "reports/report_excel.h"
#include "reports/report_files.h"
#include "reports/report_pdf.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/titled_panel.h"
#include "ui/widgets/wrap_layout.h"
#include "ui/workorders/customers_dialog.h"
#include "ui/workorders/import_dialog.h"
#include "ui/workorders/order_dialog.h"
#include "ui/workorders/orders_toolbar_fit.h"
#include "ui/workorders/work_orders_logic.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

GridColumn column(const QString& label, int flex, bool numeric = false)
{
    return GridColumn{label, flex, numeric, std::nullopt};
}

// Only notes the icon's name on the button; restyleToolbar() reads the property and draws the icon
// in the colours in effect.
QPushButton* outlined(const QString& icon, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("iconName", icon);
    return button;
}

// Stores the rows that are not skipped, each order in its own transaction, until the end, a failure or a stop
// between two orders; then reads the customers again and tells the user how far it got. It needs nothing of the
// page: when a lost connection closes the page meanwhile, the notice still comes. The customers read afterwards,
// none when that read failed.
QCoro::Task<std::optional<QList<Customer>>> applyImport(PageContext context, QList<ImportRow> rows,
                                                        QHash<QString, qint64> customerIds,
                                                        std::shared_ptr<ImportStop> stop,
                                                        QPointer<ImportProgressDialog> progress)
{
    // The close of the window waits for the import as a whole, not only for the order under way.
    const WriteHold hold = context.holdWrites();
    WorkOrderRepository orders = context.repository<WorkOrderRepository>();
    // Read once before the first wait, so all orders of one import are stored under the same user.
    const QString user = context.session().userName();
    const int total = importAppliedCount(rows, context.session().isAllowed(Acl::kTagEditCustomers));
    int stored = 0;
    bool stopped = false;
    std::optional<QString> failure;
    try {
        for (const ImportRow& row : rows) {
            if (importSkipped(row, context.session().isAllowed(Acl::kTagEditCustomers)))
                continue;
            // Asked after the skip test and before anything is written for the row. A stop
            // therefore never leaves an order half done, and one requested after the last row to
            // apply does not count as a stop.
            if (stop->requested) {
                stopped = true;
                break;
            }
            std::optional<qint64> customerId;
            if (!row.customer.isEmpty()) {
                // Names are matched exactly as they stand in the row. A name missing from the
                // table is a new customer, and the user's right to add it was checked by
                // importSkipped() above.
                if (customerIds.contains(row.customer)) {
                    customerId = customerIds.value(row.customer);
                } else {
                    const qint64 id = co_await orders.addCustomer(row.customer);
                    // Remembered at once, so a second row with the same new customer takes this id
                    // instead of adding the customer again.
                    customerIds.insert(row.customer, id);
                    customerId = id;
                }
            }
            WorkOrder order;
            order.orderNo = row.orderNo;
            order.customerId = customerId;
            order.partId = row.partId;
            order.target = row.target.value_or(0);
            order.due = row.due.value_or(QDate());
            order.status = OrderStatus::Open;
            order.note = row.note;
            order.machineIds = row.machineIds;
            // With an existing order the row replaces its data under the stored id; otherwise a
            // new order begins now. In both cases the order is stored as open.
            if (row.existingOrder) {
                // The start stays as stored, whatever the page has loaded.
                order.id = row.existingOrder->id;
                co_await orders.update(order, user, OrderStart::keepStored);
            } else {
                order.start = Clock::now();
                co_await orders.insert(order, user);
            }
            // Counted only after the write has finished, so the order that fails is not part of
            // the number in the notice.
            ++stored;
            if (progress)
                progress->showApplied(stored, total);
        }
    } catch (const std::exception& e) {
        // An exception leaves the loop, so the rows after the failing one are not tried. The
        // orders counted so far stay stored.
        failure = friendlyError(e);
    }
    std::optional<QList<Customer>> customers;
    // Read even after a failure or a stop, because customers may have been added before it. This
    // read has its own try, so that its failure does not replace the outcome of the import.
    try {
        customers = co_await orders.customers();
    } catch (const std::exception&) {
        // the page keeps its old list
    }
    // The pointer turns null when the dialog is destroyed, so it is tested again after each wait
    // before it is used.
    if (progress)
        progress->finish();
    context.showMessage(importOutcomeText(stored, total, failure, stopped));
    co_return customers;
}

} // namespace

// Builds the widgets first, then connects them to theme and activation changes, then fills them
// with refresh() and starts the first read. refresh() uses the toolbar cards, both grids and both
// panels, so it must not run before all of them exist.
WorkOrdersPage::WorkOrdersPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"WorkOrdersPage"_s);
    const AppColors colors = AppColors::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(u"workOrdersToolbar"_s);
    // Narrower side padding than the house buttons elsewhere, so that the toolbar needs less width (their icons keep
    // a band before the text).
    toolbar->setStyleSheet(u"#workOrdersToolbar QPushButton { padding: 7px 8px; }"_s);
    // The gap of 12 here and the search width of 240 below are the form OrdersToolbarFit takes as
    // already applied. It sets only differences, so these values must stay equal to kToolbarGap
    // and kToolbarSearchWidth.
    auto* wrap = new WrapLayout(toolbar, 12);
    wrap->setCentred(true);
    m_statusCard = new SelectorCard<std::optional<OrderStatus>>(
        u"DURUM"_s, u"flag"_s, m_status,
        {{OrderStatus::Open, statusLabel(OrderStatus::Open), {}},
         {OrderStatus::Completed, statusLabel(OrderStatus::Completed), {}},
         {OrderStatus::Cancelled, statusLabel(OrderStatus::Cancelled), {}},
         {std::nullopt, u"Tümü"_s, {}}},
        [this](const std::optional<OrderStatus>& s) { setStatusFilter(s); }, toolbar);
    m_statusCard->setFixedWidth(200);
    wrap->addWidget(m_statusCard);
    // Starts without entries; refresh() fills in "Tümü" and the customers each time.
    m_customerCard = new SelectorCard<std::optional<qint64>>(
        u"MÜŞTERİ"_s, u"business"_s, std::nullopt, {}, [this](const std::optional<qint64>& c) { setCustomerFilter(c); },
        toolbar);
    m_customerCard->setFixedWidth(240);
    wrap->addWidget(m_customerCard);
    m_search = new QLineEdit(toolbar);
    m_search->setPlaceholderText(u"İş emri, iş kodu ya da müşteri ara"_s);
    // A placeholder with an empty icon: restyleToolbar() takes the field's first action and gives
    // it the icon, so this action must exist and stay the first.
    m_search->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_search->setFixedWidth(240);
    connect(m_search, &QLineEdit::textChanged, this, &WorkOrdersPage::refresh);
    wrap->addWidget(m_search);
    m_newButton = new QPushButton(u"Yeni iş emri"_s, toolbar);
    styleFilledButton(m_newButton);
    setThemedIcon(m_newButton, u"add"_s, u"@onPrimary"_s, 18);
    // The task is dropped on purpose, as a click handler has nothing to do after it. The other
    // buttons do the same.
    connect(m_newButton, &QPushButton::clicked, this, [this] { (void)editOrder(std::nullopt); });
    wrap->addWidget(m_newButton);
    m_importButton = outlined(u"file_upload"_s, u"Excel'den aktar"_s, toolbar);
    connect(m_importButton, &QPushButton::clicked, this, [this] { (void)importOrders(); });
    wrap->addWidget(m_importButton);
    m_templateButton = outlined(u"file_download"_s, u"Şablonu kaydet"_s, toolbar);
    connect(m_templateButton, &QPushButton::clicked, this, [this] { (void)saveTemplate(); });
    wrap->addWidget(m_templateButton);
    m_customersButton = outlined(u"business"_s, u"Müşteriler"_s, toolbar);
    connect(m_customersButton, &QPushButton::clicked, this, [this] { (void)manageCustomers(); });
    wrap->addWidget(m_customersButton);
    m_pdfButton = outlined(u"picture_as_pdf"_s, u"PDF"_s, toolbar);
    connect(m_pdfButton, &QPushButton::clicked, this, [this] { (void)exportPdf(); });
    wrap->addWidget(m_pdfButton);
    m_excelButton = outlined(u"table_chart"_s, u"Excel"_s, toolbar);
    connect(m_excelButton, &QPushButton::clicked, this, [this] { (void)exportExcel(); });
    wrap->addWidget(m_excelButton);
    // An outlined icon button, as high as the outlined text buttons beside it.
    m_refreshButton = new QToolButton(toolbar);
    m_refreshButton->setIconSize(QSize(20, 20));
    m_refreshButton->setToolTip(u"Yenile"_s);
    m_refreshButton->setFixedSize(34, 34);
    styleOutlinedIconButton(m_refreshButton);
    connect(m_refreshButton, &QToolButton::clicked, this, &WorkOrdersPage::refreshFromUser);
    wrap->addWidget(m_refreshButton);
    // Created after the row is filled. Only these two buttons give up their words when room is
    // short; the others keep theirs and count as fixed width.
    m_toolbarFit = new OrdersToolbarFit(toolbar, wrap, m_search, {m_pdfButton, m_excelButton});
    // The first call draws the icons that the outlined buttons so far know only by name, so it
    // must follow the creation of the buttons and the search action.
    restyleToolbar();
    // After the filled button's own restyle, which was connected first.
    connect(&AppThemes::instance(), &AppThemes::applied, this, &WorkOrdersPage::restyleToolbar);
    // The grids' state colours are taken from the set as their rows are made.
    connect(&AppThemes::instance(), &AppThemes::applied, this, &WorkOrdersPage::refresh);
    column->addWidget(toolbar);

    m_grid = new DataGrid();
    m_listPanel = new TitledPanel({}, m_grid, nullptr, this);
    // The stretch factors 3 and 2 share the height while a breakdown is shown; with the detail
    // panel hidden, the list takes it all.
    column->addWidget(m_listPanel, 3);
    m_detailGrid = new DataGrid();
    // Owned by the page until the detail grid takes it in: a detail that is never cut would leave it behind.
    m_detailFooter = new QLabel(u"Son 14 gün gösteriliyor; toplam bütün günleri içerir."_s, this);
    m_detailFooter->hide();
    setThemedStyleSheet(m_detailFooter, u"color: @mutedText; padding: 6px 12px;"_s);
    m_detailPanel = new TitledPanel({}, m_detailGrid, nullptr, this);
    column->addWidget(m_detailPanel, 2);

    connect(&m_context.active(), &ActiveFlag::changed, this, &WorkOrdersPage::onActive);
    refresh();
    m_context.run(this, {}, init());
}

void WorkOrdersPage::restyleToolbar()
{
    // Icons are drawn in the set's colours, so they are drawn again with each set.
    const AppColors colors = AppColors::of(this);
    for (QPushButton* b : {m_importButton, m_templateButton, m_customersButton, m_pdfButton, m_excelButton})
        setIconBesideText(b, materialIcon(b->property("iconName").toString(), colors.text, 18));
    m_refreshButton->setIcon(materialIcon(u"refresh"_s, colors.text, 20));
    m_search->actions().constFirst()->setIcon(materialIcon(u"search"_s, colors.mutedText, 18));
    // The padding is appended to the sheet the button has at this moment. That sheet must have
    // been set afresh before, or each change of theme would add the rule once more.
    m_newButton->setStyleSheet(m_newButton->styleSheet() + u" QPushButton { padding: 6px 8px; }"_s);
}

CountFormat WorkOrdersPage::format(const QString& partId) const
{
    return countFormatOf(m_formats, partId);
}

QString WorkOrdersPage::machineText(const QString& id) const
{
    return machineTextOf(m_machines, id);
}

bool WorkOrdersPage::canEditCustomers() const
{
    return m_context.session().isAllowed(Acl::kTagEditCustomers);
}

// The grid, the row menu and both exports use this list, so a report holds the orders that pass
// the same customer filter and search as the list on the screen.
QList<OrderView> WorkOrdersPage::visible() const
{
    return visibleOrders(m_views, m_customer, m_search->text());
}

QString WorkOrdersPage::reportTitle() const
{
    return workOrdersReportTitle(m_status, m_customer, m_customers, Clock::today());
}

// Searches only what is loaded, so an order that the status filter kept out of the load is not
// found. The result is a copy and stays valid when a reload replaces the list.
std::optional<OrderView> WorkOrdersPage::viewOf(qint64 id) const
{
    for (const OrderView& v : m_views)
        if (v.order.id == id)
            return v;
    return std::nullopt;
}

// Reads what the page needs besides the orders. The reads run one after another and each result
// goes into its member at once: a failure skips the later reads but keeps what came before it.
// m_starting keeps refreshFromUser() from starting a second run meanwhile.
UiTask WorkOrdersPage::init()
{
    m_starting = true;
    m_startError.reset();
    std::optional<QString> failure;
    try {
        WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
        co_await registerWorkOrderRights(orders, m_context.session().userName());
        PartsRepository parts = m_context.repository<PartsRepository>();
        m_parts = co_await parts.all();
        QMap<QString, CountFormat> formats;
        // One format per part code, so that the grid and the reports can look it up without
        // searching the parts.
        for (const Part& p : m_parts)
            formats.insert(p.partId, p.countFormat);
        m_formats = formats;
        m_customers = co_await orders.customers();
        m_machines = co_await loadOrderMachines(orders);
    } catch (const std::exception& e) {
        failure = u"İş emirleri ekranı yüklenemedi: "_s + friendlyError(e);
    }
    // Kept in the list's place until a start-up read succeeds; the orders are read in every case.
    m_startError = failure;
    // Cleared before refresh(), which would otherwise keep the buttons disabled and the list in
    // its loading state.
    m_starting = false;
    refresh();
    co_await reload();
}

QCoro::Task<void> WorkOrdersPage::reload()
{
    return m_context.run(this, {}, load(), &m_loads);
}

// Serves the refresh button and the page becoming active. After a failed start it repeats the
// whole start, because a plain reload would leave the start error standing; init() ends in a
// reload anyway. The busy test is needed here too, since activation does not go through the
// disabled button.
void WorkOrdersPage::refreshFromUser()
{
    if (m_loading || m_starting)
        return;
    if (m_startError)
        m_context.run(this, {}, init());
    else
        (void)reload();
}

void WorkOrdersPage::onActive(bool active)
{
    if (active)
        refreshFromUser();
}

// The error of the last load is cleared and the loading state shown before the first wait. The new
// views replace the old ones in one step after the read has succeeded.
UiTask WorkOrdersPage::load()
{
    m_loading = true;
    m_loadError.reset();
    refresh();
    // Stays empty for "Tümü", which asks for orders of every status.
    QList<OrderStatus> statuses;
    if (m_status)
        statuses.append(*m_status);
    std::optional<QString> failure;
    QList<OrderView> views;
    try {
        WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
        views = co_await loadOrderViews(orders, statuses);
    } catch (const std::exception& e) {
        failure = u"İş emirleri okunamadı: "_s + friendlyError(e);
    }
    if (failure)
        m_loadError = failure; // the earlier views stay; the list shows the text in their place
    else
        m_views = views;
    // Must come before refresh(), which hands this flag to the grid and enables the buttons by it.
    m_loading = false;
    refresh();
}

// The status is applied when the orders are read, so a change needs a reload. The refresh before
// it shows the new choice on the card without waiting for the read.
void WorkOrdersPage::setStatusFilter(std::optional<OrderStatus> status)
{
    m_status = status;
    refresh();
    (void)reload();
}

// Works on the loaded orders alone, so no read is needed.
void WorkOrdersPage::setCustomerFilter(std::optional<qint64> customerId)
{
    m_customer = customerId;
    refresh();
}

void WorkOrdersPage::setSearch(const QString& text)
{
    // The page reacts through textChanged, just as when the user types, so there is no refresh()
    // here.
    m_search->setText(text);
}

void WorkOrdersPage::selectOrder(qint64 id)
{
    // Kept as an id, not as a row, so the selection follows the order when a reload or a filter
    // moves it to another place.
    m_selected = id;
    refresh();
}

QCoro::Task<void> WorkOrdersPage::editOrder(std::optional<qint64> id)
{
    // Stays empty when no id is given, and the dialog then creates a new order.
    std::optional<WorkOrder> order;
    if (id)
        if (const std::optional<OrderView> v = viewOf(*id))
            order = v->order;
    return m_context.run(this, {}, editBody(order));
}

QCoro::Task<void> WorkOrdersPage::closeOrder(qint64 id, OrderStatus status)
{
    const std::optional<OrderView> v = viewOf(id);
    // An id that is not loaded yields an empty view without an id, on which closeBody() ends at
    // once. deleteOrder() relies on the same test in deleteBody().
    return m_context.run(this, {}, closeBody(v.value_or(OrderView()), status));
}

QCoro::Task<void> WorkOrdersPage::deleteOrder(qint64 id)
{
    const std::optional<OrderView> v = viewOf(id);
    return m_context.run(this, {}, deleteBody(v.value_or(OrderView())));
}

QCoro::Task<void> WorkOrdersPage::manageCustomers()
{
    return m_context.run(this, {}, customersBody());
}

QCoro::Task<void> WorkOrdersPage::exportPdf()
{
    return m_context.run(this, {}, pdfBody());
}

QCoro::Task<void> WorkOrdersPage::exportExcel()
{
    return m_context.run(this, {}, excelBody());
}

QCoro::Task<void> WorkOrdersPage::saveTemplate()
{
    return m_context.run(this, {}, templateBody());
}

QCoro::Task<void> WorkOrdersPage::importOrders()
{
    return m_context.run(this, {}, importBody());
}

namespace {
QCoro::Task<void> storeOrder(WorkOrderRepository orders, WorkOrder order, QString user)
{
    // The id decides: an order read from the store has one, a new order gets none from the
    // dialog's caller.
    if (order.id)
        co_await orders.update(order, user);
    else
        co_await orders.insert(order, user);
}

// Stores under the user of the moment of the write.
OrderDialog::Writer orderWriter(PageContext context)
{
    // The lambda is no coroutine itself. It passes everything to storeOrder() by value, so the
    // running write does not depend on the lambda or its captured context still being there.
    return [context](WorkOrder order) {
        return storeOrder(context.repository<WorkOrderRepository>(), std::move(order), context.session().userName());
    };
}
} // namespace

UiTask WorkOrdersPage::editBody(std::optional<WorkOrder> order)
{
    // Only open orders can be changed; a new order comes without a value and passes.
    if (order && order->status != OrderStatus::Open)
        co_return;
    // Inactive customers are not offered, except the one this order already has. Without that
    // exception, editing an old order could not keep its customer.
    QList<Customer> offered;
    for (const Customer& c : m_customers)
        if (c.active || (order && order->customerId == c.id))
            offered.append(c);
    // The edited order's own number is left out, or saving it unchanged would be refused as
    // already in use. The set is built from the loaded orders.
    QSet<QString> inUse;
    for (const OrderView& v : m_views)
        if (!order || v.order.id != order->id)
            inUse.insert(v.order.orderNo);
    DialogHandle<OrderDialog> dialog(new OrderDialog(order, m_parts, offered, m_machines, inUse, this));
    // The dialog writes and stays open when that fails, so the typed order is not lost; when a dropped connection
    // closes the page under the write, the notice says it was not stored.
    dialog->setWriter(orderWriter(m_context));
    dialog->setNoticeWhenGone(m_context.messages());
    // The writer must be set before this point: without one the dialog would close with a result
    // that nothing here stores.
    co_await openAndWait(dialog.get());
    // Stored, or left after a failure: one that another client's change refused (the order completed or deleted
    // meanwhile) leaves the list showing the order as it now stands.
    if (dialog && dialog->writeTried())
        co_await reload();
}

// Completes or cancels an order after a question that names what was produced against the target.
// Both end the order for good, so anything but an open order with an id is turned away before
// asking.
UiTask WorkOrdersPage::closeBody(OrderView view, OrderStatus status)
{
    if (!view.order.id || view.order.status != OrderStatus::Open)
        co_return;
    const CountFormat f = format(view.order.partId);
    const bool completing = status == OrderStatus::Completed;
    const QString text = view.order.orderNo + u" • "_s + view.order.partId + u" • "_s + f.format(view.produced())
        + u" / "_s + f.withUnit(view.order.target) + u"\n\n"_s + (completing ? u"Tamamlanan"_s : u"İptal edilen"_s)
        + u" iş emri yeniden açılamaz; gerekirse yeni iş emri açılır."_s;
    // The last argument is true for cancelling, as in deleteBody(), and false for completing.
    const bool yes = co_await askConfirm(this, completing ? u"İş emrini tamamla"_s : u"İş emrini iptal et"_s, text,
                                         completing ? u"Tamamla"_s : u"İptal et"_s, !completing);
    if (!yes)
        co_return;
    WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
    QCoro::Task<bool> closing = writeAndTell(orders.close(*view.order.id, status, m_context.session().userName()),
                                             u"İş emri kapatılamadı"_s, &m_context.messages());
    co_await closing;
    // Runs whether the write succeeded or not, so that the list shows what is stored now, for
    // instance after another client changed the order while the question was open.
    co_await reload();
}

// Unlike closeBody() this takes an order of any status, which is why the row menu leaves "Sil"
// enabled for closed orders.
UiTask WorkOrdersPage::deleteBody(OrderView view)
{
    if (!view.order.id)
        co_return;
    const QString text = view.order.orderNo + u" • "_s + view.order.partId
        + u"\n\nİş emri silinsin mi? Önceki hali kayıt defterine (workorders_log) yazılır."_s;
    const bool yes = co_await askConfirm(this, u"İş emrini sil"_s, text, u"Sil"_s, true);
    if (!yes)
        co_return;
    WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
    QCoro::Task<bool> removing = writeAndTell(orders.remove(*view.order.id, m_context.session().userName()),
                                              u"İş emri silinemedi"_s, &m_context.messages());
    co_await removing;
    co_await reload();
}

UiTask WorkOrdersPage::customersBody()
{
    DialogHandle<CustomersDialog> dialog(new CustomersDialog(m_context, canEditCustomers(), this));
    // The dialog's result is not used. The customers are read again after it in any case, and if
    // that fails the page keeps its old list and shows a message.
    co_await openAndWait(dialog.get());
    try {
        WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
        m_customers = co_await orders.customers();
    } catch (const std::exception& e) {
        m_context.showMessage(u"Müşteriler okunamadı: "_s + friendlyError(e));
    }
    bool listed = false;
    for (const Customer& c : m_customers)
        listed = listed || c.id == m_customer;
    // A filter on a customer who is gone from the list would hide all orders without a matching
    // entry on the card, so it falls back to "Tümü". Without a filter this changes nothing.
    if (!listed)
        m_customer.reset();
    refresh();
    // The views carry the customer names themselves, so a renamed customer shows in the list only
    // after the orders are read again.
    co_await reload();
}

UiTask WorkOrdersPage::pdfBody()
{
    // The rows and the title are both taken before the first wait. A filter changed while the
    // report is being made therefore cannot pair one selection's title with another's rows.
    const QList<OrderView> shown = visible();
    if (shown.isEmpty()) {
        m_context.showMessage(u"Raporlanacak iş emri yok."_s);
        co_return;
    }
    const QString title = reportTitle();
    QByteArray bytes;
    try {
        bytes = co_await ReportPdf::workOrders(title, shown, m_formats);
    } catch (const std::exception& e) {
        friendlyError(e); // logged; the action ends without a message
        co_return;
    }
    QWidget* host = window();
    co_await ReportPreview::show(m_context, host, title, bytes);
}

UiTask WorkOrdersPage::excelBody()
{
    const QList<OrderView> shown = visible();
    if (shown.isEmpty()) {
        m_context.showMessage(u"Raporlanacak iş emri yok."_s);
        co_return;
    }
    // The workbook is complete before the user is asked for a path, so it holds the orders as
    // listed when the button was pressed.
    saveAndOpen(u"Is_Emirleri_"_s + sqlDate(Clock::today()) + u".xlsx"_s,
                ReportExcel::workOrders(reportTitle(), shown, m_formats));
}

UiTask WorkOrdersPage::templateBody()
{
    saveAndOpen(kImportTemplateName, importTemplate());
    // Nothing is awaited here; this statement makes the function a coroutine, so that it returns a
    // UiTask like the other bodies.
    co_return;
}

// Asks for a path, writes the file and opens it; a step that fails ends the rest with a message. A
// dismissed file dialog ends it silently.
void WorkOrdersPage::saveAndOpen(const QString& suggestedName, const QByteArray& bytes)
{
    const std::optional<QString> chosen = m_context.files().saveFileInLastFolder(
        this, u"Kaydet"_s, suggestedName, {FileTypeGroup{u"Excel"_s, {u"xlsx"_s}}});
    if (!chosen)
        return;
    // The typed name may lack the extension, so the path written and opened is this one, not the
    // chosen one.
    const QString path = withExtension(*chosen, u".xlsx"_s);
    try {
        // An AppError brings its own text for the user and is shown as it is; other exceptions are
        // first turned into one by friendlyError().
        saveFileAtomically(path, bytes);
    } catch (const AppError& e) {
        m_context.showMessage(e.message());
        return;
    } catch (const std::exception& e) {
        m_context.showMessage(u"Dosya kaydedilemedi: "_s + friendlyError(e));
        return;
    }
    // The file is already written at this point, so the message says that it was saved and gives
    // the path for opening it by hand.
    if (!m_context.urls().openUrl(QUrl::fromLocalFile(path)))
        m_context.showMessage(u"Dosya kaydedildi ama açılamadı: "_s + QDir::toNativeSeparators(path));
}

// Goes through four stages: choose a file, read it in the background, show the rows for approval,
// store them. m_importing is set after the choice and stays set through all waits, so a second
// import cannot start; each way out from then on must clear it and call refresh(), or the import
// button stays disabled.
UiTask WorkOrdersPage::importBody()
{
    if (m_importing)
        co_return;
    const std::optional<QString> path =
        m_context.files().openFile(this, u"Excel'den aktar"_s, {FileTypeGroup{u"Excel"_s, {u"xlsx"_s}}});
    if (!path)
        co_return;
    m_importing = true;
    refresh();
    ImportLookups lookups;
    for (const Customer& c : m_customers)
        lookups.customers.append(c.name);
    // Ids first, then texts: a text equal to another machine's id leads to the machine with that text.
    for (const MachineEntry& m : m_machines)
        lookups.machines.insert(m.id, m.id);
    for (const MachineEntry& m : m_machines)
        lookups.machines.insert(m.text, m.id);
    for (const Part& p : m_parts)
        lookups.partCodes.insert(p.partId);
    // Shared ownership, because applyImport() can go on after the page and its dialogs are gone
    // and still asks this flag before each order.
    const auto stop = std::make_shared<ImportStop>();
    DialogHandle<ImportProgressDialog> reading(new ImportProgressDialog(stop, this));
    reading->open();
    QList<ImportRow> rows;
    std::optional<QString> failure;
    try {
        WorkOrderRepository orders = m_context.repository<WorkOrderRepository>();
        const QHash<QString, WorkOrder> stored = co_await orders.byOrderNo();
        // Keyed by order number, with the id, whether the order is open and its status text, so
        // the reader can judge a row without asking the database.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            lookups.orders.insert(it.key(),
                                  ImportOrderRef{it.value().id.value_or(0), it.value().status == OrderStatus::Open,
                                                 statusLabel(it.value().status)});
        // A large workbook takes seconds to read: the window goes on meanwhile.
        std::function<QList<ImportRow>()> read = std::bind(&readImportFile, *path, lookups);
        // The path and the lookups were copied into the function, so the background work does not
        // touch members that the page may change meanwhile.
        rows = co_await inBackground(std::move(read));
    } catch (const AppError& e) {
        failure = u"Dosya okunamadı: "_s + e.message();
    } catch (const std::exception& e) {
        failure = u"Dosya okunamadı: "_s + friendlyError(e);
    }
    // The dialog may be gone after the wait. It is finished on success and failure alike, before
    // any message or the next dialog appears.
    if (reading)
        reading->finish();
    // A failure and a file without rows end the same way; only the text differs.
    if (failure || rows.isEmpty()) {
        m_context.showMessage(failure.value_or(u"Dosyada iş emri satırı yok."_s));
        m_importing = false;
        refresh();
        co_return;
    }
    const bool mayAdd = canEditCustomers();
    // A copy that goes into the dialog's text lookup, so the dialog does not depend on the page's
    // list.
    QList<MachineEntry> machines = m_machines;
    DialogHandle<ImportDialog> dialog(
        new ImportDialog(rows, mayAdd, std::bind(&machineTextOf, machines, std::placeholders::_1), this));
    const int answer = co_await openAndWait(dialog.get());
    // The handle is empty when the dialog was destroyed during the wait, for instance together
    // with the page; that counts as not accepted.
    if (!dialog || answer != QDialog::Accepted) {
        m_importing = false;
        refresh();
        co_return;
    }

    // Maps the known names to ids; applyImport() adds a customer for a name that is not in here.
    QHash<QString, qint64> customerIds;
    for (const Customer& c : m_customers)
        customerIds.insert(c.name, c.id);
    DialogHandle<ImportProgressDialog> applying(new ImportProgressDialog(stop, this));
    // Set before the dialog opens, so that it starts at 0 of the total instead of without numbers.
    applying->showApplied(0, importAppliedCount(rows, mayAdd));
    applying->open();
    const QPointer<ImportProgressDialog> progress(applying.get());
    const std::optional<QList<Customer>> customers = co_await applyImport(m_context, rows, customerIds, stop, progress);
    // Empty when the customers could not be read afterwards; the old list then stays.
    if (customers)
        m_customers = *customers;
    m_importing = false;
    refresh();
    co_await reload();
}

// Opens the menu of one row and runs the chosen action. The row is looked up in the list as
// filtered now, so an index that no longer fits ends here.
UiTask WorkOrdersPage::rowMenu(int row, QPoint windowPoint)
{
    const QList<OrderView> shown = visible();
    if (row < 0 || row >= shown.size())
        co_return;
    // Copied before the menu is awaited, as a reload may replace the orders while it is open.
    const OrderView view = shown[row];
    const bool open = view.order.status == OrderStatus::Open;
    AppMenuOptions edit;
    edit.icon = u"edit"_s;
    edit.enabled = open;
    AppMenuOptions complete;
    complete.icon = u"check_circle"_s;
    complete.enabled = open;
    AppMenuOptions cancel;
    cancel.icon = u"block"_s;
    cancel.enabled = open;
    AppMenuOptions remove;
    remove.icon = u"delete"_s;
    remove.danger = true;
    // The numbers 0 to 3 are the values tested below, so an entry and its branch must change
    // together; the last branch, deleting, takes whatever is not 0, 1 or 2.
    const QList<AppMenuItem<int>> items{appMenuItem(u"Düzenle"_s, 0, edit), appMenuItem(u"Tamamla"_s, 1, complete),
                                        appMenuItem(u"İptal et"_s, 2, cancel), appMenuItem(u"Sil"_s, 3, remove)};
    const std::optional<int> chosen = co_await showAppMenu(this, windowPoint, items);
    if (!chosen || !view.order.id)
        co_return;
    // The actions get the id rather than the copied view and look the order up again, so they
    // start from what is loaded when the choice is made.
    const qint64 id = *view.order.id;
    if (*chosen == 0)
        co_await editOrder(id);
    else if (*chosen == 1)
        co_await closeOrder(id, OrderStatus::Completed);
    else if (*chosen == 2)
        co_await closeOrder(id, OrderStatus::Cancelled);
    else
        co_await deleteOrder(id);
}

// Rebuilds what the page shows from its members: button states, filter cards, the list and the
// breakdown. It reads nothing from the database, so it can be called after each change, even while
// a load is running.
void WorkOrdersPage::refresh()
{
    const AppColors colors = AppColors::of(this);
    const bool busy = m_loading || m_starting;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_newButton, m_importButton, m_pdfButton, m_excelButton, m_refreshButton})
        w->setEnabled(!busy);
    // Set again after the loop, because this button must also stay disabled while an import runs.
    m_importButton->setEnabled(!busy && !m_importing);
    m_statusCard->setValue(m_status);
    // Inactive customers are listed here, unlike in editBody(), so that their existing orders can
    // still be filtered.
    QList<SelectorItem<std::optional<qint64>>> customerItems{{std::nullopt, u"Tümü"_s, {}}};
    for (const Customer& c : m_customers)
        customerItems.append({c.id, c.name, {}});
    m_customerCard->setItems(customerItems);
    m_customerCard->setValue(m_customer);

    const QList<OrderView> shown = visible();
    m_listPanel->setTitle(u"İş emirleri ("_s + QString::number(shown.size()) + u")"_s);
    DataGridConfig config;
    // The columns and the cells returned below must keep the same number and order, ten each.
    config.columns = {column(u"İş emri"_s, 9),     column(u"Müşteri"_s, 12),       column(u"İş kodu"_s, 9),
                      column(u"Hedef"_s, 8, true), column(u"Üretilen"_s, 7, true), column(u"Kalan"_s, 7, true),
                      column(u"%"_s, 5, true),     column(u"Termin"_s, 7),         column(u"Tahmini bitiş"_s, 7),
                      column(u"Durum"_s, 8)};
    config.rowCount = int(shown.size());
    config.rowHeight = 38;
    config.loading = m_loading || m_starting;
    config.error = errorText();
    config.emptyText = u"İş emri yok."_s;
    const QMap<QString, CountFormat> formats = m_formats;
    // The grid calls this after refresh() has returned, so it captures copies: row i belongs to
    // the list this configuration was made from, even if m_views changes later.
    config.cells = [shown, formats, colors](int i) {
        const OrderView& v = shown[i];
        const CountFormat f = countFormatOf(formats, v.order.partId);
        const bool open = v.order.status == OrderStatus::Open;
        GridCell part(v.order.partId);
        part.tooltip = v.order.partText;
        const StatusText status = orderStatusCell(v);
        GridCell statusCell(status.text);
        statusCell.bold = status.bold();
        statusCell.color = statusToneColor(status.tone, colors);
        // A closed order shows dashes for produced, remaining and percent. For an open one a
        // remaining quantity below zero reads as 0, so -20 shows 0, and the percent is rounded to
        // a whole number, so 99.5 shows "%100".
        return QList<GridCell>{
            GridCell(v.order.orderNo),
            GridCell(v.order.customerName.value_or(u"—"_s)),
            part,
            GridCell(f.withUnit(v.order.target)),
            GridCell(open ? f.format(v.produced()) : u"—"_s),
            GridCell(open ? f.format(std::max(0.0, v.remaining())) : u"—"_s),
            GridCell(open ? u"%"_s + QString::number(qRound64(v.percent())) : u"—"_s),
            GridCell(formatDmy(v.order.due)),
            GridCell(v.finish ? formatDmy(*v.finish) : u"—"_s),
            statusCell,
        };
    };
    const std::optional<qint64> selected = m_selected;
    // Tests that something is selected first; otherwise an order without an id would equal the
    // empty selection and be marked.
    config.selected = [shown, selected](int i) {
        return selected && shown[i].order.id == selected;
    };
    config.onTap = [this, shown](int i) {
        if (shown[i].order.id)
            selectOrder(*shown[i].order.id);
    };
    // Only open orders react, matching the disabled "Düzenle" entry in the row menu.
    config.onDoubleTap = [this, shown](int i) {
        if (shown[i].order.status == OrderStatus::Open)
            (void)editOrder(shown[i].order.id);
    };
    config.trailing = [](int) {
        return rowActionsCell();
    };
    // The grid reports a screen position, while the menu takes a point of the window, hence the
    // conversion.
    config.onTrailingTap = [this](int i, QPoint global) {
        m_context.run(this, {}, rowMenu(i, window()->mapFromGlobal(global)));
    };
    m_grid->setConfig(config);
    refreshDetail(shown);
}

// Looks for the selected order among the shown ones only, so filtering it out hides the breakdown.
// The selection itself is kept, and the panel returns when the order is listed again. An order
// without progress data has no breakdown.
void WorkOrdersPage::refreshDetail(const QList<OrderView>& shown)
{
    std::optional<OrderView> view;
    for (const OrderView& v : shown)
        if (m_selected && v.order.id == m_selected && v.progress)
            view = v;
    m_detailPanel->setVisible(view.has_value());
    if (!view)
        return;
    const QList<MachineEntry> machines = m_machines;
    // Holds its own copy of the machines, because the grid's cell function below keeps using it
    // after this method has ended.
    const auto text = [machines](const QString& id) {
        return machineTextOf(machines, id);
    };
    const OrderProgress progress = *view->progress;
    const OrderDetail detail = orderDetail(progress, text);
    const CountFormat f = format(view->order.partId);
    m_detailPanel->setTitle(orderDetailTitle(view->order, text));
    DataGridConfig config;
    config.columns.append(column(u"Makina"_s, 10));
    // One column per shown day between the machine and the total; the cell function adds its cells
    // in the same order, so the two must stay in step.
    for (const QDate& day : detail.shownDays)
        config.columns.append(column(detailDayLabel(day), 5, true));
    config.columns.append(column(u"Toplam"_s, 7, true));
    config.rowCount = int(detail.machineIds.size());
    config.rowHeight = 38;
    config.emptyText = u"Bu iş emrine henüz üretim sayılmadı."_s;
    config.cells = [detail, progress, f, text](int i) {
        const QString& id = detail.machineIds[i];
        QList<GridCell> cells{GridCell(text(id))};
        // Collects the days on which this machine has an entry. A day without one stays blank,
        // while a recorded quantity of zero is written as a number.
        QList<QDate> days;
        for (const OrderProgress::MachineDays& m : progress.perMachineDay())
            if (m.machineId == id)
                for (const OrderProgress::DayQuantity& d : m.days)
                    days.append(d.day);
        for (const QDate& day : detail.shownDays)
            cells.append(days.contains(day) ? formatFixed(progress.onMachineDay(id, day), f.decimals()) : QString());
        // Covers all days, not just the columns: with 16 days of 10 each, the 14 cells add up to
        // 140 and the total reads 160. The footer tells the user so.
        cells.append(f.format(machineTotal(progress, id)));
        return cells;
    };
    m_detailFooter->setVisible(detail.cut());
    // Handed over only when days were cut; otherwise the grid gets no footer and the label stays
    // hidden.
    config.footer = detail.cut() ? m_detailFooter : nullptr;
    m_detailGrid->setConfig(config);
}

} // namespace talvoro
