// The work-order, scrap and maintenance pages with their dialogs on a live database, as PNG files.
//   talvoro_orders_gallery THEME_ID OUT_DIR
// Reads SETTINGS.INI like the program and logs its user in; writes <name>-<THEME_ID>.png into OUT_DIR.
#include "core/app_settings.h"
#include "core/clock.h"
#include "gallery_support.h"
#include "data/database.h"
#include "data/session.h"
#include "ui/maintenance/maintenance_page.h"
#include "ui/page_context.h"
#include "ui/scrap/scrap_dialog.h"
#include "ui/scrap/scrap_page.h"
#include "ui/theme.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/workorders/customers_dialog.h"
#include "ui/workorders/import_dialog.h"
#include "ui/workorders/order_dialog.h"
#include "ui/workorders/work_orders_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <iostream>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The coroutines below take this by reference and keep it across their suspensions, so the object
// in main() has to live until the event loop ends.
struct Gallery {
    PageContext context;
    QString theme;
    QString out;

    // With out "shots" and theme "dark", the name "orders" becomes shots/orders-dark.png. The
    // theme is the argument as typed, even when coloursNamed() fell back to the default set. The
    // folder has to exist beforehand, as nothing here creates it.
    void save(QWidget* widget, const QString& name) const
    {
        gallery::save(widget, out + u'/' + name + u'-' + theme + u".png"_s);
    }
};

// Polls from the event loop, so the pages go on working in between. A condition that already holds
// returns without a sleep; one that never holds is given up after 200 sleeps of 100 ms, about 20
// seconds, without an error, and the caller goes on with the page as it is.
QCoro::Task<void> until(std::function<bool()> done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        co_await QCoro::sleepFor(100ms);
}

// False when the user is refused; a failure of the database throws.
QCoro::Task<bool> shoot(const Gallery& g, AppDatabase& db, UserSession& session)
{
    co_await db.open();
    const std::optional<QString> refused = co_await session.load(db.settings().userid());
    if (refused) {
        std::cerr << refused->toStdString() << '\n';
        co_return false;
    }

    WorkOrdersPage orders(g.context);
    orders.resize(gallery::pageSize({1500, 860}));
    orders.show();
    co_await until([&] { return !orders.starting() && !orders.loading(); });
    orders.setStatusFilter(std::nullopt);
    // A second wait, for the load that the change of filter may have begun.
    co_await until([&] { return !orders.loading(); });
    // Picks the first order with progress per machine and day, so that the details have something
    // to show. The check of selectedOrder() leaves later matches alone, and also a selection the
    // page already has.
    for (const OrderView& v : orders.views())
        if (v.progress && !v.progress->perMachineDay().isEmpty() && !orders.selectedOrder())
            orders.selectOrder(*v.order.id);
    co_await QCoro::sleepFor(400ms);
    g.save(&orders, u"orders"_s);

    QSet<QString> inUse;
    for (const OrderView& v : orders.views())
        inUse.insert(v.order.orderNo);
    {
        QList<Customer> customers;
        for (const Customer& c : orders.customers())
            if (c.active)
                customers.append(c);
        OrderDialog dialog(std::nullopt, {}, customers, orders.machines(), inUse);
        // The number typed is one of those in inUse, so the dialog is shown with an order number
        // that is already taken. With no orders, value(0) gives a default view instead of reading
        // past the end.
        dialog.orderNoEdit()->setText(orders.views().value(0).order.orderNo);
        dialog.show();
        co_await QCoro::sleepFor(300ms);
        g.save(&dialog, u"order-dialog"_s);
        dialog.allMachinesBox()->setChecked(false);
        co_await QCoro::sleepFor(300ms);
        g.save(&dialog, u"order-dialog-machines"_s);
    }
    {
        CustomersDialog dialog(g.context, true);
        dialog.show();
        co_await until([&] { return !dialog.loading(); });
        co_await QCoro::sleepFor(300ms);
        g.save(&dialog, u"customers"_s);
    }
    {
        // The rows are made by hand, one for each case: a plain addition, a change to an existing
        // order, a new customer, one message and four messages. The later rows are copies of the
        // first, so a field set on it reaches them all unless they replace it.
        QList<ImportRow> rows;
        ImportRow add;
        add.rowNumber = 2;
        add.orderNo = u"2026-120"_s;
        add.customer = u"Ege Makina"_s;
        add.partId = u"P-100"_s;
        add.target = 1500;
        add.due = Clock::today().addDays(20);
        rows << add;
        ImportRow update = add;
        update.rowNumber = 3;
        update.orderNo = u"2026-101"_s;
        update.target = 12500.5;
        update.existingOrder = ImportOrderRef{1, true, u"Açık"_s};
        update.machineIds = {u"M01"_s, u"M02"_s};
        rows << update;
        ImportRow fresh = add;
        fresh.rowNumber = 4;
        fresh.orderNo = u"2026-121"_s;
        fresh.customer = u"Yeni Döküm ve Makina Sanayi Ticaret"_s;
        fresh.newCustomer = true;
        rows << fresh;
        ImportRow bad = add;
        bad.rowNumber = 5;
        bad.orderNo = u"2026-090"_s;
        bad.messages = {u"İş emri tamamlandı; değiştirilemez."_s};
        rows << bad;
        ImportRow worse = add;
        worse.rowNumber = 6;
        worse.orderNo = u"2026-122"_s;
        worse.messages = {u"Bilinmeyen iş kodu: P-999."_s, u"Hedef adet sıfırdan büyük bir sayı olmalı."_s,
                          u"Termin tarihi okunamadı."_s, u"Bilinmeyen makina: X9."_s};
        rows << worse;
        // Only M01 gets a name; M02 of the update row comes back as its id, which covers both
        // results of the lookup.
        ImportDialog dialog(rows, true, [](const QString& id) { return id == u"M01"_s ? u"CNC-01 Torna"_s : id; });
        dialog.show();
        co_await QCoro::sleepFor(300ms);
        g.save(&dialog, u"import"_s);
        dialog.hide();
        ImportProgressDialog progress(std::make_shared<ImportStop>());
        // No import runs behind this dialog: the figures are set by hand, and finish() below has
        // to end it.
        progress.showApplied(37, 120);
        progress.show();
        co_await QCoro::sleepFor(300ms);
        g.save(&progress, u"import-progress"_s);
        progress.stopButton()->click();
        co_await QCoro::sleepFor(150ms);
        g.save(&progress, u"import-stopping"_s);
        progress.finish();
    }
    orders.hide();

    MaintenancePage maintenance(g.context);
    maintenance.resize(gallery::pageSize({900, 560}));
    maintenance.show();
    co_await QCoro::sleepFor(300ms);
    g.save(&maintenance, u"maintenance-idle"_s);
    // The task is kept and not awaited yet, because it stops at a confirmation that this coroutine
    // has to click. Awaiting it here would wait for ever.
    auto run = maintenance.start(MaintenanceRange::week);
    co_await until([] { return qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget()) != nullptr; });
    if (auto* confirm = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget())) {
        g.save(confirm, u"maintenance-confirm"_s);
        confirm->confirmButton()->click();
    }
    // Waits until the run is past a fifth, so that the picture shows it under way.
    co_await until([&] { return maintenance.progress() > 0.2; });
    co_await QCoro::sleepFor(150ms);
    g.save(&maintenance, u"maintenance-running"_s);
    maintenance.requestStop();
    co_await QCoro::sleepFor(150ms);
    g.save(&maintenance, u"maintenance-stopping"_s);
    // Waits for the stopped run to wind down before the last picture, and passes on an exception
    // it threw. The page must outlive the run.
    co_await run;
    co_await QCoro::sleepFor(300ms);
    g.save(&maintenance, u"maintenance-done"_s);
    maintenance.hide();

    ScrapPage scrap(g.context);
    scrap.resize(gallery::pageSize({1500, 860}));
    scrap.show();
    co_await until([&] { return !scrap.starting() && !scrap.loading(); });
    // The newest day with scrap records: the demo keeps a few days of them.
    for (int back = 1; back <= 6; ++back) {
        // Tries yesterday first, then back to six days ago, and stops at the first day with
        // entries. If none has any, the page stays on the sixth day.
        scrap.setDay(Clock::today().addDays(-back));
        // until() tests before it sleeps, so this pause gives the load of the new day time to
        // begin; otherwise an idle page could pass for a loaded one.
        co_await QCoro::sleepFor(100ms);
        co_await until([&] { return !scrap.loading(); });
        if (!scrap.entries().isEmpty())
            break;
    }
    for (const ScrapPage::MachineItem& m : scrap.machines())
        if (!scrapOf(scrap.entries(), m.id).isEmpty()) {
            scrap.selectMachine(m.id);
            break;
        }
    co_await QCoro::sleepFor(400ms);
    g.save(&scrap, u"scrap"_s);
    if (scrap.selectedMachine()) {
        const QList<PartDay> parts = scrap.production().value(*scrap.selectedMachine()).values();
        // An empty map, so countFormatOf() finds no format of its own for any part. The lambdas
        // below hold copies of it.
        const QMap<QString, CountFormat> none;
        if (!parts.isEmpty()) {
            ScrapDialog dialog(
                parts, scrap.shifts(), {u"Çapak"_s, u"Ölçü dışı"_s},
                [none](const QString& id) { return countFormatOf(none, id); }, std::nullopt);
            dialog.amountEdit()->setText(u"25"_s);
            dialog.show();
            co_await QCoro::sleepFor(300ms);
            g.save(&dialog, u"scrap-dialog-new"_s);
        }
        const QList<ScrapEntry> entries = scrap.machineEntries();
        if (!entries.isEmpty()) {
            const ScrapEntry& e = entries.first();
            // Passing the entry opens the dialog on an existing record; the one part offered
            // carries that entry's own part and shift.
            ScrapDialog dialog(
                {PartDay{e.partId, {}, {{e.shiftName, 1.0}}}}, scrap.shifts(), {u"Çapak"_s},
                [none](const QString& id) { return countFormatOf(none, id); }, e);
            dialog.show();
            co_await QCoro::sleepFor(300ms);
            g.save(&dialog, u"scrap-dialog-edit"_s);
        }
    }
    // True means the user got in and the steps ran to the end; a wait that timed out or a picture
    // that was not written does not change it.
    co_return true;
}

// Ends the program with 1 when the pictures could not be taken, so that the screenshot script counts it.
QCoro::Task<void> main2(const Gallery& g, AppDatabase& db, UserSession& session)
{
    // Starts as a failure, so a refused user and a caught exception both leave 1.
    int code = 1;
    try {
        const bool shot = co_await shoot(g, db, session);
        if (shot)
            code = 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    }
    // Ends app.exec() in main(). It takes effect only once that loop runs.
    QApplication::exit(code);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    loadBundledFonts();
    if (argc < 3) {
        std::cerr << "talvoro_orders_gallery THEME_ID OUT_DIR\n";
        return 2;
    }
    const QString themeId = QString::fromLocal8Bit(argv[1]);
    // Comes before any page is made, so that the widgets are built in the set in effect.
    gallery::useColours(gallery::coloursNamed(themeId));

    AppDatabase db(AppSettings::load());
    UserSession session(db, u"2.0.0"_s);
    // The context in shots points into this object, so it is declared first and destroyed later.
    gallery::Services services(db, session);
    const Gallery shots{services.context(), themeId, QString::fromLocal8Bit(argv[2])};
    // Runs at once up to its first suspension; the rest is resumed from the event loop below.
    auto task = main2(shots, db, session);
    return app.exec();
}
