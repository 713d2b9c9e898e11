/*
 * Builds the history tab's filter, plans and rows panels and decides when a search runs. The
 * filter setters store their value and go through changed(), which redraws and restarts a debounce
 * timer whose timeout calls reload(). A new sort key, a page request and fresh page data call
 * reload() directly or mark the tab stale while it is hidden; the first two stop the timer so that
 * no second search follows. The status, search and sort of the plans panel work on the plans
 * already loaded. Panel sizes are read from the settings at the start and written when a drag
 * ends.
 */
#include "ui/personel/assignment_history.h"

#include "core/app_settings.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/report_repository.h"
#include "data/session.h"
#include "ui/personel/personel_dialogs.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/data_grid.h"
#include "ui/widgets/date_time_input.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/wrap_layout.h"
#include "ui/widgets/styled_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// One function gives the key to both the reading and the writing side, so the two cannot drift
// apart.
const QString& widthKey()
{
    static const QString key = u"PERSONEL_GECMIS_FILTRE_GENISLIK"_s;
    return key;
}

const QString& heightKey()
{
    static const QString key = u"PERSONEL_GECMIS_PLAN_YUKSEKLIK"_s;
    return key;
}

// The stored size, bounded; none when the file holds no usable number.
std::optional<double> readSize(const QString& key, double lowest)
{
    std::optional<QString> text;
    try {
        text = AppSettings::readValue(key);
    } catch (const std::exception& e) {
        // A failed read is only logged; text stays empty and the caller falls back to its default
        // size.
        qCDebug(lcTalvoro).noquote() << key + u" okunamadı: "_s + QString::fromUtf8(e.what());
    }
    // NaN serves as the fallback because no real size equals it, so a missing value can be told
    // apart from a stored one and becomes nullopt below.
    const double size = personel::readSize(text, std::numeric_limits<double>::quiet_NaN(), lowest);
    return std::isnan(size) ? std::nullopt : std::optional<double>(size);
}

void saveSize(const QString& key, double value)
{
    try {
        AppSettings::writeValue(key, personel::sizeText(value));
    } catch (const std::exception& e) {
        // A size that cannot be stored is no reason to disturb the user: the panel keeps it while
        // the tab lives.
        qCDebug(lcTalvoro).noquote() << key + u" yazılamadı: "_s + QString::fromUtf8(e.what());
    }
}

} // namespace

HistoryTab::HistoryTab(PageContext context, QList<PersonelGroup> groups, Reload pageReload, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_groups(std::move(groups)), m_pageReload(std::move(pageReload))
{
    setObjectName(u"HistoryTab"_s);
    setFocusPolicy(Qt::StrongFocus);
    // The last group is the starting one: with four groups the index is 3. Without groups it is 0,
    // which groupMachines() checks against the list before use.
    m_group = m_groups.isEmpty() ? 0 : int(m_groups.size()) - 1;
    m_filterWidth = readSize(widthKey(), 240).value_or(300);
    const std::optional<double> planHeight = readSize(heightKey(), 100);
    // Remembers whether a height was stored at all, since the 200 used otherwise is not a choice
    // of the user and a first drag must not start from it.
    m_planHeightChosen = planHeight.has_value();
    m_planHeight = planHeight.value_or(200);
    // Starting a running single-shot timer begins its wait anew, so a burst of changes ends in one
    // search, 300 ms after the last of them.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kHistoryDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { reload(); });

    // ---- filter panel ----
    auto* filterBody = new QWidget;
    auto* fl = new QVBoxLayout(filterBody);
    fl->setContentsMargins(12, 12, 12, 12);
    fl->setSpacing(10);
    m_groupCard = new SelectorCard<int>(
        u"GRUP"_s, u"category"_s, m_group, {}, [this](const int& v) { setGroup(v); }, filterBody);
    m_machineCard = new SelectorCard<std::optional<QString>>(
        u"MAKİNA"_s, u"precision_manufacturing"_s, std::nullopt, {},
        [this](const std::optional<QString>& v) { setMachine(v); }, filterBody);
    m_personCard = new SelectorCard<std::optional<qint64>>(
        u"PERSONEL"_s, u"person"_s, std::nullopt, {}, [this](const std::optional<qint64>& v) { setPerson(v); },
        filterBody);
    m_fromField = new DateTimeInput(u"Başlangıç"_s, std::nullopt, true, u"Sınır yok"_s, {}, filterBody);
    m_toField = new DateTimeInput(u"Bitiş"_s, std::nullopt, true, u"Sınır yok"_s, {}, filterBody);
    connect(m_fromField, &DateTimeInput::changed, this,
            [this](std::optional<QDateTime> v, bool valid) { setFrom(v, valid); });
    connect(m_toField, &DateTimeInput::changed, this,
            [this](std::optional<QDateTime> v, bool valid) { setTo(v, valid); });
    auto* presets = new QWidget(filterBody);
    auto* wrap = new WrapLayout(presets, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (personel::RangePreset preset :
         {personel::RangePreset::today, personel::RangePreset::thisWeek, personel::RangePreset::thisMonth,
          personel::RangePreset::lastMonth, personel::RangePreset::last3Months, personel::RangePreset::all}) {
        auto* b = new QPushButton(personel::presetLabel(preset), presets);
        b->setFlat(true);
        b->setObjectName(u"preset"_s);
        b->setCursor(Qt::PointingHandCursor);
        connect(b, &QPushButton::clicked, this, [this, preset] { setRange(preset); });
        wrap->addWidget(b);
    }
    m_userCard = new SelectorCard<std::optional<QString>>(
        u"GİREN KULLANICI"_s, u"person_outline"_s, std::nullopt, {},
        [this](const std::optional<QString>& v) { setUser(v); }, filterBody);
    m_sourceChoice = new SegmentedChoice({u"Tümü"_s, u"Plan"_s, u"Elle"_s}, 0, filterBody);
    // The index is cast straight to the enum, so the segments must stand in the order of its
    // values.
    connect(m_sourceChoice, &SegmentedChoice::chosen, this,
            [this](int index) { setSource(static_cast<AssignmentSource>(index)); });
    fl->addWidget(m_groupCard);
    fl->addWidget(m_machineCard);
    fl->addWidget(m_personCard);
    fl->addWidget(m_fromField);
    fl->addWidget(m_toField);
    fl->addWidget(presets);
    fl->addWidget(m_userCard);
    fl->addWidget(m_sourceChoice);
    fl->addStretch(1);
    auto* filterScroll = new QScrollArea;
    filterScroll->setWidgetResizable(true);
    filterScroll->setFrameShape(QFrame::NoFrame);
    filterScroll->setWidget(filterBody);
    m_filterPanel = new PersonelPanel(u"Filtre"_s, filterScroll, this);

    m_widthHandle = new Splitter(Qt::Horizontal, this);
    m_widthHandle->setFixedWidth(12);
    connect(m_widthHandle, &Splitter::dragged, this, [this](qreal d) {
        // The lower bound is the one used when the stored width is read. A step of 30 from 590
        // stops at 600.
        m_filterWidth = std::clamp(m_filterWidth + d, 240.0, 600.0);
        refreshSizes();
    });
    // Written once at the end of the drag, not for each step of it.
    connect(m_widthHandle, &Splitter::dragEnded, this, [this] { saveSize(widthKey(), m_filterWidth); });

    // ---- plans panel ----
    auto* planHead = new QWidget;
    auto* ph = new QHBoxLayout(planHead);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(8);
    m_planStatusChoice = new SegmentedChoice({u"Tümü"_s, u"Açık"_s, u"Planlı"_s, u"Bitti"_s}, 0, planHead);
    connect(m_planStatusChoice, &SegmentedChoice::chosen, this, [this](int index) {
        // The first segment means no status filter, so the others are shifted by one: "Açık" at
        // index 1 becomes status value 0. setPlanStatus() does the reverse.
        setPlanStatus(index == 0 ? std::nullopt : std::optional(static_cast<personel::PlanStatus>(index - 1)));
    });
    m_planSearchField = new QLineEdit(planHead);
    m_planSearchField->setPlaceholderText(u"Personel, makina, vardiya ara"_s);
    m_planSearchField->setClearButtonEnabled(true);
    addSearchIcon(m_planSearchField);
    // Wide enough for its placeholder: the panel's title gives way to it.
    m_planSearchField->setFixedWidth(std::max(200, placeholderFitWidth(m_planSearchField)));
    connect(m_planSearchField, &QLineEdit::textChanged, this, &HistoryTab::setPlanSearch);
    for (QWidget* tool : std::initializer_list<QWidget*>{m_planStatusChoice, m_planSearchField})
        tool->setFixedHeight(PersonelPanel::kToolHeight);
    ph->addWidget(m_planStatusChoice);
    ph->addWidget(m_planSearchField);
    m_planGrid = new DataGrid;
    m_plansPanel = new PersonelPanel(QString(), m_planGrid, this);
    m_plansPanel->tools()->addWidget(planHead);
    m_heightHandle = new Splitter(Qt::Vertical, this);
    m_heightHandle->setFixedHeight(12);
    connect(m_heightHandle, &Splitter::dragged, this, [this](qreal d) {
        // A drag starts from the height on screen, also when that was the automatic one.
        if (!m_planHeightChosen)
            m_planHeight = m_plansPanel->height();
        // From here on the stored height counts, so the next step adds to m_planHeight and no
        // longer to the height on screen.
        m_planHeightChosen = true;
        m_planHeight = std::clamp(m_planHeight + d, 100.0, 600.0);
        refreshSizes();
    });
    connect(m_heightHandle, &Splitter::dragEnded, this, [this] { saveSize(heightKey(), m_planHeight); });

    // ---- rows panel ----
    auto* rowsBody = new QWidget;
    auto* rl = new QVBoxLayout(rowsBody);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    m_grid = new DataGrid(rowsBody);
    m_footer = new QLabel(rowsBody);
    m_footer->setObjectName(u"historyFooter"_s);
    m_footer->setContentsMargins(12, 6, 12, 8);
    rl->addWidget(m_grid, 1);
    rl->addWidget(m_footer);
    m_rowsPanel = new PersonelPanel(u"Kayıtlar"_s, rowsBody, this);
    m_deletePicked = new QPushButton(m_rowsPanel);
    m_deletePicked->setObjectName(u"deletePicked"_s);
    connect(m_deletePicked, &QPushButton::clicked, this, [this] { removePicked(); });
    m_refresh = new QToolButton(m_rowsPanel);
    styleIconButton(m_refresh);
    m_refresh->setToolTip(u"Yenile (F5)"_s);
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    m_rowsPanel->tools()->addWidget(m_deletePicked);
    m_rowsPanel->tools()->addWidget(m_refresh);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_plansPanel);
    right->addWidget(m_heightHandle);
    // The rows panel has the only stretch factor in this column, so it takes the height the plans
    // panel leaves.
    right->addWidget(m_rowsPanel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(m_filterPanel);
    layout->addWidget(m_widthHandle);
    layout->addLayout(right, 1);

    // Has to come after the widgets are built, because it writes into the date fields and
    // refreshes the filter and the grid through changed().
    setRange(personel::RangePreset::thisMonth);
    // setRange() has started the debounce. It is stopped because the first search belongs to
    // setData() or setRequest(), not to the construction.
    m_debounce.stop();
    refreshSizes();
    refreshFilters();
    refreshGrid();
    refreshPlans();
    m_context.run(this, QString(), loadUsersBody());
}

HistoryTab::~HistoryTab()
{
    m_debounce.stop();
}

QWidget* HistoryTab::planPanel() const
{
    return m_plansPanel;
}

void HistoryTab::setData(QList<Personel> persons, QList<PersonelPlan> openPlans)
{
    // The page hands its lists after each of its reloads (empty lists cannot be told apart by identity).
    const bool first = !m_haveData;
    // Each call after the first counts as new data, even with equal lists. If a request has
    // already started a load before the first call, this is false and none of the branches below
    // runs, so that load is not repeated.
    const bool newPlans = !first;
    m_haveData = true;
    m_persons = std::move(persons);
    m_openPlans = std::move(openPlans);
    refreshFilters();
    // The first data starts the first load, unless a request of the page did already. A tab kept hidden behind
    // another one searches again when it is shown, not on each reload of the page (the totals read every row).
    if (first && m_sequence.current() == 0)
        reload();
    else if (newPlans && !isVisible())
        m_stale = true;
    else if (newPlans)
        reload();
}

void HistoryTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        reload(); // which clears it
}

void HistoryTab::setRequest(const std::optional<HistoryRequest>& request)
{
    // The serial makes repeated calls harmless: the page may hand over the same request again, and
    // serial 3 given twice is applied once. Without this check the second call would discard
    // filters the user has changed since.
    if (!request || (m_requestSerial && *m_requestSerial == request->serial))
        return;
    m_requestSerial = request->serial;
    applyRequest(*request);
    // Writing the date fields or an earlier filter change may have left a search pending; the
    // reload below already covers it.
    m_debounce.stop();
    reload();
}

void HistoryTab::applyRequest(const HistoryRequest& request)
{
    m_group = m_groups.isEmpty() ? 0 : int(m_groups.size()) - 1;
    m_machine = request.machineId;
    m_person = request.personelId;
    // Everything the request does not name is cleared, so an earlier user, source or period cannot
    // hide rows of the requested machine or person. The period is left open on both sides, unlike
    // in resetFilters(), which returns to this month.
    m_user.reset();
    m_source = AssignmentSource::all;
    m_from.reset();
    m_to.reset();
    m_fromValid = m_toValid = true;
    m_fromField->setValue(std::nullopt);
    m_toField->setValue(std::nullopt);
    refreshFilters();
}

// ---- filter ----

QStringList HistoryTab::groupMachines() const
{
    QStringList ids;
    // An index outside the list gives an empty result instead of reading past the end.
    if (m_group >= 0 && m_group < m_groups.size())
        for (const GraphMachine& m : m_groups[m_group].machines)
            ids << m.id;
    return ids;
}

AssignmentFilter HistoryTab::filter() const
{
    AssignmentFilter f;
    // A chosen machine takes precedence over the group. With no machine chosen, a group of three
    // machines puts all three ids into the filter.
    f.machineIds = m_machine ? QStringList{*m_machine} : groupMachines();
    f.personelId = m_person;
    f.from = m_from;
    f.to = m_to;
    f.userName = m_user;
    f.source = m_source;
    return f;
}

void HistoryTab::changed()
{
    refreshFilters();
    refreshGrid();
    // The widgets follow at once and only the search waits; a further change within the interval
    // starts the wait again.
    m_debounce.start();
}

void HistoryTab::setGroup(int index)
{
    m_group = index;
    // The chosen machine may not belong to the new group, and filter() would still prefer it over
    // the group's machines.
    m_machine.reset();
    changed();
}

void HistoryTab::setMachine(std::optional<QString> machineId)
{
    m_machine = std::move(machineId);
    changed();
}

void HistoryTab::setPerson(std::optional<qint64> personelId)
{
    m_person = personelId;
    changed();
}

void HistoryTab::setFrom(std::optional<QDateTime> value, bool valid)
{
    // Text that does not read as a date only clears the flag, and m_from keeps its last valid
    // value. The flag is what tells a half-typed date from an empty one, which is valid and means
    // no limit.
    m_fromValid = valid;
    if (valid)
        m_from = std::move(value);
    changed();
}

void HistoryTab::setTo(std::optional<QDateTime> value, bool valid)
{
    m_toValid = valid;
    if (valid)
        m_to = std::move(value);
    changed();
}

void HistoryTab::setRange(personel::RangePreset preset)
{
    // The period is worked out from the time of the call and then stored as fixed dates, so a tab
    // left open past midnight keeps the old "today" until the preset is pressed again.
    const personel::Period period = personel::presetPeriod(preset, Clock::now());
    m_from = period.from;
    m_to = period.to;
    // The preset replaces both dates, so a flag left by unreadable text must not go on blocking
    // the search.
    m_fromValid = m_toValid = true;
    m_fromField->setValue(m_from);
    m_toField->setValue(m_to);
    changed();
}

void HistoryTab::setUser(std::optional<QString> user)
{
    m_user = std::move(user);
    changed();
}

void HistoryTab::setSource(AssignmentSource source)
{
    m_source = source;
    changed();
}

void HistoryTab::resetFilters()
{
    m_group = m_groups.isEmpty() ? 0 : int(m_groups.size()) - 1;
    m_machine.reset();
    m_person.reset();
    m_user.reset();
    m_source = AssignmentSource::all;
    // Comes last because it ends in changed(), which then refreshes and schedules the search with
    // the members reset above.
    setRange(personel::RangePreset::thisMonth);
}

void HistoryTab::sortBy(AssignmentSort sort)
{
    // Pressing the current key flips its direction, another key starts with its own default. The
    // tab begins with start descending, so a first press on that column makes it ascending.
    if (sort == m_sort) {
        m_ascending = !m_ascending;
    } else {
        m_sort = sort;
        m_ascending = personel::historySortStartsAscending(sort);
    }
    // A filter change still waiting is already in the members that filter() reads, so the reload
    // below includes it and the timer would only search twice.
    m_debounce.stop();
    refreshGrid();
    // m_rows may hold just the first pages of the result, so ordering it in place would sort only
    // a part; the search runs again instead.
    reload();
}

void HistoryTab::togglePick(qint64 id)
{
    // QSet::remove tells whether the id was there, so one call both clears a pick and shows that
    // there was none to clear.
    if (!m_picked.remove(id))
        m_picked.insert(id);
    refreshGrid();
}

void HistoryTab::pickAll(bool on)
{
    // Only loaded rows are picked: with 50 of 200 loaded, 50 ids are added, and pages read later
    // are not picked by this call. Turning it off drops every pick, not just those of the loaded
    // rows.
    if (on)
        for (const PersonelAssignment& row : m_rows)
            m_picked.insert(row.id);
    else
        m_picked.clear();
    refreshGrid();
}

// ---- plans panel ----

void HistoryTab::setPlanStatus(std::optional<personel::PlanStatus> status)
{
    m_planStatus = status;
    // The shift by one leaves index 0 to "Tümü", so status value 2 selects the segment at index 3.
    m_planStatusChoice->setCurrent(status ? int(*status) + 1 : 0);
    refreshPlans();
}

void HistoryTab::setPlanSearch(const QString& text)
{
    m_planSearch = text.trimmed();
    // Compares the untrimmed text, so a space just typed at the end stays in the field. When
    // setText() does change the field, textChanged calls this method again with equal text and the
    // second pass stops here.
    if (m_planSearchField->text() != text)
        m_planSearchField->setText(text);
    refreshPlans();
}

void HistoryTab::sortPlans(personel::PlanCol key)
{
    if (key == m_planSort) {
        m_planAscending = !m_planAscending;
    } else {
        m_planSort = key;
        m_planAscending = personel::planColStartsAscending(key);
    }
    // No search is needed: all plans of the filter are in m_plans and visiblePlans() orders them.
    refreshPlans();
}

QList<PersonelPlan> HistoryTab::visiblePlans() const
{
    // Worked out anew on each call with the current time, so the result is not tied to the moment
    // the plans were loaded.
    return personel::visiblePlans(m_plans, m_planStatus, m_planSearch, m_planSort, m_planAscending, Clock::now());
}

QString HistoryTab::plansTitle() const
{
    // Passes the count left after status and search along with the count of all loaded plans, for
    // example 3 and 12.
    return personel::plansTitle(visiblePlans().size(), m_plans.size());
}

} // namespace talvoro
