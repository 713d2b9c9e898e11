/*
 * Shows production charts for a chosen machine and period, or a timeline tab in their place. The
 * user's actions change the shared state (tab, day, type, machine) and then call reload(); the
 * rebuild methods only carry that state over to the widgets. rebuildPanel fills the type card and
 * machine list, rebuildToolbar the tabs and date button, and rebuildContent picks what the right
 * side shows from the loading flag, error, tab and chart. Renaming a machine and editing a part
 * run as coroutines through the page context, and bring the page up to date once their dialog has
 * closed.
 */
#include "ui/graphs/graphs_page.h"

#include "data/parts_repository.h"
#include "ui/parts/part_dialog.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/friendly_error.h"
#include "data/session.h"
#include "ui/app_dialog.h"
#include "ui/graphs/production_chart.h"
#include "ui/graphs/rename_machine_dialog.h"
#include "ui/graphs/stat_tile.h"
#include "ui/graphs/timeline_tab.h"
#include "ui/widgets/live_spinner.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/date_stepper.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/two_part_row.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSep = u"  \u2022  "_s;
const QString kRenameFailed = u"İsim kaydedilemedi"_s;

struct TabInfo {
    QString caption;
    QString icon;
};

// One source for the captions, the tab icons and the title icon, so they cannot drift apart. The
// empty result after the switch is for a value outside the enum.
TabInfo tabInfo(GraphsPage::Tab tab)
{
    switch (tab) {
    case GraphsPage::Tab::daily:
        return {u"Günlük"_s, u"today"_s};
    case GraphsPage::Tab::weekly:
        return {u"Haftalık"_s, u"view_week"_s};
    case GraphsPage::Tab::monthly:
        return {u"Aylık"_s, u"calendar_month"_s};
    case GraphsPage::Tab::timeline:
        return {u"Çalışma Grafiği"_s, u"timeline"_s};
    }
    return {};
}

} // namespace

// ---- the page ----

GraphsPage::GraphsPage(PageContext context, QWidget* parent) : PageFrame(parent), m_context(std::move(context))
{
    setObjectName(u"GraphsPage"_s);
    // Set before the first rebuildToolbar, which writes this day on the date button.
    m_day = Clock::today();

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(16);

    // Left: type and machines.
    auto* left = new QWidget(this);
    left->setFixedWidth(250);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(10);
    m_typeCard = new SelectorCard<QString>(
        u"BİRİM"_s, u"factory"_s, QString(), {}, [this](const QString& type) { selectType(type); }, left);
    leftLayout->addWidget(m_typeCard);
    m_countLabel = new QLabel(u"MAKİNALAR"_s, left);
    m_countLabel->setObjectName(u"MachinesHeading"_s);
    leftLayout->addWidget(m_countLabel);
    auto* scroll = new QScrollArea(left);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list = new MachineListView(scroll);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget, which turns the background filling of its widget on.
    m_list->setAutoFillBackground(false);
    leftLayout->addWidget(scroll, 1);
    connect(m_list, &MachineListView::clicked, this, &GraphsPage::selectMachine);
    connect(m_list, &MachineListView::menuRequested, this, [this](const QString& id, QPoint windowPoint) {
        m_context.run(this, QString(), machineMenuBody(id, windowPoint));
    });
    root->addWidget(left);

    // Right: toolbar, tiles, panel.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(16);
    auto* tabs = new QWidget(right);
    tabs->setObjectName(u"GraphTabs"_s);
    auto* tabsLayout = new QHBoxLayout(tabs);
    tabsLayout->setContentsMargins(4, 4, 4, 4);
    tabsLayout->setSpacing(2);
    // A button group is exclusive by default, so checking one tab unchecks the others.
    auto* group = new QButtonGroup(this);
    for (Tab t : {Tab::daily, Tab::weekly, Tab::monthly, Tab::timeline}) {
        auto* b = new QToolButton(tabs);
        b->setText(tabInfo(t).caption);
        b->setToolTip(tabInfo(t).caption); // a narrow page cuts the captions
        b->setCheckable(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setCursor(Qt::PointingHandCursor);
        group->addButton(b);
        tabsLayout->addWidget(b);
        // The position in this list is used as the tab's numeric value by tabButton, restyle and
        // rebuildToolbar, so the loop above must list the tabs in the order of the enum.
        m_tabButtons.append(b);
        // Connected to clicked, which setChecked does not emit; rebuildToolbar can therefore set
        // the buttons without starting another selectTab.
        connect(b, &QToolButton::clicked, this, [this, t] { selectTab(t); });
    }
    // The date steps go under the tabs when the page is too narrow for both on one line (a small window).
    auto* steps = new QWidget(right);
    auto* stepsLayout = new QHBoxLayout(steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(8);
    m_prev = new QToolButton(right);
    m_prev->setToolTip(u"Önceki"_s);
    m_prev->setAccessibleName(u"Önceki"_s);
    m_next = new QToolButton(right);
    m_next->setToolTip(u"Sonraki"_s);
    m_next->setAccessibleName(u"Sonraki"_s);
    m_dateButton = new QPushButton(right);
    m_dateButton->setObjectName(u"GraphDateButton"_s);
    styleStepButtons(m_prev, m_next);
    styleDateButton(m_dateButton);
    m_today = new QPushButton(u"Bugün"_s, right);
    m_today->setCursor(Qt::PointingHandCursor);
    connect(m_prev, &QToolButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_dateButton, &QPushButton::clicked, this, &GraphsPage::openDatePicker);
    connect(m_today, &QPushButton::clicked, this, &GraphsPage::goToday);
    stepsLayout->addWidget(m_prev);
    stepsLayout->addWidget(m_dateButton);
    stepsLayout->addWidget(m_next);
    stepsLayout->addWidget(m_today);
    rightLayout->addWidget(new TwoPartRow(tabs, steps, 8, right));

    m_stats = new StatRow({}, right);
    rightLayout->addWidget(m_stats);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(6);
    m_titleRow = new QWidget(body);
    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(10);
    m_titleIcon = new QLabel(m_titleRow);
    m_titleIcon->setFixedSize(30, 30);
    m_titleIcon->setAlignment(Qt::AlignCenter);
    // A long machine name ends in an ellipsis, whole as the tooltip, instead of running out of the panel.
    m_title = new ElidedLabel(QString(), m_titleRow);
    m_title->setObjectName(u"GraphTitle"_s);
    titleLayout->addWidget(m_titleIcon);
    titleLayout->addWidget(m_title, 1);
    bodyLayout->addWidget(m_titleRow);
    m_hint = new QLabel(body);
    m_hint->setObjectName(u"GraphHint"_s);
    bodyLayout->addWidget(m_hint);
    // Holds the pages for loading, error, no data and chart. rebuildContent selects them by
    // pointer, so their order here has no meaning, but the spinner must stay a direct child of its
    // holder, which is found as its parent.
    m_content = new QStackedWidget(body);
    auto* spinnerHolder = new QWidget(m_content);
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    m_spinner = new LiveSpinner(spinnerHolder);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_content->addWidget(spinnerHolder);
    m_errorLabel = new QLabel(m_content);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_content->addWidget(m_errorLabel);
    m_noData = new QWidget(m_content);
    m_noData->setObjectName(u"GraphNoData"_s);
    auto* noDataLayout = new QVBoxLayout(m_noData);
    noDataLayout->addStretch(1);
    auto* noDataIcon = new QLabel(m_noData);
    noDataIcon->setObjectName(u"NoDataIcon"_s);
    noDataIcon->setAlignment(Qt::AlignCenter);
    noDataLayout->addWidget(noDataIcon);
    auto* noDataText = new QLabel(u"Bu tarih için üretim kaydı yok."_s, m_noData);
    noDataText->setObjectName(u"NoDataText"_s);
    noDataText->setAlignment(Qt::AlignCenter);
    noDataLayout->addWidget(noDataText);
    noDataLayout->addStretch(1);
    m_content->addWidget(m_noData);
    m_chartView = new ProductionChart(m_content);
    m_chartView->setOnBarTap([this](int bucket, std::optional<QString> part) { barTapped(bucket, std::move(part)); });
    m_content->addWidget(m_chartView);
    bodyLayout->addWidget(m_content, 1);
    m_panel = new HoverPanel(body, QMargins(20, 16, 20, 12), 16, std::nullopt, right);
    rightLayout->addWidget(m_panel, 1);
    // The timeline tab stands in place of the tiles and the panel: its own tile row above its own panel.
    m_timelineTab = new TimelineTab(m_context, right);
    m_timelineTab->hide();
    rightLayout->addWidget(m_timelineTab, 1);
    root->addWidget(right, 1);

    connect(&m_context.graphTarget(), &GraphTargetHolder::changed, this, [this] { takeTarget(); });
    // Becoming active refreshes the page; becoming inactive does nothing.
    connect(&m_context.active(), &ActiveFlag::changed, this, [this](bool active) {
        if (active)
            refresh();
    });
    connect(&AppThemes::instance(), &AppThemes::applied, this, &GraphsPage::restyle);

    // These calls use the widgets made above and must come after them. The first rebuilds show the
    // initial state, and init comes last, when everything it might update exists.
    restyle();
    rebuildPanel();
    rebuildToolbar();
    rebuildContent();
    init();
}

GraphsPage::~GraphsPage() = default;

// Counts in whole months and then shortens the day to fit: 31 January 2024 plus 1 gives index 2024
// * 12 + 0 + 1 = 24289, thus year 2024, month 2, and the day becomes 29. One month back from
// January 2024 gives 24287, which is December 2023.
QDate GraphsPage::addMonths(const QDate& date, int months)
{
    const int index = date.year() * 12 + (date.month() - 1) + months;
    // C++ division rounds toward zero, so a negative index is shifted by 11 to round down: -1
    // gives year -1, and the month below becomes -1 + 12 + 1 = 12.
    const int year = index >= 0 ? index / 12 : (index - 11) / 12;
    const int month = index - year * 12 + 1;
    const int days = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::clamp(date.day(), 1, days));
}

QString GraphsPage::dateText(Tab tab, const QDate& day)
{
    switch (tab) {
    case Tab::weekly:
        return weekSpanText(day);
    case Tab::monthly:
        return monthYearText(day);
    default:
        // Serves both the daily and the timeline tab, which step by single days.
        return dayWithName(day);
    }
}

QToolButton* GraphsPage::tabButton(Tab tab) const
{
    // value() gives null for an index outside the list.
    return m_tabButtons.value(int(tab));
}

// ---- what the user does ----

void GraphsPage::selectTab(Tab tab)
{
    // The day stays as it is, so going from a month to the daily tab shows the day that was
    // current within that month. The panel is rebuilt as well, because the timeline tab shows no
    // selected machine.
    m_tab = tab;
    rebuildPanel();
    reload();
}

// Direction is -1 or 1 and moves by the unit of the tab: a week, a calendar month or a day. A day
// shortened by addMonths stays shortened: 31 January, forward to 29 February and back, ends on 29
// January.
void GraphsPage::step(int direction)
{
    switch (m_tab) {
    case Tab::weekly:
        m_day = m_day.addDays(7 * direction);
        break;
    case Tab::monthly:
        m_day = addMonths(m_day, direction);
        break;
    default:
        m_day = m_day.addDays(direction);
        break;
    }
    // Marks the day as the user's choice, as pickDay and a bar tap do too; goToday takes the mark
    // back.
    m_dayChosen = true;
    reload();
}

void GraphsPage::goToday()
{
    m_day = Clock::today();
    m_dayChosen = false;
    reload();
}

void GraphsPage::pickDay(const QDate& day)
{
    m_day = day;
    m_dayChosen = true;
    reload();
}

void GraphsPage::selectType(const QString& type)
{
    m_type = type;
    // The machine selected so far may belong to another type, so the selection moves to one of the
    // new type.
    m_machine = firstMachineOfType();
    rebuildPanel();
    reload();
}

void GraphsPage::selectMachine(const QString& machineId)
{
    // Searches only the machines of the chosen type. An id that is not among them keeps the
    // current machine, though the page still reloads.
    for (const GraphMachine& m : machinesOfType()) {
        if (m.id == machineId) {
            m_machine = m;
            break;
        }
    }
    // The timeline does not show a single selected machine, so choosing one leads to its daily
    // chart.
    if (m_tab == Tab::timeline)
        m_tab = Tab::daily;
    rebuildPanel();
    reload();
}

void GraphsPage::barTapped(int bucket, std::optional<QString> partId)
{
    if (!m_chart)
        return;
    // Asks the chart for its period, not the tab, because the bucket number belongs to the chart
    // that was tapped. Outside the daily chart a bucket counts days from the chart's start: a
    // start on 3 June and bucket 2 open 5 June.
    if (m_chart->period != ChartPeriod::daily) {
        m_day = m_chart->start.date().addDays(bucket);
        m_dayChosen = true;
        m_tab = Tab::daily;
        rebuildPanel();
        reload();
        return;
    }
    // In the daily chart a tap on a bar without a part does nothing. The returned task is dropped
    // on purpose, since openPart handles failures through run.
    if (partId)
        (void)openPart(*partId);
}

QCoro::Task<void> GraphsPage::openPart(const QString& partId)
{
    // A tap that cannot open the part leaves the page as it was, without a notice.
    return m_context.run(this, QString(), openPartBody(partId));
}

UiTask GraphsPage::openPartBody(QString partId)
{
    // A second tap while the part is read or its dialog stands (a double click while the server is slow to answer)
    // would open a second dialog, whose save could undo the first one's.
    if (m_openingPart)
        co_return;
    m_openingPart = true;
    bool changed = false;
    // A failure has to clear the flag before it travels on to run; otherwise every later tap would
    // end at the check above and no part could be opened again.
    try {
        PartsRepository parts = m_context.repository<PartsRepository>();
        std::optional<Part> stored = co_await parts.byId(partId);
        if (!stored) {
            // A code without a parts row opens as a new part of that code.
            Part placeholder;
            placeholder.partId = partId;
            placeholder.text = partId;
            placeholder.countFormat = CountFormat(0, u"adet"_s);
            stored = placeholder;
        }
        // The last argument is where the part codes tab passes the delete right; from the graph it
        // is false whatever the user's rights are.
        changed = co_await showPartDialog(m_context, this, stored, false);
    } catch (const std::exception&) {
        m_openingPart = false;
        throw;
    }
    m_openingPart = false;
    if (!changed)
        co_return;
    GraphsRepository repo = m_context.repository<GraphsRepository>();
    // Read into a local first: if this fails, m_looks keeps its old content. Only then does the
    // reload draw the chart with the changed part.
    const PartLooks looks = co_await repo.partLooks();
    m_looks = looks;
    reload();
}

UiTask GraphsPage::machineMenuBody(QString machineId, QPoint windowPoint)
{
    const QList<AppMenuItem<QString>> items{appMenuItem(u"Makinaya isim ver"_s, u"rename"_s)};
    const std::optional<QString> chosen = co_await showAppMenu(static_cast<QWidget*>(this), windowPoint, items);
    // The rename is not awaited. It runs on its own with a failure text, whereas the menu runs
    // with an empty one.
    if (chosen && *chosen == u"rename"_s)
        renameMachine(machineId);
}

void GraphsPage::renameMachine(const QString& machineId)
{
    // Searches all machines, not just those of the chosen type, and hands the coroutine a copy, as
    // the list may be replaced while the dialog is open. An unknown id does nothing.
    for (const GraphMachine& m : m_machines) {
        if (m.id == machineId) {
            m_context.run(this, kRenameFailed, renameBody(m));
            return;
        }
    }
}

namespace {
// A free function with value parameters, so the coroutine owns what it needs across its waits; in
// a coroutine lambda the captures would live only as long as the lambda object. An empty name
// writes nothing and still counts as success, so the dialog can close.
QCoro::Task<void> storeMachineName(GraphsRepository repo, QString machineId, QString text)
{
    if (!text.isEmpty())
        co_await repo.renameMachine(machineId, text);
}
} // namespace

UiTask GraphsPage::renameBody(GraphMachine machine)
{
    DialogHandle<RenameMachineDialog> dialog(new RenameMachineDialog(machine.text, this));
    // The dialog writes and stays open when that fails, so the typed name is not lost.
    dialog->setWriter({[context = m_context, id = machine.id](const QString& text) {
                           return storeMachineName(context.repository<GraphsRepository>(), id, text.trimmed());
                       },
                       kRenameFailed});
    dialog->setNoticeWhenGone(m_context.messages());
    const int result = co_await openAndWait(dialog.get());
    // The dialog can be gone after the wait, so the handle is tested before anything else is read
    // from it.
    if (!dialog)
        co_return;
    if (result != QDialog::Accepted) {
        if (dialog->writeMayStand())
            refresh(); // the name may have been stored: the list says which
        co_return;
    }
    // Trimmed like the text given to the writer, so the list shows what was stored. An empty name
    // was not written, and the old one stays.
    const QString text = dialog->text().trimmed();
    if (text.isEmpty())
        co_return;
    // The machine keeps its place in the list until the next machine load.
    for (GraphMachine& m : m_machines)
        if (m.id == machine.id)
            m.text = text;
    // m_machine is a copy of the list entry, so the selected machine needs the new name in both
    // places.
    const bool selected = m_machine && m_machine->id == machine.id;
    if (selected)
        m_machine->text = text;
    rebuildPanel();
    // The heading over a chart comes from the loaded chart, not from m_machine, so it takes a
    // reload to show the new name. For any other machine the rebuilt list is enough.
    if (selected)
        reload();
}

void GraphsPage::openDatePicker()
{
    openDayPicker(this, m_day, [this](const QDate& day) { pickDay(day); });
}

// ---- view ----

void GraphsPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    PageFrame::changeEvent(event);
}

// Runs on theme and palette changes, and also at the end of rebuildToolbar, because the tab icons
// are tinted by their checked state. A caller that changes that state must do so before calling
// this.
void GraphsPage::restyle()
{
    const AppColors c = AppColors::of(this);
    setThemedStyleSheet(
        m_countLabel,
        u"color: @mutedText; font-size: 11px; font-weight: 700; letter-spacing: 0.6px; padding: 4px 4px 0 4px;"_s);
    // The hover colour is written with its alpha part; plain name() leaves alpha out, and the 6
    // percent tint would become a solid fill.
    const QString tabCss =
        u"QWidget#GraphTabs { background: %1; border: 1px solid %2; border-radius: 10px; }"
        "QToolButton { border: none; border-radius: 8px; padding: 6px 12px; color: %3; font-weight: 600; }"
        "QToolButton:hover { background: %4; }"
        "QToolButton:checked { background: %5; color: %6; }"_s.arg(
            c.surface.name(), c.border.name(), c.secondaryText.name(),
            AppColors::withOpacity(c.overlay, 0.06).name(QColor::HexArgb), c.primary.name(),
            inkOnFill(c.primary).name());
    // Set on the buttons' common parent, so a single sheet reaches the frame and all tabs. It
    // relies on the list of buttons not being empty.
    m_tabButtons.first()->parentWidget()->setStyleSheet(tabCss);
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        // The style sheet colours the caption but not the icon's pixels, so the icon is made anew
        // in the colour that fits the state.
        const bool checked = m_tabButtons.at(i)->isChecked();
        setIconBesideText(m_tabButtons.at(i),
                          materialIcon(tabInfo(Tab(i)).icon, checked ? inkOnFill(c.primary) : c.secondaryText, 18));
    }
    // Digits at fixed width, so the button does not jump while stepping.
    QFont dateFont = m_dateButton->font();
    dateFont.setStyleHint(QFont::Monospace);
    dateFont.setPixelSize(13);
    dateFont.setWeight(QFont::DemiBold);
    m_dateButton->setFont(dateFont);
    m_dateButton->setMinimumWidth(230);
    setThemedStyleSheet(m_title, u"color: @text; font-size: 15px; font-weight: 700;"_s);
    setThemedStyleSheet(m_hint, u"color: @mutedText; font-size: 12px;"_s);
    setThemedStyleSheet(m_errorLabel, u"color: @text; font-size: 14px; padding: 16px;"_s);
    // The two labels are kept in no member and are found by the object names given in the
    // constructor; a renamed label would silently lose its styling.
    if (auto* icon = m_noData->findChild<QLabel*>(u"NoDataIcon"_s)) {
        icon->setFont(iconFont(48));
        icon->setText(iconGlyph(u"bar_chart"_s));
        setThemedStyleSheet(icon, u"color: @mutedText/60;"_s);
    }
    if (auto* text = m_noData->findChild<QLabel*>(u"NoDataText"_s))
        setThemedStyleSheet(text, u"color: @mutedText; font-size: 14px;"_s);
    setThemedStyleSheet(m_titleIcon, u"background: @primary/14; border-radius: 8px;"_s);
    m_titleIcon->setPixmap(materialIcon(tabInfo(m_tab).icon, c.primary, 18).pixmap(18, 18));
    update();
}

void GraphsPage::rebuildPanel()
{
    QList<SelectorItem<QString>> items;
    for (const QString& type : m_types) {
        // Counts over all machines, so each type shows its own number whichever type is chosen.
        int count = 0;
        for (const GraphMachine& m : m_machines)
            count += m.type == type ? 1 : 0;
        items.append({type, type, QString::number(count)});
    }
    m_typeCard->setItems(items);
    // With no type chosen yet, the card gets an empty value.
    m_typeCard->setValue(m_type.value_or(QString()));
    const QList<GraphMachine> ofType = machinesOfType();
    m_typeCard->setHint(QString::number(ofType.size()) + u" makina"_s);
    // On the timeline tab no machine shows as selected.
    m_list->setMachines(ofType,
                        m_tab != Tab::timeline && m_machine ? std::optional<QString>(m_machine->id) : std::nullopt);
}

void GraphsPage::rebuildToolbar()
{
    // Sets the checks from m_tab, so the buttons also follow changes made in code, such as a bar
    // tap that leads to the daily tab.
    for (int i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons.at(i)->setChecked(i == int(m_tab));
    m_dateButton->setText(dateText(m_tab, m_day));
    // Must come after the checks above, since the icon colours depend on them.
    restyle();
}

// Collects title, hint, tiles and content in locals that start empty and applies them all at the
// end, so nothing from the previous state stays visible. The order of the branches is a priority:
// loading hides an error, an error hides the timeline, and the chart is used only when none of
// these apply.
void GraphsPage::rebuildContent()
{
    const bool chartTab = m_tab != Tab::timeline;
    QList<StatTile> stats;
    std::optional<QString> title;
    QString hint;
    QWidget* content = nullptr;
    bool timeline = false;
    if (m_loading) {
        // Shows the holder, which is the page in the stack; the spinner itself is only its child.
        content = m_spinner->parentWidget();
    } else if (m_error) {
        m_errorLabel->setText(*m_error);
        content = m_errorLabel;
    } else if (!chartTab) {
        // The timeline tab draws its own tiles, title, hint and panel.
        timeline = true;
    } else if (!m_chart) {
        // Without a chart the heading can still name the selected machine above the message that
        // there is no data.
        if (m_machine)
            title = m_machine->text;
        content = m_noData;
    } else {
        title = m_chart->title;
        hint = m_tab == Tab::daily ? u"Parça bilgisini düzenlemek için çubuktaki parçaya tıklayın."_s
                                   : u"Günün grafiğine gitmek için çubuğa tıklayın."_s;
        // Only a loaded chart yields tiles; in the other cases the list stays empty and the tile
        // row is hidden below.
        stats = ProductionChartModel::stats(*m_chart);
        content = m_chartView;
    }
    m_titleRow->setVisible(title.has_value());
    m_title->setText(title.value_or(QString()));
    m_hint->setVisible(!hint.isEmpty());
    m_hint->setText(hint);
    m_stats->setTiles(stats);
    m_stats->setVisible(!stats.isEmpty());
    // On the timeline tab there is no content to choose: the stack keeps its page, unseen, since
    // the panel around it is hidden.
    if (content)
        m_content->setCurrentWidget(content);
    // Exactly one of the two is visible. While loading or after an error that is the panel, even
    // on the timeline tab, because the spinner and the error text live in it.
    m_panel->setVisible(!timeline);
    m_timelineTab->setVisible(timeline);
    const AppColors c = AppColors::of(this);
    m_titleIcon->setPixmap(materialIcon(tabInfo(m_tab).icon, c.primary, 18).pixmap(18, 18));
}

} // namespace talvoro
