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

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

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

double readSize(const QString& key, double fallback, double lowest)
{
    std::optional<QString> text;
    try {
        text = AppSettings::readValue(key);
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << key + u" okunamadı: "_s + QString::fromUtf8(e.what());
    }
    return personel::readSize(text, fallback, lowest);
}

void saveSize(const QString& key, double value)
{
    try {
        AppSettings::writeValue(key, personel::sizeText(value));
    } catch (const std::exception& e) {
        qCDebug(lcTalvoro).noquote() << key + u" yazılamadı: "_s + QString::fromUtf8(e.what());
    }
}

enum class RowAction { edit, remove };
enum class PlanAction { edit, end, remove };

AppMenuOptions menuOptions(const QString& icon, bool danger = false)
{
    AppMenuOptions options;
    options.icon = icon;
    options.danger = danger;
    return options;
}

QList<AppMenuItem<RowAction>> rowItems()
{
    return {appMenuItem(u"Düzenle"_s, RowAction::edit, menuOptions(u"edit"_s)),
            appMenuItem(u"Sil"_s, RowAction::remove, menuOptions(u"delete"_s, true))};
}

QList<AppMenuItem<PlanAction>> planItems(bool ended)
{
    QList<AppMenuItem<PlanAction>> items;
    if (!ended) {
        items.append(appMenuItem(u"Düzenle"_s, PlanAction::edit, menuOptions(u"edit"_s)));
        items.append(appMenuItem(u"Çalışmayı bitir"_s, PlanAction::end, menuOptions(u"stop_circle"_s)));
    }
    items.append(appMenuItem(u"Sil"_s, PlanAction::remove, menuOptions(u"delete"_s, true)));
    return items;
}

} // namespace

HistoryTab::HistoryTab(PageContext context, QList<PersonelGroup> groups, Reload pageReload, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_groups(std::move(groups)), m_pageReload(std::move(pageReload))
{
    setObjectName(u"HistoryTab"_s);
    setFocusPolicy(Qt::StrongFocus);
    m_group = m_groups.isEmpty() ? 0 : int(m_groups.size()) - 1;
    m_filterWidth = readSize(widthKey(), 300, 240);
    m_planHeight = readSize(heightKey(), 200, 100);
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
        m_filterWidth = std::clamp(m_filterWidth + d, 240.0, 600.0);
        refreshSizes();
    });
    connect(m_widthHandle, &Splitter::dragEnded, this, [this] { saveSize(widthKey(), m_filterWidth); });

    // ---- plans panel ----
    auto* planHead = new QWidget;
    auto* ph = new QHBoxLayout(planHead);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(8);
    m_planStatusChoice = new SegmentedChoice({u"Tümü"_s, u"Açık"_s, u"Planlı"_s, u"Bitti"_s}, 0, planHead);
    connect(m_planStatusChoice, &SegmentedChoice::chosen, this, [this](int index) {
        setPlanStatus(index == 0 ? std::nullopt : std::optional(static_cast<personel::PlanStatus>(index - 1)));
    });
    m_planSearchField = new QLineEdit(planHead);
    m_planSearchField->setFixedWidth(200);
    m_planSearchField->setPlaceholderText(u"Personel, makina, vardiya ara"_s);
    m_planSearchField->setClearButtonEnabled(true);
    m_planSearchField->addAction(materialIcon(u"search"_s, AppColors::of(this).mutedText, 18),
                                 QLineEdit::LeadingPosition);
    connect(m_planSearchField, &QLineEdit::textChanged, this, &HistoryTab::setPlanSearch);
    ph->addWidget(m_planStatusChoice);
    ph->addWidget(m_planSearchField);
    m_planGrid = new DataGrid;
    m_plansPanel = new PersonelPanel(QString(), m_planGrid, this);
    m_plansPanel->tools()->addWidget(planHead);
    m_heightHandle = new Splitter(Qt::Vertical, this);
    m_heightHandle->setFixedHeight(12);
    connect(m_heightHandle, &Splitter::dragged, this, [this](qreal d) {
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
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(u"Yenile (F5)"_s);
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    m_rowsPanel->tools()->addWidget(m_deletePicked);
    m_rowsPanel->tools()->addWidget(m_refresh);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_plansPanel);
    right->addWidget(m_heightHandle);
    right->addWidget(m_rowsPanel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(m_filterPanel);
    layout->addWidget(m_widthHandle);
    layout->addLayout(right, 1);

    setRange(personel::RangePreset::thisMonth);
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
    const bool newPlans = !first;
    m_haveData = true;
    m_persons = std::move(persons);
    m_openPlans = std::move(openPlans);
    refreshFilters();
    // The first data starts the first load, unless a request of the page did already.
    if ((first && m_sequence.current() == 0) || newPlans)
        reload();
}

void HistoryTab::setRequest(const std::optional<HistoryRequest>& request)
{
    if (!request || (m_requestSerial && *m_requestSerial == request->serial))
        return;
    m_requestSerial = request->serial;
    applyRequest(*request);
    m_debounce.stop();
    reload();
}

void HistoryTab::applyRequest(const HistoryRequest& request)
{
    m_group = m_groups.isEmpty() ? 0 : int(m_groups.size()) - 1;
    m_machine = request.machineId;
    m_person = request.personelId;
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
    if (m_group >= 0 && m_group < m_groups.size())
        for (const GraphMachine& m : m_groups[m_group].machines)
            ids << m.id;
    return ids;
}

AssignmentFilter HistoryTab::filter() const
{
    AssignmentFilter f;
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
    m_debounce.start();
}

void HistoryTab::setGroup(int index)
{
    m_group = index;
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
    const personel::Period period = personel::presetPeriod(preset, Clock::now());
    m_from = period.from;
    m_to = period.to;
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
    setRange(personel::RangePreset::thisMonth);
}

void HistoryTab::sortBy(AssignmentSort sort)
{
    if (sort == m_sort) {
        m_ascending = !m_ascending;
    } else {
        m_sort = sort;
        m_ascending = personel::historySortStartsAscending(sort);
    }
    m_debounce.stop();
    refreshGrid();
    reload();
}

void HistoryTab::togglePick(qint64 id)
{
    if (!m_picked.remove(id))
        m_picked.insert(id);
    refreshGrid();
}

void HistoryTab::pickAll(bool on)
{
    if (on)
        for (const PersonelAssignment& row : m_rows)
            m_picked.insert(row.id);
    else
        m_picked.clear();
    refreshGrid();
}

// ---- loads ----

QCoro::Task<void> HistoryTab::reload()
{
    if (!m_fromValid || !m_toValid) {
        refreshGrid();
        return m_context.run(this, QString(), skippedBody());
    }
    return m_context.run(this, QString(), reloadBody(), &m_sequence);
}

UiTask HistoryTab::reloadBody()
{
    const AssignmentFilter f = filter();
    m_loading = true;
    m_error.reset();
    refreshGrid();
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        QList<PersonelAssignment> rows = co_await repo.searchAssignments(f, m_ascending, m_sort, 0);
        const AssignmentTotals totals = co_await repo.assignmentTotals(f);
        QList<PersonelPlan> plans = co_await repo.searchPlans(f);
        m_rows = std::move(rows);
        m_totals = totals;
        m_plans = std::move(plans);
        m_picked.clear();
    } catch (const std::exception& e) {
        failure = u"Geçmiş yüklenemedi: "_s + friendlyError(e);
    }
    m_error = failure;
    m_loading = false;
    refreshGrid();
    refreshPlans();
    Q_EMIT reloadFinished();
}

UiTask HistoryTab::skippedBody()
{
    Q_EMIT reloadFinished();
    co_return;
}

UiTask HistoryTab::rowMenuBody(PersonelAssignment row, QPoint global)
{
    const std::optional<RowAction> action = co_await showAppMenu(window(), window()->mapFromGlobal(global), rowItems());
    if (action == RowAction::edit)
        edit(row);
    else if (action == RowAction::remove)
        remove(row);
}

UiTask HistoryTab::planMenuBody(PersonelPlan plan, bool ended, QPoint global)
{
    const std::optional<PlanAction> action =
        co_await showAppMenu(window(), window()->mapFromGlobal(global), planItems(ended));
    if (action == PlanAction::edit)
        editPlan(plan);
    else if (action == PlanAction::end)
        endPlan(plan);
    else if (action == PlanAction::remove)
        deletePlan(plan);
}

QCoro::Task<void> HistoryTab::loadMore()
{
    return m_context.run(this, QString(), moreBody());
}

UiTask HistoryTab::moreBody()
{
    if (m_loadingMore || m_rows.isEmpty()) {
        Q_EMIT moreFinished();
        co_return;
    }
    const quint64 generation = m_sequence.current();
    m_loadingMore = true;
    refreshGrid();
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        QList<PersonelAssignment> page =
            co_await repo.searchAssignments(filter(), m_ascending, m_sort, int(m_rows.size()), m_rows.last());
        if (generation == m_sequence.current())
            m_rows.append(page);
    } catch (const std::exception& e) {
        failure = u"Kayıtlar yüklenemedi: "_s + friendlyError(e);
    }
    if (failure)
        m_context.showMessage(*failure);
    m_loadingMore = false;
    refreshGrid();
    Q_EMIT moreFinished();
}

UiTask HistoryTab::loadUsersBody()
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    try {
        m_users = co_await repo.assignmentUsers();
    } catch (const std::exception& e) {
        failure = u"Kullanıcı listesi okunamadı: "_s + friendlyError(e);
    }
    if (failure)
        m_context.showMessage(*failure);
    refreshFilters();
}

// ---- changes ----

QCoro::Task<void> HistoryTab::edit(PersonelAssignment row)
{
    return m_context.run(this, QString(), editBody(std::move(row)));
}

UiTask HistoryTab::editBody(PersonelAssignment row)
{
    DialogHandle<EditAssignmentDialog> dialog(new EditAssignmentDialog(row, this));
    const int result = co_await openAndWait(dialog.get());
    if (result == QDialog::Accepted) {
        const auto [start, end] = dialog->range();
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Kayıt düzenlenemedi"_s,
                           repo.update(row, start, end, m_context.session().userName()), m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::remove(PersonelAssignment row)
{
    return m_context.run(this, QString(), removeBody(std::move(row)));
}

UiTask HistoryTab::removeBody(PersonelAssignment row)
{
    const QString message =
        row.name + u" → "_s + row.machineText + u"\n"_s + personel::rangeText(row) + u"\n\nBu kayıt silinsin mi?"_s;
    const bool yes = co_await confirmDelete(this, u"Kaydı sil"_s, message);
    if (yes) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Kayıt silinemedi"_s, repo.deleteOne(row.id, m_context.session().userName()),
                           m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::removePicked()
{
    return m_context.run(this, QString(), removePickedBody());
}

UiTask HistoryTab::removePickedBody()
{
    QList<qint64> ids(m_picked.cbegin(), m_picked.cend());
    std::sort(ids.begin(), ids.end());
    if (ids.isEmpty()) {
        Q_EMIT changeFinished();
        co_return;
    }
    const bool yes =
        co_await confirmDelete(this, u"Seçilenleri sil"_s, u"%1 kayıt silinecek. Devam edilsin mi?"_s.arg(ids.size()));
    if (yes) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Kayıtlar silinemedi"_s, repo.deleteMany(ids, m_context.session().userName()),
                           m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::editPlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), editPlanBody(std::move(plan)));
}

UiTask HistoryTab::editPlanBody(PersonelPlan plan)
{
    ReportRepository reports = m_context.repository<ReportRepository>();
    ShiftLoader loader = [reports](QDate day) mutable {
        return reports.shifts(day);
    };
    DialogHandle<PlanEditDialog> dialog(new PlanEditDialog(m_context, plan, loader, this));
    const int result = co_await openAndWait(dialog.get());
    if (result == QDialog::Accepted) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Çalışma düzenlenemedi"_s,
                           repo.updatePlan(plan, dialog->shiftName(), dialog->weekends()), m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::endPlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), endPlanBody(std::move(plan)));
}

UiTask HistoryTab::endPlanBody(PersonelPlan plan)
{
    DialogHandle<EndPlanDialog> dialog(new EndPlanDialog(plan, this));
    const int result = co_await openAndWait(dialog.get());
    if (result == QDialog::Accepted) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Çalışma bitirilemedi"_s,
                           repo.endPlan(plan, dialog->end(), m_context.session().userName()), m_pageReload);
    }
    Q_EMIT changeFinished();
}

QCoro::Task<void> HistoryTab::deletePlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), deletePlanBody(std::move(plan)));
}

UiTask HistoryTab::deletePlanBody(PersonelPlan plan)
{
    const bool yes = co_await confirmPlanDelete(m_context, this, plan);
    if (yes) {
        PersonelRepository repo = m_context.repository<PersonelRepository>();
        co_await runChange(m_context, u"Çalışma silinemedi"_s, repo.deletePlan(plan, m_context.session().userName()),
                           m_pageReload);
    }
    Q_EMIT changeFinished();
}

// ---- plans panel ----

void HistoryTab::setPlanStatus(std::optional<personel::PlanStatus> status)
{
    m_planStatus = status;
    m_planStatusChoice->setCurrent(status ? int(*status) + 1 : 0);
    refreshPlans();
}

void HistoryTab::setPlanSearch(const QString& text)
{
    m_planSearch = text.trimmed();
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
    refreshPlans();
}

QList<PersonelPlan> HistoryTab::visiblePlans() const
{
    return personel::visiblePlans(m_plans, m_planStatus, m_planSearch, m_planSort, m_planAscending, Clock::now());
}

QString HistoryTab::plansTitle() const
{
    return personel::plansTitle(visiblePlans().size(), m_plans.size());
}

// ---- views ----

void HistoryTab::refreshSizes()
{
    m_filterPanel->setFixedWidth(int(std::lround(m_filterWidth)));
    m_plansPanel->setFixedHeight(int(std::lround(m_planHeight)));
}

void HistoryTab::refreshFilters()
{
    QList<SelectorItem<int>> groups;
    for (int i = 0; i < m_groups.size(); ++i)
        groups.append({i, m_groups[i].name, {}});
    m_groupCard->setItems(groups);
    m_groupCard->setValue(m_group);

    QList<SelectorItem<std::optional<QString>>> machines{{std::nullopt, u"Grubun bütün makinaları"_s, {}}};
    if (m_group >= 0 && m_group < m_groups.size())
        for (const GraphMachine& m : m_groups[m_group].machines)
            machines.append({m.id, m.text, {}});
    m_machineCard->setItems(machines);
    m_machineCard->setValue(m_machine);

    QList<Personel> persons;
    for (const Personel& p : m_persons)
        if (p.id)
            persons.append(p);
    std::stable_sort(persons.begin(), persons.end(),
                     [](const Personel& a, const Personel& b) { return a.name < b.name; });
    QList<SelectorItem<std::optional<qint64>>> people{{std::nullopt, u"Tümü"_s, {}}};
    for (const Personel& p : persons)
        people.append({p.id, p.name, p.active ? QString() : u"pasif"_s});
    m_personCard->setItems(people);
    m_personCard->setValue(m_person);

    QList<SelectorItem<std::optional<QString>>> users{{std::nullopt, u"Tümü"_s, {}}};
    for (const QString& u : m_users)
        users.append({u, u, {}});
    m_userCard->setItems(users);
    m_userCard->setValue(m_user);
    m_sourceChoice->setCurrent(int(m_source));
}

QList<GridCell> HistoryTab::cellsOf(int index) const
{
    const AppColors c = AppColors::of(this);
    const PersonelAssignment& row = m_rows.at(index);
    const QDateTime end = row.end.value_or(Clock::now());
    GridCell shift(row.shiftName.value_or(u"—"_s));
    if (!row.shiftName)
        shift.color = c.mutedText;
    return {GridCell(personel::dateText(row.start.date())),
            GridCell(row.name),
            GridCell(row.machineText),
            GridCell(row.start.toString(u"HH:mm"_s)),
            GridCell(personel::historyEndText(row)),
            GridCell(personel::hoursMinutes(std::max<qint64>(0, row.start.secsTo(end)))),
            shift,
            GridCell(row.userName),
            GridCell(row.planId ? u"Plan"_s : u"Elle"_s)};
}

void HistoryTab::refreshGrid()
{
    const AppColors c = AppColors::of(this);
    DataGridConfig config;
    auto key = [](AssignmentSort s) {
        return std::optional<int>(int(s));
    };
    config.columns = {{u"Tarih"_s, 12, false, key(AssignmentSort::start)},
                      {u"Personel"_s, 22, false, key(AssignmentSort::person)},
                      {u"Makina"_s, 12, false, key(AssignmentSort::machine)},
                      {u"Başlangıç"_s, 9, false, std::nullopt},
                      {u"Bitiş"_s, 12, false, key(AssignmentSort::end)},
                      {u"Süre"_s, 8, false, key(AssignmentSort::duration)},
                      {u"Vardiya"_s, 10, false, std::nullopt},
                      {u"Giren"_s, 11, false, key(AssignmentSort::user)},
                      {u"Kaynak"_s, 7, false, std::nullopt}};
    config.rowCount = int(m_rows.size());
    config.cells = [this](int row) {
        return cellsOf(row);
    };
    config.selected = [this](int row) {
        return m_picked.contains(m_rows.at(row).id);
    };
    config.checked = config.selected;
    config.onTap = [this](int row) {
        togglePick(m_rows.at(row).id);
    };
    config.onCheck = [this](int row, bool) {
        togglePick(m_rows.at(row).id);
    };
    config.onCheckAll = [this](bool on) {
        pickAll(on);
    };
    config.onDoubleTap = [this](int row) {
        edit(m_rows.at(row));
    };
    const QColor muted = c.mutedText;
    config.trailing = [muted](int) {
        GridCell cell;
        cell.icon = u"more_vert"_s;
        cell.iconColor = muted;
        cell.tooltip = u"İşlemler"_s;
        return cell;
    };
    config.onTrailingTap = [this](int row, QPoint global) {
        m_context.run(this, QString(), rowMenuBody(m_rows.at(row), global));
    };
    config.sortKey = int(m_sort);
    config.ascending = m_ascending;
    config.onSort = [this](int k) {
        sortBy(static_cast<AssignmentSort>(k));
    };
    config.loading = m_loading;
    if (!m_fromValid || !m_toValid)
        config.error = u"Tarihleri düzeltin."_s;
    else
        config.error = m_error;
    config.emptyText = u"Bu filtrede kayıt yok."_s;
    config.clearFilterLabel = u"Filtreyi sıfırla"_s;
    config.onClearFilter = [this] {
        resetFilters();
    };
    config.loadMoreLabel = personel::historyLoadMoreLabel(m_totals.count, m_rows.size());
    config.loadingMore = m_loadingMore;
    if (config.loadMoreLabel)
        config.onLoadMore = [this] {
            loadMore();
        };
    config.rowHeight = 40;
    m_grid->setConfig(std::move(config));

    m_footer->setText(personel::historyFooter(m_totals.count, m_totals.seconds, m_rows.size()));
    setThemedStyleSheet(m_footer, u"color: @mutedText;"_s);
    m_deletePicked->setText(u"Seçilenleri sil (%1)"_s.arg(m_picked.size()));
    m_deletePicked->setVisible(!m_picked.isEmpty());
    m_refresh->setIcon(materialIcon(u"refresh"_s, c.mutedText, 20));
}

void HistoryTab::refreshPlans()
{
    const AppColors c = AppColors::of(this);
    const QDateTime now = Clock::now();
    const QList<PersonelPlan> shown =
        personel::visiblePlans(m_plans, m_planStatus, m_planSearch, m_planSort, m_planAscending, now);
    m_plansPanel->setTitle(personel::plansTitle(shown.size(), m_plans.size()));
    m_plansPanel->setVisible(!m_plans.isEmpty());
    m_heightHandle->setVisible(!m_plans.isEmpty());

    DataGridConfig config;
    auto key = [](personel::PlanCol k) {
        return std::optional<int>(int(k));
    };
    config.columns = {{u"Durum"_s, 7, false, key(personel::PlanCol::status)},
                      {u"Personel"_s, 20, false, key(personel::PlanCol::person)},
                      {u"Makina"_s, 10, false, key(personel::PlanCol::machine)},
                      {u"Vardiya"_s, 10, false, key(personel::PlanCol::shift)},
                      {u"H.sonu"_s, 7, false, key(personel::PlanCol::weekends)},
                      {u"Başlangıç"_s, 14, false, key(personel::PlanCol::start)},
                      {u"Bitiş"_s, 14, false, key(personel::PlanCol::end)},
                      {u"Giren"_s, 10, false, key(personel::PlanCol::user)}};
    config.rowCount = int(shown.size());
    const QColor ok = c.ok, primary = c.primary, muted = c.mutedText;
    config.cells = [shown, now, ok, primary, muted](int i) {
        const PersonelPlan& p = shown.at(i);
        const personel::PlanStatus status = personel::planStatusAt(p, now);
        GridCell state(personel::planStatusText(status));
        state.bold = true;
        state.color = status == personel::PlanStatus::open ? ok
            : status == personel::PlanStatus::planned      ? primary
                                                           : muted;
        return QList<GridCell>{state,
                               GridCell(p.name),
                               GridCell(p.machineText),
                               GridCell(p.shiftName),
                               GridCell(p.weekends ? u"Evet"_s : u"Hayır"_s),
                               GridCell(personel::dateTimeText(p.start)),
                               GridCell(p.end ? personel::dateTimeText(*p.end) : u"devam ediyor"_s),
                               GridCell(p.userName)};
    };
    config.trailing = [muted](int) {
        GridCell cell;
        cell.icon = u"more_vert"_s;
        cell.iconColor = muted;
        cell.tooltip = u"İşlemler"_s;
        return cell;
    };
    config.onTrailingTap = [this, shown, now](int i, QPoint global) {
        const PersonelPlan& plan = shown.at(i);
        const bool ended = personel::planStatusAt(plan, now) == personel::PlanStatus::ended;
        m_context.run(this, QString(), planMenuBody(plan, ended, global));
    };
    config.sortKey = int(m_planSort);
    config.ascending = m_planAscending;
    config.onSort = [this](int k) {
        sortPlans(static_cast<personel::PlanCol>(k));
    };
    config.emptyText = u"Bu süzgeçte plan yok."_s;
    if (m_planStatus || !m_planSearch.isEmpty()) {
        config.clearFilterLabel = u"Süzgeci temizle"_s;
        config.onClearFilter = [this] {
            setPlanStatus(std::nullopt);
            setPlanSearch(QString());
        };
    }
    config.rowHeight = 40;
    m_planGrid->setConfig(std::move(config));
}

void HistoryTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_grid) {
        runDeferredOnce(this, "restylePending", [this] {
            refreshGrid();
            refreshPlans();
        });
    }
}

void HistoryTab::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        m_debounce.stop();
        reload();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace talvoro
