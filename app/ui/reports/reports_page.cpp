/*
 * Runs the state of the reports page: the chosen kind, period, date, unit, machine, shift and
 * person, and the lists they are chosen from. The constructor builds the view and starts initBody,
 * which reads the lists and restores the remembered choices; when the page becomes active later,
 * refreshBody reads the lists again and keeps choices that still exist. User actions change the
 * members at once, refresh the settings panel and, for a new unit or date, start a load of the
 * dependent list. The loads suspend while the database answers, so members can change between
 * their steps.
 */
#include "ui/reports/reports_page.h"

#include "core/app_settings.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "core/turkish.h"
#include "data/machine_summary.h"
#include "data/report_repository.h"
#include "data/scrap_report.h"
#include "data/session.h"
#include "data/stop_report.h"
#include "reports/oee_report.h"
#include "reports/person_report.h"
#include "reports/personel_report_documents.h"
#include "reports/report_excel.h"
#include "reports/report_files.h"
#include "reports/report_pdf.h"
#include "reports/target_audit.h"
#include "ui/widgets/live_spinner.h"
#include "ui/reports/report_plugins.h"
#include "ui/reports/report_preview.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

// The names under which choices are kept in the settings; renaming one makes the page forget what
// was stored under the old name.
const QString kKeyKind = u"RAPOR_TUR"_s;
const QString kKeyPeriod = u"RAPOR_DONEM"_s;
const QString kKeyUnit = u"RAPOR_BIRIM"_s;
const QString kKeyMachine = u"RAPOR_MAKINA"_s;
const QString kKeyWidth = u"RAPORLAR_PANEL_GENISLIK"_s;

// A failed read is logged and then looks like a missing value, so a caller needs only its fallback
// for "nothing stored".
std::optional<QString> readKey(const QString& key)
{
    try {
        return AppSettings::readValue(key);
    } catch (const std::exception& e) {
        qCWarning(lcTalvoro).noquote() << key + u" okunamadı: "_s + QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace

// ---- page ----

ReportsPage::ReportsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"ReportsPage"_s);
    m_date = Clock::today();
    // A lambda, so that an unreadable setting ends in the default width instead of an exception
    // leaving the constructor.
    m_panelWidth = [] {
        try {
            return panelWidthOf(AppSettings::readValue(kKeyWidth));
        } catch (const std::exception& e) {
            qCWarning(lcTalvoro).noquote() << kKeyWidth + u" okunamadı: "_s + QString::fromUtf8(e.what());
            return 330.0;
        }
    }();
    buildView();
    connect(&m_context.active(), &ActiveFlag::changed, this, [this](bool active) {
        // While m_loading is set, an activation starts nothing: refreshBody would otherwise write
        // the same lists and choices as the unfinished initBody, which clears the flag at its end.
        if (active && !m_loading)
            m_context.run(this, QString(), refreshBody());
    });
    connect(&AppThemes::instance(), &AppThemes::applied, this, &ReportsPage::restyle);
    restyle();
    updateCards();
    updateSettings();
    m_context.run(this, QString(), initBody());
}

ReportsPage::~ReportsPage() = default;

void ReportsPage::showMessage(const QString& text)
{
    m_context.showMessage(text);
}

void ReportsPage::remember(const QString& key, const std::optional<QString>& value)
{
    // No value means nothing to write; an older stored value stays. A failed write is only logged,
    // so the choice still holds while the page is open.
    if (!value)
        return;
    // Written at once, one after the other: two choices never overwrite each other's file.
    try {
        AppSettings::writeValue(key, *value);
    } catch (const std::exception& e) {
        qCWarning(lcTalvoro).noquote() << key + u" yazılamadı: "_s + QString::fromUtf8(e.what());
    }
}

// ---- loads ----

UiTask ReportsPage::initBody()
{
    // Collected in the catch and shown after it, so that success and failure share the closing
    // steps below.
    QString failure;
    try {
        ReportRepository repo = m_context.repository<ReportRepository>();
        const QStringList units = co_await repo.machineTypes(m_context.session().allowedMachineTypes());
        m_units = units;
        m_unit = units.isEmpty() ? std::nullopt : std::optional<QString>(units.first());
        // Has its own try so that unreadable settings do not stop the lists from loading. All
        // three values are read before a member is set, so a failed read leaves the kind and the
        // first unit as they were, with the period set to fit that kind.
        try {
            const std::optional<QString> kind = AppSettings::readValue(kKeyKind);
            const std::optional<QString> period = AppSettings::readValue(kKeyPeriod);
            const std::optional<QString> unit = AppSettings::readValue(kKeyUnit);
            const ReportChoices choices = restoreChoices(kind, period, unit, m_units, m_unit);
            m_kindIndex = choices.kindIndex;
            m_period = choices.period;
            m_unit = choices.unit;
        } catch (const std::exception& e) {
            qCWarning(lcTalvoro).noquote() << u"Rapor seçimleri okunamadı: "_s + QString::fromUtf8(e.what());
            m_period = reportKinds()[m_kindIndex].firstPeriod();
        }
        // Must follow the restored unit, because loadMachines asks for the machines of m_unit. The
        // three loads run one after the other; if one throws, those after it are skipped.
        co_await loadMachines();
        co_await loadShifts();
        co_await loadPeople();
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (!failure.isEmpty())
        showMessage(u"Rapor ekranı yüklenemedi: "_s + failure);
    // Done after a failure too, so the page becomes usable with what was loaded and a later
    // activation can run refreshBody.
    m_loading = false;
    m_stack->setCurrentIndex(1);
    updateCards();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::loadMachines()
{
    QStringList machines;
    // Without a unit there is nothing to ask for; the list becomes empty and the machine none.
    if (m_unit) {
        ReportRepository repo = m_context.repository<ReportRepository>();
        machines = co_await repo.machineNames(*m_unit);
    }
    m_machines = machines;
    const std::optional<QString> stored = readKey(kKeyMachine);
    // The remembered machine may belong to another unit, then the first in the list is taken. That
    // fallback is not written to the settings, so returning to the earlier unit finds its machine
    // again.
    if (stored && m_machines.contains(*stored))
        m_machine = stored;
    else
        m_machine = m_machines.isEmpty() ? std::nullopt : std::optional<QString>(m_machines.first());
}

UiTask ReportsPage::loadShifts()
{
    ReportRepository repo = m_context.repository<ReportRepository>();
    const QList<Shift> shifts = co_await repo.shifts(m_date);
    m_shifts = shifts;
    // After a date change the selection starts over with the first shift; refreshBody, by
    // contrast, looks for the same shift by name.
    m_shift = shifts.isEmpty() ? std::nullopt : std::optional<Shift>(shifts.first());
    // The shift filter cannot stay on without a shift to filter by; setUseShift keeps the same
    // rule.
    if (shifts.isEmpty())
        m_useShift = false;
}

UiTask ReportsPage::loadPeople()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    QList<Personel> all = co_await repo.list();
    applyPeople(std::move(all));
}

void ReportsPage::applyPeople(QList<Personel> all)
{
    m_people.clear();
    // Only active people with an id can be chosen, since the selection is held by id. The entries
    // are moved out of the list, which is this function's own copy.
    for (Personel& p : all)
        if (p.active && p.id)
            m_people.append(std::move(p));
    // The chosen person stays if still in the new list; otherwise the first one is taken, or none
    // when the list is empty.
    const bool keep = m_personId
        && std::any_of(m_people.cbegin(), m_people.cend(), [this](const Personel& p) { return p.id == m_personId; });
    if (!keep)
        m_personId = m_people.isEmpty() ? std::nullopt : m_people.first().id;
}

UiTask ReportsPage::refreshBody()
{
    // A date nobody chose is today's, as on a page opened now: a page left open over midnight moves on with it,
    // together with its shifts once they are read (a failed reload keeps the old day and its shifts).
    const QDate date = m_dateChosen ? m_date : Clock::today();
    QString failure;
    try {
        ReportRepository repo = m_context.repository<ReportRepository>();
        const QStringList units = co_await repo.machineTypes(m_context.session().allowedMachineTypes());
        std::optional<QString> unit = m_unit && units.contains(*m_unit) ? m_unit
            : units.isEmpty()                                           ? std::nullopt
                                                                        : std::optional<QString>(units.first());
        QStringList machines;
        if (unit)
            machines = co_await repo.machineNames(*unit);
        const QList<Shift> shifts = co_await repo.shifts(date);
        // Units, machines and shifts are stored only after all three were read. A failure in
        // between leaves the old set whole, not a new unit with the machines of the old one.
        m_units = units;
        m_unit = unit;
        m_machines = machines;
        // Keeps the machine now selected, not the remembered one as loadMachines does.
        if (!m_machine || !machines.contains(*m_machine))
            m_machine = machines.isEmpty() ? std::nullopt : std::optional<QString>(machines.first());
        // A date the user chose meanwhile has its own shifts on the way.
        if (!m_dateChosen || m_date == date) {
            // Compared by name, because the shifts were read anew and the entry for this day
            // should replace the old one. If "Sabah" was selected and exists again it stays
            // selected; otherwise the first shift is taken.
            std::optional<Shift> shift;
            for (const Shift& s : shifts)
                if (!shift && m_shift && s.name == m_shift->name)
                    shift = s;
            if (!shift && !shifts.isEmpty())
                shift = shifts.first();
            m_date = date;
            m_shifts = shifts;
            m_shift = shift;
            if (shifts.isEmpty())
                m_useShift = false;
        }
        // Comes after the lists above are stored: if reading the people fails, those stay renewed
        // and the old people remain.
        co_await loadPeople();
    } catch (const std::exception& e) {
        failure = friendlyError(e);
    }
    if (!failure.isEmpty())
        showMessage(u"Rapor listeleri yenilenemedi: "_s + failure);
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::unitBody()
{
    // Errors are not caught here, unlike in initBody and refreshBody; they leave through the task
    // handed to run() with its failure text. The lines below then do not run, so loadFinished is
    // not emitted.
    co_await loadMachines();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

UiTask ReportsPage::dateBody()
{
    co_await loadShifts();
    updateSettings();
    ++m_finishedLoads;
    Q_EMIT loadFinished();
}

// ---- what the user does ----

void ReportsPage::select(int index)
{
    if (index < 0 || index >= reportKinds().size())
        return;
    m_kindIndex = index;
    const ReportKind& kind = reportKinds()[index];
    // Moving from a weekly report to "hedef", which exists by month only, switches to month. The
    // period is remembered below as well, so the stored pair fits together.
    if (!kind.offers(m_period))
        m_period = kind.firstPeriod();
    remember(kKeyKind, kind.key);
    remember(kKeyPeriod, periodName(m_period));
    updateCards();
    updateSettings();
}

void ReportsPage::setPeriod(ReportPeriod period)
{
    // Taken as given: the caller must pass a period the current kind offers, as only select() and
    // restoreChoices check that.
    m_period = period;
    remember(kKeyPeriod, periodName(period));
    updateSettings();
}

void ReportsPage::step(int n)
{
    setDate(stepDate(m_period, m_date, n));
}

void ReportsPage::setDate(const QDate& date)
{
    m_date = date;
    // From here on refreshBody keeps this date instead of moving on to today, even if the chosen
    // day is today.
    m_dateChosen = true;
    // Shows the new date at once; until dateBody has finished, the shifts are still those of the
    // previous date.
    updateSettings();
    m_context.run(this, u"Rapor listeleri yenilenemedi"_s, dateBody());
}

void ReportsPage::selectUnit(const QString& unit)
{
    m_unit = unit;
    remember(kKeyUnit, unit);
    updateSettings();
    m_context.run(this, u"Rapor listeleri yenilenemedi"_s, unitBody());
}

void ReportsPage::selectMachine(const QString& machine)
{
    m_machine = machine;
    remember(kKeyMachine, machine);
    updateSettings();
}

void ReportsPage::setUseShift(bool on)
{
    m_useShift = on && !m_shifts.isEmpty();
    updateSettings();
}

void ReportsPage::selectShift(int index)
{
    // An index outside the list leaves the selected shift unchanged.
    if (index >= 0 && index < m_shifts.size())
        m_shift = m_shifts[index];
    updateSettings();
}

QList<Personel> ReportsPage::matchingPeople() const
{
    QList<Personel> out;
    // Searches the name and sicilNo; a person without the latter is searched with an empty text in
    // its place.
    for (const Personel& p : m_people)
        if (matchesSearch(m_personQuery, {p.name, p.sicilNo.value_or(QString())}))
            out.append(p);
    return out;
}

void ReportsPage::setPersonQuery(const QString& text)
{
    m_personQuery = text.trimmed();
    const QList<Personel> matching = matchingPeople();
    const bool kept = std::any_of(matching.cbegin(), matching.cend(),
                                  [this](const Personel& p) { return m_personId && p.id == m_personId; });
    // The selection moves only when the chosen person no longer matches and someone else does. A
    // search without any match therefore keeps the person, and clearing it does not jump to the
    // first entry.
    if (!matching.isEmpty() && !kept)
        m_personId = matching.first().id;
    updateSettings();
}

void ReportsPage::selectPerson(qint64 id)
{
    m_personId = id;
    updateSettings();
}

void ReportsPage::setThreshold(const QString& text)
{
    // Kept exactly as typed, so an unfinished entry is not changed under the user's hands.
    m_threshold = text;
    updateSettings();
}

void ReportsPage::dragPanel(double dx)
{
    // A move to the right makes the panel narrower: 330 with dx 20 gives 310, and with dx 50 it
    // stops at 300. The width is kept as a fraction and rounded only for the widget, so small
    // moves add up.
    m_panelWidth = clampPanelWidth(m_panelWidth - dx);
    m_panel->setFixedWidth(int(std::lround(m_panelWidth)));
}

void ReportsPage::endPanelDrag()
{
    // Written once when the drag ends, because remember() writes to the settings immediately and a
    // drag consists of many moves.
    remember(kKeyWidth, panelWidthText(m_panelWidth));
}

void ReportsPage::pickDate()
{
    // The picked day goes through setDate, so it counts as chosen and loads its shifts just like a
    // step.
    openDayPicker(this, m_date, [this](const QDate& day) { setDate(day); });
}

QString ReportsPage::shiftSuffix() const
{
    // Needs both the switch and a shift; otherwise the text is empty and a title can append it
    // without a test.
    return m_useShift && m_shift ? u" - VARDİYA : "_s + m_shift->name : QString();
}

TitleInputs ReportsPage::titleInputs() const
{
    TitleInputs in;
    in.unit = m_unit.value_or(QString());
    in.shiftSuffix = shiftSuffix();
    in.machine = m_machine.value_or(QString());
    // The selection holds only the id, so the name is looked up among the loaded people and stays
    // empty when nobody is chosen.
    for (const Personel& p : m_people)
        if (m_personId && p.id == m_personId)
            in.personName = p.name;
    return in;
}

} // namespace talvoro
