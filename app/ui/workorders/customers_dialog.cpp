/*
 * Shows the customers in a grid and adds or edits one in a second dialog. load() reads the list
 * into m_customers, and refresh() builds the grid's whole config from that list, the loading flag
 * and the error. editBody() opens a CustomerEditor on the current list, gives it a writer that
 * stores through the repository, and reloads once a write was tried. Without the right to edit,
 * there is no new button and no double tap, and editBody() returns at once.
 */
#include "ui/workorders/customers_dialog.h"

#include "core/friendly_error.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/icons.h"
#include "ui/workorders/work_orders_logic.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

// No customer means a new one. The listed customers are the editor's own copy, so a name is
// checked against the list as it was when the editor opened.
CustomerEditor::CustomerEditor(std::optional<Customer> customer, QList<Customer> listed, QWidget* parent)
    : AppDialog(parent), m_customer(std::move(customer)), m_listed(std::move(listed))
{
    setWindowTitle(m_customer ? u"Müşteriyi düzenle"_s : u"Yeni müşteri"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addWidget(dialogTitle(windowTitle(), this));
    layout->addWidget(new QLabel(u"Müşteri adı"_s, this));
    m_name = new QLineEdit(m_customer ? m_customer->name : QString(), this);
    m_name->setMaxLength(100);
    layout->addWidget(m_name);
    layout->addWidget(new QLabel(u"Not"_s, this));
    m_note = new QLineEdit(m_customer ? m_customer->note.value_or(QString()) : QString(), this);
    m_note->setMaxLength(500);
    layout->addWidget(m_note);
    m_active = new QCheckBox(u"Aktif"_s, this);
    // A new customer starts as active: the box is ticked but hidden, and active() answers true
    // without reading it.
    m_active->setChecked(!m_customer || m_customer->active);
    m_active->setVisible(m_customer.has_value());
    layout->addWidget(m_active);
    if (m_customer) {
        auto* hint = new QLabel(u"Pasif müşteri yeni iş emrinde seçilemez."_s, this);
        setThemedStyleSheet(hint, u"color: @mutedText; margin-left: 24px;"_s);
        layout->addWidget(hint);
    }
    // The text here is only a start: refresh(), called at the end, sets it anew and hides the
    // label while there is no problem.
    m_problem = new QLabel(u"Bu müşteri adı var."_s, this);
    setThemedStyleSheet(m_problem, u"color: @error;"_s);
    layout->addWidget(m_problem);
    layout->addLayout(dialogButtons(this, u"İptal"_s, u"Kaydet"_s, &m_cancel, &m_save));
    m_save->setDefault(true); // Enter in the name saves; it never cancels
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CustomerEditor::save);
    connect(m_name, &QLineEdit::textChanged, this, &CustomerEditor::refresh);
    // 420 for the fields plus the 24 margin on each side.
    setFixedWidth(420 + 48);
    m_name->setFocus();
    refresh();
}

QString CustomerEditor::name() const
{
    return m_name->text().trimmed();
}

std::optional<QString> CustomerEditor::note() const
{
    const QString note = m_note->text().trimmed();
    // A note of blanks only counts as no note, so it is handed on as no value rather than as an
    // empty text.
    return note.isEmpty() ? std::nullopt : std::optional<QString>(note);
}

bool CustomerEditor::active() const
{
    return !m_customer || m_active->isChecked();
}

void CustomerEditor::save()
{
    // The button's state carries the whole rule set in refresh(): a name that is not blank, not
    // taken, and no write under way. Testing it here keeps that rule for a call that doesn't come
    // from a click.
    if (!m_save->isEnabled())
        return;
    writeOrAccept(m_writer, name(), note(), active());
}

void CustomerEditor::refresh()
{
    const QString trimmed = name();
    // Tells the name check which customer is being edited; none for a new one.
    const std::optional<qint64> id = m_customer ? std::optional<qint64>(m_customer->id) : std::nullopt;
    const bool taken = !trimmed.isEmpty() && customerNameTaken(m_listed, id, trimmed);
    // A taken name goes before the message of a failed write, which shows again once the name is
    // free. With neither, the text is empty and the label hidden.
    m_problem->setText(taken ? u"Bu müşteri adı var."_s : writeFailed().value_or(QString()));
    m_problem->setVisible(taken || writeFailed());
    // While a write runs the fields are locked, so what they show stays what was handed to the
    // writer; the cancel button is locked with them.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_note, m_active, m_cancel})
        w->setEnabled(!busy());
    m_save->setEnabled(!trimmed.isEmpty() && !taken && !busy());
}

CustomersDialog::CustomersDialog(PageContext context, bool mayEdit, QWidget* parent)
    : AppDialog(parent), m_context(std::move(context)), m_mayEdit(mayEdit)
{
    setWindowTitle(u"Müşteriler"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(dialogTitle(u"Müşteriler"_s, this));
    titleRow->addStretch();
    if (m_mayEdit) {
        m_new = new QPushButton(u"Yeni müşteri"_s, this);
        styleFilledButton(m_new);
        setThemedIcon(m_new, u"add"_s, u"@onPrimary"_s, 18);
        connect(m_new, &QPushButton::clicked, this, [this] { (void)edit(std::nullopt); });
        titleRow->addWidget(m_new);
    }
    layout->addLayout(titleRow);
    m_grid = new DataGrid(this);
    m_grid->setFixedSize(560, 420);
    layout->addWidget(m_grid);
    if (!m_mayEdit) {
        // Not added to this dialog's layout: refresh() hands it to the grid as its footer.
        m_footer = new QLabel(u"Müşteri listesini değiştirmek için \"Müşteri Düzenle\" yetkisi gerekir."_s, this);
        setThemedStyleSheet(m_footer, u"color: @mutedText;"_s);
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    m_close = new QPushButton(u"Kapat"_s, this);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Gives the grid a config before the first read has ended.
    refresh();
    (void)reload();
}

QCoro::Task<void> CustomersDialog::reload()
{
    return m_context.run(this, {}, load());
}

QCoro::Task<void> CustomersDialog::edit(std::optional<Customer> customer)
{
    return m_context.run(this, {}, editBody(std::move(customer)));
}

UiTask CustomersDialog::load()
{
    try {
        WorkOrderRepository repo = m_context.repository<WorkOrderRepository>();
        m_customers = co_await repo.customers();
        m_error.reset(); // a successful reload clears an earlier failure
    } catch (const std::exception& e) {
        // m_customers keeps the last list read, so after a failed reload the grid gets both the
        // error and the earlier rows.
        m_error = u"Müşteriler okunamadı: "_s + friendlyError(e);
    }
    // Cleared after a failure too, or the new button would stay off. load() doesn't raise the flag
    // itself, so the reload after an edit leaves the earlier rows in place while it reads.
    m_loading = false;
    refresh();
}

namespace {
// Takes its arguments by value because a coroutine keeps only its own parameters across a wait:
// the name and note reach the writer as references, which may be gone when the store resumes.
QCoro::Task<void> storeCustomer(WorkOrderRepository orders, QString name, std::optional<qint64> id,
                                std::optional<QString> note, bool active)
{
    co_await orders.saveCustomer(name, id, note, active);
}
} // namespace

UiTask CustomersDialog::editBody(std::optional<Customer> customer)
{
    // Before the first read ends, m_customers can't yet tell the editor which names are taken.
    if (!m_mayEdit || m_loading)
        co_return;
    DialogHandle<CustomerEditor> editor(new CustomerEditor(customer, m_customers, this));
    const std::optional<qint64> id = customer ? std::optional<qint64>(customer->id) : std::nullopt;
    // The editor writes and stays open when that fails, so the typed customer is not lost.
    editor->setWriter({[context = m_context, id](const QString& name, const std::optional<QString>& note, bool active) {
                           // The writer itself is no coroutine: it copies what it needs into
                           // storeCustomer() and returns that task, so its captures aren't used
                           // after a wait.
                           return storeCustomer(context.repository<WorkOrderRepository>(), name, id, note, active);
                       },
                       u"Müşteri kaydedilemedi"_s});
    editor->setNoticeWhenGone(m_context.messages());
    m_editor = editor.get();
    co_await openAndWait(editor.get());
    if (editor && editor->writeTried()) // stored, or the user left after a failure
        co_await reload();
}

void CustomersDialog::refresh()
{
    // The button exists only with the right to edit. It is off for as long as editBody() would
    // turn the call away.
    if (m_new)
        m_new->setEnabled(!m_loading);
    DataGridConfig config;
    config.columns = {GridColumn{u"Müşteri"_s, 14, false, std::nullopt}, GridColumn{u"Not"_s, 14, false, std::nullopt},
                      GridColumn{u"Durum"_s, 5, false, std::nullopt}};
    // The callbacks below hold this copy, so a row index always fits the list that rowCount was
    // taken from, even after load() has put a new list into m_customers. QList shares its data, so
    // the copies are cheap.
    const QList<Customer> customers = m_customers;
    config.rowCount = int(customers.size());
    config.rowHeight = 38;
    config.loading = m_loading;
    config.error = m_error;
    config.emptyText = u"Müşteri yok."_s;
    config.cells = [customers](int i) {
        const Customer& c = customers[i];
        return QList<GridCell>{GridCell(c.name), GridCell(c.note.value_or(QString())),
                               GridCell(c.active ? u"Aktif"_s : u"Pasif"_s)};
    };
    if (m_mayEdit)
        config.onDoubleTap = [this, customers](int i) {
            (void)edit(customers[i]);
        };
    config.footer = m_footer;
    m_grid->setConfig(config);
}

} // namespace talvoro
