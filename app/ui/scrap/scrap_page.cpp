/*
 * Shows one day's production of a chosen machine next to its scrap records and lets the user add,
 * change and delete them. Start-up reads units, reasons, count formats and machines; the day load
 * then reads shifts, production and entries. User actions change the selection and either repaint
 * from memory or start one of these reads. The coroutines store their results in members and
 * refresh() rebuilds the view from those, so a change of state shows only after a refresh().
 * Writes are followed by a new day load, not by patching the lists in memory.
 */
#include "ui/scrap/scrap_page.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/parts_repository.h"
#include "data/report_repository.h"
#include "data/scrap_repository.h"
#include "data/session.h"
#include "ui/moment_watch.h"
#include "ui/scrap/scrap_dialog.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/titled_panel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

constexpr int kLeftWidth = 320;

GridColumn column(const QString& label, int flex, bool numeric = false)
{
    return GridColumn{label, flex, numeric, std::nullopt};
}

QToolButton* dayArrow(const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tip);
    button->setFixedSize(40, 48);
    return button;
}

} // namespace

ScrapPage::ScrapPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"ScrapPage"_s);
    // Set before anything below reads it: the midnight watch and the first refresh() both start
    // from this day.
    m_day = Clock::today();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);

    // Left pane.
    auto* left = new QWidget();
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(12, 12, 12, 12);
    leftColumn->setSpacing(12);
    auto* dayRow = new QHBoxLayout();
    dayRow->setSpacing(6);
    m_previous = dayArrow(u"Önceki gün"_s, left);
    m_dayButton = new QPushButton(left);
    m_dayButton->setFixedHeight(48);
    m_next = dayArrow(u"Sonraki gün"_s, left);
    styleStepButtons(m_previous, m_next);
    styleDateButton(m_dayButton);
    dayRow->addWidget(m_previous);
    dayRow->addWidget(m_dayButton, 1);
    dayRow->addWidget(m_next);
    leftColumn->addLayout(dayRow);
    connect(m_previous, &QToolButton::clicked, this, [this] { setDay(m_day.addDays(-1)); });
    connect(m_next, &QToolButton::clicked, this, [this] { setDay(m_day.addDays(1)); });
    connect(m_dayButton, &QPushButton::clicked, this, &ScrapPage::pickDay);
    // A page left open over midnight may step on to the day that was today.
    m_midnight = new MomentWatch(this);
    connect(m_midnight, &MomentWatch::reached, this, [this] {
        refresh();
        // Armed again from the clock, not from m_day: the user may have stepped back to a past day
        // by now, whose midnight is long gone.
        m_midnight->watch(QDateTime(Clock::today().addDays(1), QTime(0, 0)));
    });
    // m_day is still today here, so the first wake-up is the coming midnight. It lets refresh()
    // enable the forward arrow, which was off while the shown day was today.
    m_midnight->watch(QDateTime(m_day.addDays(1), QTime(0, 0)));

    m_unitCard = new SelectorCard<QString>(
        u"BİRİM"_s, u"factory"_s, QString(), {}, [this](const QString& unit) { selectUnit(unit); }, left);
    leftColumn->addWidget(m_unitCard);
    auto* divider = new QFrame(left);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, u"background: @border;"_s);
    leftColumn->addWidget(divider);
    m_machineList = new QListWidget(left);
    m_machineList->setFrameShape(QFrame::NoFrame);
    setThemedStyleSheet(m_machineList,
                        u"QListWidget { background: transparent; }"
                        "QListWidget::item { border-radius: 8px; }"
                        "QListWidget::item:selected { background: @primary/14; }"_s);
    // List rows follow m_machines, so the row number is an index into it; -1 arrives when no row
    // is current. Choosing the machine that is already selected does nothing.
    connect(m_machineList, &QListWidget::currentRowChanged, this, [this](int index) {
        if (index >= 0 && index < m_machines.size() && m_machine != m_machines[index].id)
            selectMachine(m_machines[index].id);
    });
    leftColumn->addWidget(m_machineList, 1);
    auto* leftPanel = new TitledPanel(u"Fire"_s, left);
    leftPanel->setFixedWidth(kLeftWidth);
    row->addWidget(leftPanel);

    // Right pane.
    m_right = new QStackedWidget(this);
    m_paneText = new QLabel(m_right);
    m_paneText->setAlignment(Qt::AlignCenter);
    m_paneText->setWordWrap(true);
    m_paneText->setTextFormat(Qt::PlainText);
    // Added first, so the text is page 0 of the stack and the panels are page 1. refreshRight()
    // switches by these numbers.
    m_right->addWidget(m_paneText);
    auto* panels = new QWidget(m_right);
    auto* panelColumn = new QVBoxLayout(panels);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(16);
    m_add = new QPushButton(u"Fire ekle"_s);
    styleFilledButton(m_add);
    setThemedIcon(m_add, u"add"_s, u"@onPrimary"_s, 18);
    connect(m_add, &QPushButton::clicked, this, [this] { (void)add(); });
    m_productionGrid = new DataGrid();
    m_productionPanel = new TitledPanel({}, m_productionGrid, m_add, panels);
    m_productionPanel->setFixedHeight(260 + 58);
    panelColumn->addWidget(m_productionPanel);
    m_recordsGrid = new DataGrid();
    m_recordsPanel = new TitledPanel({}, m_recordsGrid, nullptr, panels);
    panelColumn->addWidget(m_recordsPanel, 1);
    m_right->addWidget(panels);
    row->addWidget(m_right, 1);

    connect(&m_context.active(), &ActiveFlag::changed, this, &ScrapPage::onActive);
    // Comes after all widgets exist, because refresh() touches both panes. m_loading and
    // m_starting begin as true, which keeps this first paint from saying that the unit has no
    // machines.
    refresh();
    m_context.run(this, {}, init());
}

// The returned function owns a copy of the formats, so it stays usable in a dialog whatever
// happens to m_formats or the page meanwhile.
std::function<CountFormat(const QString&)> ScrapPage::formatLookup() const
{
    const QMap<QString, CountFormat> formats = m_formats;
    return [formats](const QString& partId) {
        return countFormatOf(formats, partId);
    };
}

CountFormat ScrapPage::format(const QString& partId) const
{
    return countFormatOf(m_formats, partId);
}

// Falls back to the id when the machine is not in the list, so the panel title is not left without
// a name.
QString ScrapPage::machineText(const QString& machineId) const
{
    for (const MachineItem& m : m_machines)
        if (m.id == machineId)
            return m.text;
    return machineId;
}

// A start-up error goes before a day error, since the day load waits for start-up to succeed.
std::optional<QString> ScrapPage::errorText() const
{
    return m_startError ? m_startError : m_dayError;
}

// Same filter and order as the rows of the records grid, so a grid row is an index into this list.
// edit() and remove() rely on that; change both sides together.
QList<ScrapEntry> ScrapPage::machineEntries() const
{
    return m_machine ? scrapOf(m_entries, *m_machine) : QList<ScrapEntry>();
}

QString ScrapPage::machineLineOf(const QString& machineId) const
{
    // value() gives an empty map for a machine without production and does not insert one, so such
    // a machine shows a production of 0.
    return machineLine(m_production.value(machineId), scrapSum(m_entries, machineId), m_loading);
}

UiTask ScrapPage::init()
{
    // While this is set, onActive() starts nothing, so coming back to the page cannot launch a
    // second start-up beside this one.
    m_starting = true;
    m_loading = true;
    m_startError.reset();
    refresh();
    std::optional<QString> failure;
    try {
        ReportRepository reports = m_context.repository<ReportRepository>();
        const QStringList units = co_await reports.machineTypes(m_context.session().allowedMachineTypes());
        m_units = units;
        // Start-up also goes back to the first unit; the chosen machine survives only if
        // loadMachines() finds it in that unit.
        m_unit = m_units.isEmpty() ? std::nullopt : std::optional<QString>(m_units.first());
        ScrapRepository scrap = m_context.repository<ScrapRepository>();
        m_reasons = co_await scrap.reasons();
        PartsRepository parts = m_context.repository<PartsRepository>();
        m_formats = co_await parts.countFormats();
        // Awaited directly, so a failure lands in the catch below and becomes the start-up error.
        // selectUnit() runs the same read under a message of its own instead.
        co_await loadMachines();
    } catch (const std::exception& e) {
        failure = u"Fire ekranı yüklenemedi: "_s + friendlyError(e);
    }
    m_starting = false;
    if (failure) {
        // Kept on screen until a start-up read succeeds (activation retries); the day waits for it.
        m_startError = failure;
        // Both flags must be down here, or onActive() would return early and the retry would not
        // happen.
        m_loading = false;
        refresh();
        co_return;
    }
    refresh();
    // m_loading is still true at this point, so the page passes from start-up to the day load
    // without showing an unread day as one without production.
    co_await reload();
}

QCoro::Task<void> ScrapPage::restart()
{
    return m_context.run(this, {}, init());
}

QCoro::Task<void> ScrapPage::reload()
{
    // Stepping quickly through days can start a load while an earlier one still waits. Day loads
    // therefore all run under the shared m_dayLoads, which no other task here is given.
    return m_context.run(this, {}, loadDay(), &m_dayLoads);
}

// Collects into a local list and replaces m_machines only after the read, so a failed read leaves
// the old machines in place. Without a unit the list becomes empty.
UiTask ScrapPage::loadMachines()
{
    QList<MachineItem> machines;
    if (m_unit) {
        ReportRepository reports = m_context.repository<ReportRepository>();
        const QList<ActiveMachine> rows = co_await reports.activeMachines(*m_unit);
        for (const ActiveMachine& m : rows)
            machines.append({m.id, m.name});
    }
    m_machines = machines;
    // Keeps the chosen machine if the new list has it, else takes the first, or none if the list
    // is empty. With M2 chosen, a new list of M1 and M3 selects M1.
    bool kept = false;
    for (const MachineItem& m : m_machines)
        kept = kept || (m_machine && m.id == *m_machine);
    if (!kept)
        m_machine = m_machines.isEmpty() ? std::nullopt : std::optional<QString>(m_machines.first().id);
    // This order matters: refreshMachines() creates the rows and their labels, and refresh() then
    // fills the labels and marks the current row.
    refreshMachines();
    refresh();
}

UiTask ScrapPage::loadDay()
{
    // m_day can change at each co_await below, so the load keeps its own copy and reads all shifts
    // and entries for one and the same day.
    const QDate day = m_day;
    m_loading = true;
    m_dayError.reset();
    refresh();
    std::optional<QString> failure;
    QList<Shift> shifts;
    DayProduction production;
    QList<ScrapEntry> entries;
    try {
        ReportRepository reports = m_context.repository<ReportRepository>();
        const QList<DatedShift> definitions = co_await reports.shiftDefinitions();
        shifts = shiftsOfDay(definitions, day);
        ScrapRepository scrap = m_context.repository<ScrapRepository>();
        // Read one after another in definition order. That is the order in which the shifts are
        // met, and so the order byShift keeps for each part.
        for (const Shift& shift : shifts) {
            QList<ShiftProductionRow> rows;
            try {
                rows = co_await scrap.shiftProduction(day, shift);
            } catch (const std::exception& e) {
                // A shift without production is empty; anything else fails the day.
                if (!isNoDataError(e))
                    throw;
            }
            // After a no-data error rows is empty and this adds nothing. Two definitions with one
            // name add up: 10 and 5 under A become 15.
            addShiftRows(production, shift.name, rows);
        }
        entries = co_await scrap.forDay(day);
    } catch (const std::exception& e) {
        failure = u"Günün verisi okunamadı: "_s + friendlyError(e);
    }
    if (failure) {
        m_dayError = failure;
    } else {
        // Stored together and only when each read succeeded, so shifts, production and entries
        // belong to one load. After a failure the members stay as they were and refreshRight()
        // shows the error in place of the panels.
        m_shifts = shifts;
        m_production = production;
        m_entries = entries;
    }
    m_loading = false;
    refresh();
}

// An invalid or future day is ignored. The new date shows at once, before its data arrives. After
// a failed start-up the day is only noted, and the load that follows a successful restart() picks
// it up.
void ScrapPage::setDay(const QDate& day)
{
    if (!day.isValid() || day > Clock::today())
        return;
    m_day = day;
    refresh();
    if (!m_startError)
        (void)reload();
}

void ScrapPage::pickDay()
{
    m_context.run(this, {}, pickDayBody());
}

UiTask ScrapPage::pickDayBody()
{
    DialogHandle<DatePickerDialog> picker(new DatePickerDialog(m_day, QDate(2020, 1, 1), Clock::today(), this));
    const int result = co_await openAndWait(picker.get());
    // The handle is tested first, because the dialog may be gone after the wait; then neither its
    // date nor the page is touched.
    if (picker && result == QDialog::Accepted)
        setDay(picker->date());
}

// Only the machines are read again. The day's production and entries are held for all machines,
// keyed by machine id, so they do not depend on the unit.
void ScrapPage::selectUnit(const QString& unit)
{
    m_unit = unit;
    refresh();
    m_context.run(this, u"Makinalar okunamadı"_s, loadMachines());
}

// Needs no read, as m_production and m_entries already cover the other machines of the day; a
// repaint is enough.
void ScrapPage::selectMachine(const QString& machineId)
{
    m_machine = machineId;
    refresh();
}

// Returning to the page reads the day afresh, or repeats start-up if that had failed. A load that
// is still running is left to finish.
void ScrapPage::onActive(bool active)
{
    if (!active || m_loading || m_starting)
        return;
    if (m_startError)
        (void)restart();
    else
        (void)reload();
}

QCoro::Task<void> ScrapPage::add()
{
    return m_context.run(this, {}, addBody());
}

QCoro::Task<void> ScrapPage::edit(int entryRow)
{
    // The row is resolved at the time of the call and the entry is passed on by value, so a later
    // day load cannot swap the record under the open dialog.
    const QList<ScrapEntry> entries = machineEntries();
    if (entryRow < 0 || entryRow >= entries.size())
        return m_context.run(this, {}, loadMachines()); // nothing to edit: a harmless read keeps one return type
    return m_context.run(this, {}, editBody(entries[entryRow]));
}

QCoro::Task<void> ScrapPage::remove(int entryRow)
{
    // As in edit(), the row is turned into an entry before the task starts, so the question and
    // the delete concern the same record.
    const QList<ScrapEntry> entries = machineEntries();
    if (entryRow < 0 || entryRow >= entries.size())
        return m_context.run(this, {}, loadMachines());
    return m_context.run(this, {}, removeBody(entries[entryRow]));
}

namespace {
// The parameters are values on purpose: a coroutine keeps its own copies across co_await, while
// references to the caller's temporaries would dangle once it suspends.
QCoro::Task<void> insertScrap(ScrapRepository scrap, NewScrap record, QDate day, QString machine, QString user)
{
    co_await scrap.insert(record.byShift, day, machine, record.partId, record.reason, record.note, user);
}

QCoro::Task<void> updateScrap(ScrapRepository scrap, ScrapEntry entry, NewScrap record, QString user)
{
    // A stored record belongs to one shift, so only the first quantity is written: A 4 writes 4.
    // byShift must not be empty here, as first() needs an element.
    co_await scrap.update(entry, record.byShift.first().second, record.reason, record.note, user);
}

// The dialogs write under the user of the moment of the write.
ScrapDialog::Writer adding(PageContext context, QDate day, QString machine)
{
    // Day and machine are fixed when the dialog opens, so a change on the page does not redirect
    // the record. The user name is asked for only when the writer is called.
    return [context, day, machine](NewScrap record) {
        return insertScrap(context.repository<ScrapRepository>(), std::move(record), day, machine,
                           context.session().userName());
    };
}

ScrapDialog::Writer editing(PageContext context, ScrapEntry entry)
{
    return [context, entry](NewScrap record) {
        return updateScrap(context.repository<ScrapRepository>(), entry, std::move(record),
                           context.session().userName());
    };
}
} // namespace

UiTask ScrapPage::addBody()
{
    // The button is off while loading, but add() can also be called directly. During a load
    // m_production may still hold the previously shown day, so no dialog opens on it.
    if (!m_machine || m_loading)
        co_return;
    // Parts come in part id order. Without any, there is no production to set scrap against, so
    // the user gets a message instead of a dialog.
    const QList<PartDay> parts = m_production.value(*m_machine).values();
    if (parts.isEmpty()) {
        m_context.showMessage(u"Bu gün bu makinada üretim yok; fire girilemez."_s);
        co_return;
    }
    // The empty optional marks a new record; editBody() passes the existing entry in this place.
    DialogHandle<ScrapDialog> dialog(new ScrapDialog(parts, m_shifts, m_reasons, formatLookup(), std::nullopt, this));
    // The dialog writes and stays open when that fails, so the typed record is not lost; when a dropped connection
    // closes the page under the write, the notice says it was not stored.
    dialog->setWriter(adding(m_context, m_day, *m_machine));
    // Connected before the dialog opens, so that the first refusal is already followed.
    followRefusals(dialog.get());
    dialog->setNoticeWhenGone(m_context.messages());
    co_await openAndWait(dialog.get());
    if (dialog && dialog->writeTried()) // stored, or the user left after a failure
        co_await reload();
}

// The raw pointer is fine inside the slot, because the dialog is the sender. The read that follows
// outlasts the slot, so it gets a QPointer and can tell whether the dialog has closed.
void ScrapPage::followRefusals(ScrapDialog* dialog)
{
    connect(dialog, &ScrapDialog::writeRefused, this,
            [this, dialog] { m_context.run(this, {}, readReasons(QPointer<ScrapDialog>(dialog))); });
}

UiTask ScrapPage::readReasons(QPointer<ScrapDialog> dialog)
{
    // Quietly: the refusal stays the last thing the user was told (a failure here only goes to the log).
    ScrapRepository scrap = m_context.repository<ScrapRepository>();
    // The page takes the new list even if the dialog has closed meanwhile, so the next dialog
    // starts with it.
    const QStringList reasons = co_await scrap.reasons();
    m_reasons = reasons;
    if (dialog)
        dialog->setReasons(m_reasons);
}

UiTask ScrapPage::editBody(ScrapEntry entry)
{
    // The dialog gets one part with only the record's own shift. 1.0 is not the day's production;
    // it gives that shift a quantity above 0, so the amount has a single shift to go to, as
    // updateScrap() expects.
    const QList<PartDay> parts{PartDay{entry.partId, {}, {{entry.shiftName, 1.0}}}};
    QList<Shift> shifts;
    // Matched by name, so two definitions of one name are both passed on, and the list stays empty
    // if the day has no such shift.
    for (const Shift& s : m_shifts)
        if (s.name == entry.shiftName)
            shifts.append(s);
    DialogHandle<ScrapDialog> dialog(new ScrapDialog(parts, shifts, m_reasons, formatLookup(), entry, this));
    dialog->setWriter(editing(m_context, entry));
    followRefusals(dialog.get());
    dialog->setNoticeWhenGone(m_context.messages());
    co_await openAndWait(dialog.get());
    // Stored, or left after a failure: a record another client deleted meanwhile leaves the list.
    if (dialog && dialog->writeTried())
        co_await reload();
}

UiTask ScrapPage::removeBody(ScrapEntry entry)
{
    const QString text = entry.partId + u" • "_s + entry.shiftName + u" • "_s
        + format(entry.partId).withUnit(entry.quantity) + u"\n\nBu fire kaydı silinsin mi?"_s;
    const bool yes = co_await askConfirm(this, u"Fireyi sil"_s, text, u"Sil"_s, true, u"İptal"_s);
    if (!yes)
        co_return;
    ScrapRepository scrap = m_context.repository<ScrapRepository>();
    // The user name is read after the question is answered, so the delete runs under the session
    // of that moment.
    QCoro::Task<bool> removing = writeAndTell(scrap.deleteOne(entry.id, m_context.session().userName()),
                                              u"Fire silinemedi"_s, &m_context.messages());
    // The result is not looked at: the day is read again either way, and the list then shows what
    // is really stored.
    co_await removing;
    co_await reload();
}

UiTask ScrapPage::recordMenu(int row, QPoint windowPoint)
{
    AppMenuOptions editOptions;
    editOptions.icon = u"edit"_s;
    AppMenuOptions deleteOptions;
    deleteOptions.icon = u"delete"_s;
    deleteOptions.danger = true;
    // 0 and 1 are the values the menu hands back and are compared below; keep them in step with
    // the branches. No value means that nothing was chosen.
    const QList<AppMenuItem<int>> items{appMenuItem(u"Düzenle"_s, 0, editOptions),
                                        appMenuItem(u"Sil"_s, 1, deleteOptions)};
    const std::optional<int> chosen = co_await showAppMenu(this, windowPoint, items);
    if (!chosen)
        co_return;
    if (*chosen == 0)
        co_await edit(row);
    else
        co_await remove(row);
}

void ScrapPage::refreshMachines()
{
    const AppColors colors = AppColors::of(this);
    // Clearing and filling the list moves its current row. Unblocked, that would reach
    // selectMachine() and could replace the machine that loadMachines() has just kept.
    const QSignalBlocker block(m_machineList);
    m_machineList->clear();
    // These labels belong to the rows just cleared, so the pointers must go with them. Below, one
    // label is added per machine, which keeps both lists in step by index.
    m_machineLines.clear();
    for (const MachineItem& m : m_machines) {
        auto* item = new QListWidgetItem(m_machineList);
        auto* box = new QWidget();
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(10, 6, 10, 6);
        boxRow->setSpacing(10);
        auto* icon = new QLabel(box);
        setThemedPixmap(icon, u"precision_manufacturing"_s, u"@mutedText"_s, 20);
        boxRow->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // The list keeps its width: a long name ends in an ellipsis and shows whole as its tooltip.
        QLabel* name = makeElidedLabel(m.text, 14, QFont::DemiBold, TextRole::text, box);
        name->setTextFormat(Qt::PlainText);
        auto* line = new QLabel(box);
        setThemedStyleSheet(line, u"color: @mutedText;"_s);
        texts->addWidget(name);
        texts->addWidget(line);
        boxRow->addLayout(texts, 1);
        // An item does not take its size from the widget set on it, so the height is given here.
        // Width 0 keeps a long row from widening the list.
        item->setSizeHint(QSize(0, 52));
        m_machineList->setItemWidget(item, box);
        m_machineLines.append(line);
    }
}

void ScrapPage::refresh()
{
    const AppColors colors = AppColors::of(this);
    m_dayButton->setText(scrapDayText(m_day));
    // Today is the last day that can be shown; setDay() holds the same limit for other callers.
    m_next->setEnabled(m_day < Clock::today());

    QList<SelectorItem<QString>> unitItems;
    for (const QString& u : m_units)
        unitItems.append({u, u, {}});
    m_unitCard->setItems(unitItems);
    m_unitCard->setValue(m_unit.value_or(QString()));
    m_unitCard->setEnabled(!m_units.isEmpty());

    {
        // Marking the row here only mirrors m_machine and must not count as a choice by the user.
        const QSignalBlocker block(m_machineList);
        for (qsizetype i = 0; i < m_machines.size() && i < m_machineLines.size(); ++i) {
            m_machineLines[i]->setText(machineLineOf(m_machines[i].id));
            if (m_machine && m_machines[i].id == *m_machine)
                m_machineList->setCurrentRow(int(i));
        }
        if (!m_machine)
            m_machineList->setCurrentRow(-1);
    }
    if (m_machines.isEmpty() && m_machineList->count() == 0) {
        m_machineList->setVisible(true);
    }
    refreshRight();
    Q_UNUSED(colors);
}

// Picks what the right side shows, in this order: an error, a hint when no machine is chosen, else
// the two panels. The hint says that the unit has no machines only once nothing is loading.
void ScrapPage::refreshRight()
{
    if (const std::optional<QString> error = errorText()) {
        m_paneText->setText(*error);
        setThemedStyleSheet(m_paneText, u"color: @text;"_s);
        m_right->setCurrentIndex(0);
        return;
    }
    if (!m_machine) {
        m_paneText->setText(m_machines.isEmpty() && !m_loading && !m_starting
                                ? u"Bu birimde makina yok.\n\nSoldan bir makina seçin."_s
                                : u"Soldan bir makina seçin."_s);
        setThemedStyleSheet(m_paneText, u"color: @mutedText;"_s);
        m_right->setCurrentIndex(0);
        return;
    }
    m_right->setCurrentIndex(1);
    const QString machine = *m_machine;
    m_productionPanel->setTitle(machineText(machine) + u"  •  "_s + formatDmy(m_day) + u"  •  Üretim"_s);
    m_add->setEnabled(!m_loading);

    // The grid's callbacks capture these copies, not the members, so the rows they draw keep
    // matching the row count set with them, even after a later load has replaced the members.
    const QList<PartDay> parts = m_production.value(machine).values();
    const QList<Shift> shifts = m_shifts;
    const QList<ScrapEntry> entries = m_entries;
    const QMap<QString, CountFormat> formats = m_formats;
    DataGridConfig production;
    production.columns = {column(u"İş kodu"_s, 10), column(u"İş tanımı"_s, 16)};
    QStringList shiftNames;
    for (const Shift& s : shifts) {
        if (shiftNames.contains(s.name))
            continue; // two definitions of one name share a column
        shiftNames.append(s.name);
        production.columns.append(column(s.name, 7, true));
    }
    production.columns.append(column(u"Üretilen"_s, 7, true));
    production.columns.append(column(u"Fire"_s, 6, true));
    production.columns.append(column(u"Fire %"_s, 6, true));
    production.rowCount = int(parts.size());
    production.rowHeight = 38;
    production.loading = m_loading;
    production.emptyText = u"Bu gün bu makinada üretim yok."_s;
    // The cells must follow the column order: part id and text, one per distinct shift name, then
    // produced, scrap and percent. Two shifts make seven columns and seven cells.
    production.cells = [parts, shiftNames, entries, formats, machine](int i) {
        const PartDay& p = parts[i];
        const CountFormat f = countFormatOf(formats, p.partId);
        QList<GridCell> cells{GridCell(p.partId), GridCell(p.partText)};
        cells[0].tooltip = p.partId;
        cells[1].tooltip = p.partText;
        for (const QString& name : shiftNames)
            cells.append(formatFixed(p.onShift(name), f.decimals()));
        // Summed over all shifts for this part on this machine, to match p.total(), which also
        // spans the shifts.
        const double scrap = scrapSum(entries, machine, p.partId);
        cells.append(f.withUnit(p.total()));
        cells.append(scrapCellText(scrap, f));
        cells.append(scrapPercentText(scrap, p.total()));
        return cells;
    };
    m_productionGrid->setConfig(production);

    // Must stay the same selection as machineEntries(), because the row numbers sent by the
    // callbacks below are looked up there.
    const QList<ScrapEntry> mine = scrapOf(entries, machine);
    m_recordsPanel->setTitle(u"Fire kayıtları ("_s + QString::number(mine.size()) + u")"_s);
    DataGridConfig records;
    records.columns = {column(u"Vardiya"_s, 8), column(u"İş kodu"_s, 10), column(u"Adet"_s, 7, true),
                       column(u"Neden"_s, 10),  column(u"Not"_s, 18),     column(u"Giren"_s, 8)};
    records.rowCount = int(mine.size());
    records.rowHeight = 40;
    records.loading = m_loading;
    records.emptyText = u"Bu gün bu makinada fire kaydı yok."_s;
    // A missing reason shows as a dash, a missing note as an empty cell.
    records.cells = [mine, formats](int i) {
        const ScrapEntry& e = mine[i];
        return QList<GridCell>{GridCell(e.shiftName),
                               GridCell(e.partId),
                               GridCell(countFormatOf(formats, e.partId).withUnit(e.quantity)),
                               GridCell(e.reason.value_or(u"—"_s)),
                               GridCell(e.note.value_or(QString())),
                               GridCell(e.userName)};
    };
    records.onDoubleTap = [this](int i) {
        (void)edit(i);
    };
    records.trailing = [](int) {
        return rowActionsCell();
    };
    // The grid reports a global point, while recordMenu() takes one relative to the window, hence
    // the mapping.
    records.onTrailingTap = [this](int i, QPoint global) {
        m_context.run(this, {}, recordMenu(i, window()->mapFromGlobal(global)));
    };
    m_recordsGrid->setConfig(records);
}

} // namespace talvoro
