/*
 * Lets the user pick a machine from a grid of cards and see its assignment history, and starts the
 * dialogs and menus that assign people or end, change and delete assignments. setData brings
 * persons and open plans, while the history is read on its own for the selected machine; the
 * rebuild methods then draw each area anew from these members. An action goes from a click to a
 * coroutine body that the page context runs. After a write the bodies rely on the page's reload
 * callback instead of patching the lists here, and changeFinished tells that such a body is over.
 */
#include "ui/personel/assign_tab.h"

#include "core/clock.h"
#include "core/friendly_error.h"
#include "core/turkish.h"
#include "data/report_repository.h"
#include "data/session.h"
#include "ui/personel/assignment_changes.h"
#include "ui/personel/assignment_timeline.h"
#include "ui/personel/personel_assign_dialog.h"
#include "ui/personel/personel_logic.h"
#include "ui/personel/personel_page.h"
#include "ui/personel/personel_widgets.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/confirm_dialog.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/screen_groups.h"
#include "ui/widgets/styled_controls.h"
#include "ui/widgets/wrap_layout.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// A chip's plan is running or planned: it ends or goes, its settings change in the history tab.
QList<PlanAction> cardPlanActions()
{
    return {PlanAction::end, PlanAction::remove};
}

// A clickable line of the person list or the history.
class TapRow : public QFrame {
public:
    using QFrame::QFrame;
};

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setThemedStyleSheet(label, u"color: @mutedText;"_s);
    return label;
}

// For layouts whose entries are widgets or stretches; a stretch has no widget, and deleting null
// does nothing. The widgets go at once, unlike the cards with their deleteLater, so this must not
// run while a signal from one of the rows is still being delivered.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// The rebuild calls at the end need the widgets and layouts made above them, so they stay last.
// With no persons and no selection yet, they leave the hints of an empty tab.
AssignTab::AssignTab(PageContext context, QList<GraphMachine> machines, QList<PersonelGroup> groups, Reload reload,
                     ShowHistory showHistory, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_machines(std::move(machines)), m_groups(std::move(groups)),
      m_pageReload(std::move(reload)), m_showHistory(std::move(showHistory))
{
    setObjectName(u"AssignTab"_s);
    QStringList names;
    for (const PersonelGroup& g : m_groups)
        names << g.name;
    auto* machinesBody = new QWidget;
    auto* mv = new QVBoxLayout(machinesBody);
    mv->setContentsMargins(12, 10, 12, 0);
    mv->setSpacing(6);
    m_chips = new GroupChips(names, 0, machinesBody);
    connect(m_chips, &GroupChips::selected, this, &AssignTab::setGroup);
    m_cardScroll = new QScrollArea(machinesBody);
    m_cardScroll->setWidgetResizable(true);
    m_cardScroll->setFrameShape(QFrame::NoFrame);
    m_cardHost = new QWidget;
    m_cardGrid = new QGridLayout(m_cardHost);
    m_cardGrid->setContentsMargins(0, 0, 0, 12);
    m_cardGrid->setSpacing(10);
    m_cardScroll->setWidget(m_cardHost);
    clearBackground(m_cardScroll);
    // The viewport can change size without the tab doing so, for instance when a scroll bar
    // appears, and card sizes come from the viewport.
    m_cardScroll->viewport()->installEventFilter(this);
    m_noMachines = mutedLabel(u"Bu grupta makina yok."_s, machinesBody);
    mv->addWidget(m_chips);
    mv->addWidget(m_cardScroll, 1);
    mv->addWidget(m_noMachines, 1);
    auto* machinesPanel = new PersonelPanel(u"Makinalar"_s, machinesBody, this);

    auto* personScroll = new QScrollArea;
    personScroll->setWidgetResizable(true);
    personScroll->setFrameShape(QFrame::NoFrame);
    auto* personHost = new QWidget;
    m_personRows = new QVBoxLayout(personHost);
    m_personRows->setContentsMargins(8, 4, 8, 8);
    m_personRows->setSpacing(0);
    personScroll->setWidget(personHost);
    clearBackground(personScroll);
    auto* personPanel = new PersonelPanel(u"Personel"_s, personScroll, this);
    m_searchField = new QLineEdit;
    m_searchField->setFixedWidth(200);
    m_searchField->setPlaceholderText(u"Ad veya sicil ara"_s);
    m_searchField->setClearButtonEnabled(true);
    addSearchIcon(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, &AssignTab::setSearch);
    personPanel->tools()->addWidget(m_searchField);

    auto* historyScroll = new QScrollArea;
    historyScroll->setWidgetResizable(true);
    historyScroll->setFrameShape(QFrame::NoFrame);
    auto* historyHost = new QWidget;
    m_historyRows = new QVBoxLayout(historyHost);
    m_historyRows->setContentsMargins(8, 4, 8, 8);
    m_historyRows->setSpacing(0);
    historyScroll->setWidget(historyHost);
    clearBackground(historyScroll);
    m_historyPanel = new PersonelPanel(QString(), historyScroll, this);
    m_allButton = new QToolButton;
    styleIconButton(m_allButton);
    m_allButton->setToolTip(u"Tümünü gör (Geçmiş sekmesi)"_s);
    setThemedIcon(m_allButton, u"history"_s, u"@mutedText"_s, 20);
    connect(m_allButton, &QToolButton::clicked, this, [this] {
        if (m_selected && m_showHistory)
            m_showHistory(m_selected->id);
    });
    m_historyPanel->tools()->addWidget(m_allButton);
    m_timelineButton = new QToolButton;
    styleIconButton(m_timelineButton);
    m_timelineButton->setToolTip(u"Zaman çizelgesi"_s);
    setThemedIcon(m_timelineButton, u"timeline"_s, u"@mutedText"_s, 20);
    connect(m_timelineButton, &QToolButton::clicked, this, [this] { openTimeline(); });
    m_historyPanel->tools()->addWidget(m_timelineButton);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    right->addWidget(personPanel, 3);
    right->addWidget(m_historyPanel, 2);
    auto* rightHost = new QWidget;
    rightHost->setLayout(right);
    right->setContentsMargins(0, 0, 0, 0);
    rightHost->setFixedWidth(380);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(machinesPanel, 1);
    layout->addWidget(rightHost);
    rebuildCards();
    rebuildPersons();
    rebuildHistory();
}

// Takes over both lists whole. The shown history stays until the new read for the selected machine
// arrives, so a reload does not blank it.
void AssignTab::setData(QList<Personel> persons, QList<PersonelPlan> openPlans)
{
    m_persons = std::move(persons);
    m_openPlans = std::move(openPlans);
    rebuildCards();
    rebuildPersons();
    if (m_selected)
        m_context.run(this, QString(), historyBody(m_selected->id));
}

// Goes back to the first group with no selection and no search; persons and plans are kept.
// Clearing m_selected also makes a history read still under way drop its rows, since historyBody
// compares the machine on arrival. Clearing a filled search field already calls setSearch through
// its signal; the rebuild below then repeats that work.
void AssignTab::reset()
{
    m_group = 0;
    m_selected.reset();
    m_history.clear();
    m_search.clear();
    m_searchField->clear();
    m_chips->setSelectedIndex(0);
    rebuildCards();
    rebuildPersons();
    rebuildHistory();
}

// An index outside the list gives no machines; with no groups at all, index 0 already falls there
// and the notice is shown.
QList<GraphMachine> AssignTab::groupMachines() const
{
    if (m_group < 0 || m_group >= m_groups.size())
        return {};
    return m_groups[m_group].machines;
}

QList<PersonelPlan> AssignTab::openOf(const QString& machineId) const
{
    QList<PersonelPlan> out;
    for (const PersonelPlan& p : m_openPlans)
        if (p.machineId == machineId)
            out.append(p);
    return out;
}

void AssignTab::setGroup(int index)
{
    m_group = index;
    m_chips->setSelectedIndex(index);
    rebuildCards();
}

void AssignTab::setSearch(const QString& text)
{
    m_search = text.trimmed();
    rebuildPersons();
}

// The selection is stored before the read starts, because historyBody only accepts rows for the
// machine that is selected when they arrive. The cards are rebuilt to move the highlighted frame.
void AssignTab::setSelected(const GraphMachine& machine)
{
    m_selected = machine;
    rebuildCards();
    rebuildHistory();
}

void AssignTab::select(const GraphMachine& machine)
{
    setSelected(machine);
    m_context.run(this, QString(), historyBody(machine.id));
}

void AssignTab::selectAndOpenTimeline(const GraphMachine& machine)
{
    setSelected(machine);
    m_context.run(this, QString(), historyThenTimelineBody(machine.id));
}

UiTask AssignTab::historyThenTimelineBody(QString machineId)
{
    // The timeline starts at the newest row of the machine, so it waits for them (a failed read opens it too).
    co_await historyBody(machineId);
    // The read can take a while; if the tab was left meanwhile, no timeline opens over the other
    // page.
    if (isVisible())
        co_await timelineBody();
}

QCoro::Task<void> AssignTab::openTimeline()
{
    return m_context.run(this, QString(), timelineBody());
}

// Checks the selection itself, since reset may have cleared it between the click and this run.
// Persons without an id are left out of duties, and a missing gorev goes in as an empty text.
UiTask AssignTab::timelineBody()
{
    if (!m_selected)
        co_return;
    QHash<qint64, QString> duties;
    for (const Personel& p : m_persons)
        if (p.id)
            duties.insert(*p.id, p.gorev.value_or(QString()));
    // The first row counts as the newest, so this depends on the order machineHistory returns.
    // With no rows the timeline starts at the present.
    const QDateTime start = m_history.isEmpty() ? Clock::now() : m_history.first().start;
    co_await showAssignmentTimeline(m_context, duties, start, m_selected->id, m_selected->text, this);
}

// machineId is taken by value, so it lives in the coroutine through the wait, whatever happens to
// the card that was tapped. historyLoaded goes out after success, failure and a dropped result
// alike, so a listener is not left waiting.
UiTask AssignTab::historyBody(QString machineId)
{
    PersonelRepository repo = m_context.repository<PersonelRepository>();
    std::optional<QString> failure;
    QList<PersonelAssignment> rows;
    try {
        rows = co_await repo.machineHistory(machineId);
    } catch (const std::exception& e) {
        failure = u"Geçmiş yüklenemedi: "_s + friendlyError(e);
    }
    if (failure) {
        m_context.showMessage(*failure);
    } else if (m_selected && m_selected->id == machineId) {
        // Tapping A and then B starts two reads. If A's rows come in late, the selected id is
        // already B, so they are dropped instead of replacing B's.
        m_history = std::move(rows);
        rebuildHistory();
    }
    Q_EMIT historyLoaded();
}

QString AssignTab::historyTitle() const
{
    return m_selected ? m_selected->text + u"  •  Eşleştirme geçmişi"_s : u"Eşleştirme geçmişi"_s;
}

// Active persons who match the search, each with the machines of their open plans joined in plan
// order: plans on "Torna 1" and "Pres 2" give "Torna 1, Pres 2". Without an id or an open plan the
// text is empty, which rebuildPersons shows as unassigned.
QList<std::pair<Personel, QString>> AssignTab::shownPersons() const
{
    QList<std::pair<Personel, QString>> out;
    for (const Personel& p : m_persons) {
        if (!p.active)
            continue;
        if (!matchesSearch(m_search, {p.name, p.sicilNo.value_or(QString())}))
            continue;
        QStringList machines;
        for (const PersonelPlan& plan : m_openPlans)
            if (p.id && plan.personelId == *p.id)
                machines << plan.machineText;
        out.append({p, machines.join(u", "_s)});
    }
    return out;
}

// Cards take no updates, so a new selection, group or data set replaces them all. A selected
// machine in another group stays selected though no card here is highlighted.
void AssignTab::rebuildCards()
{
    // A card may be the sender of the tap that got here: it goes later, out of sight at once.
    for (AssignMachineCard* card : m_cards) {
        card->hide();
        // Out of the grid now, or the old card would share its cell with a new one until the
        // delayed delete.
        m_cardGrid->removeWidget(card);
        card->deleteLater();
    }
    m_cards.clear();
    const QList<GraphMachine> machines = groupMachines();
    m_noMachines->setVisible(machines.isEmpty());
    m_cardScroll->setVisible(!machines.isEmpty());
    for (const GraphMachine& m : machines) {
        auto* card = new AssignMachineCard(m, openOf(m.id), m_selected && m_selected->id == m.id, m_cardHost);
        connect(card, &AssignMachineCard::tapped, this, [this, m] { select(m); });
        connect(card, &AssignMachineCard::doubleTapped, this, [this, m] { selectAndOpenTimeline(m); });
        connect(card, &AssignMachineCard::assignRequested, this, [this, m] { assignToMachine(m); });
        // planMenuBody takes the plan by value, so an open menu keeps its plan even when the cards
        // are rebuilt under it.
        connect(card, &AssignMachineCard::planMenuRequested, this, [this](const PersonelPlan& plan, QPoint global) {
            m_context.run(this, QString(), planMenuBody(plan, global));
        });
        m_cards.append(card);
    }
    placeCards();
}

// Sizes the cards so that four columns and, height allowing, five rows fill the viewport, and puts
// them into the grid row by row. It runs again on each resize; adding a card that is already in
// the grid moves it rather than doubling it.
void AssignTab::placeCards()
{
    const int w = m_cardScroll->viewport()->width();
    const int h = m_cardScroll->viewport()->height();
    // 30 is the three gaps of 10 between four columns: a viewport 1032 wide gives 250 per card.
    // Below 512 the floor of 120 holds.
    const int cardW = std::max(120, (w - 30 - 2) / 4);
    // 40 is the four gaps between five rows: a height of 640 gives 120 each, while 400 would give
    // 72 and is raised to 90, so five rows then scroll.
    const int cardH = std::max((h - 40) / 5, 90);
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setFixedSize(cardW, cardH);
        m_cardGrid->addWidget(m_cards[i], i / 4, i % 4);
    }
    // A grid does not drop rows it once had, so a stretch left from a longer list would keep
    // spreading the cards.
    for (int row = 0; row < m_cardGrid->rowCount(); ++row)
        m_cardGrid->setRowStretch(row, 0);
    // The first row below the cards takes the spare height and keeps them at the top: 5 cards give
    // (5 + 3) / 4 = 2, just under rows 0 and 1. Eight cards also give 2.
    m_cardGrid->setRowStretch(int(m_cards.size() + 3) / 4, 1);
    m_cardGrid->setColumnStretch(4, 1);
}

void AssignTab::rebuildPersons()
{
    clearLayout(m_personRows);
    const AppColors c = AppColors::of(this);
    const auto shown = shownPersons();
    if (shown.isEmpty()) {
        // Two cases end here with different hints: no persons at all, or persons who are all
        // inactive or filtered out by the search.
        m_personRows->addWidget(mutedLabel(m_persons.isEmpty()
                                               ? u"Henüz personel yok. \"Personel Listesi\" sekmesinden ekleyin."_s
                                               : u"Personel bulunamadı."_s,
                                           this),
                                1);
        return;
    }
    for (const auto& [person, machines] : shown) {
        auto* row = new TapRow;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 6, 4, 6);
        h->setSpacing(10);
        h->addWidget(new Initials(person.name, 32, row));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // The column keeps its width: a long name or machine list ends in an ellipsis, whole as its tooltip.
        auto* name = new ElidedLabel(person.name, row);
        setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
        auto* sub = new ElidedLabel(machines.isEmpty() ? u"Atanmamış"_s : machines, row);
        sub->setObjectName(u"personMachines"_s);
        setThemedStyleSheet(
            sub, u"font-size: 12px; color: %1;"_s.arg(machines.isEmpty() ? u"@mutedText"_s : u"@secondaryText"_s));
        texts->addWidget(name);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        auto* assign = new QToolButton(row);
        styleIconButton(assign);
        assign->setToolTip(u"Makina ata"_s);
        setThemedIcon(assign, u"link"_s, u"@primary"_s, 20);
        const Personel p = person;
        connect(assign, &QToolButton::clicked, this, [this, p] { assignPerson(p); });
        h->addWidget(assign);
        m_personRows->addWidget(row);
    }
    m_personRows->addStretch(1);
}

// Title and buttons follow the selection even when there are no rows. Then comes one of three
// states: nothing selected, a machine without rows, or a line for each row.
void AssignTab::rebuildHistory()
{
    m_historyPanel->setTitle(historyTitle());
    m_allButton->setEnabled(m_selected.has_value());
    m_timelineButton->setEnabled(m_selected.has_value());
    clearLayout(m_historyRows);
    const AppColors c = AppColors::of(this);
    if (!m_selected) {
        m_historyRows->addWidget(mutedLabel(u"Geçmişi görmek için bir makina seçin."_s, this), 1);
        return;
    }
    if (m_history.isEmpty()) {
        m_historyRows->addWidget(mutedLabel(u"Kayıt yok."_s, this), 1);
        return;
    }
    for (const PersonelAssignment& a : m_history) {
        auto* row = new TapRow;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(4, 4, 0, 4);
        h->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = new ElidedLabel(a.name, row);
        setThemedStyleSheet(name, u"font-weight: 600; color: @text;"_s);
        QString detail = personel::rangeText(a) + u"  •  "_s + a.userName;
        if (a.endedBy)
            detail += u" / "_s + *a.endedBy;
        auto* sub = new ElidedLabel(detail, row);
        setThemedStyleSheet(sub, u"font-size: 12px; color: @mutedText;"_s);
        texts->addWidget(name);
        texts->addWidget(sub);
        h->addLayout(texts, 1);
        if (!a.end) {
            auto* dot = new QLabel(row);
            dot->setFixedSize(10, 10);
            setThemedStyleSheet(dot, u"background: @ok; border-radius: 5px;"_s);
            h->addWidget(dot);
        }
        auto* menu = new QToolButton(row);
        styleIconButton(menu);
        menu->setToolTip(u"İşlemler"_s);
        setThemedIcon(menu, u"more_vert"_s, u"@mutedText"_s, 20);
        const PersonelAssignment copy = a;
        // The place below the button is worked out during the click, before any wait, since the
        // rows can be rebuilt while the menu is open; the body keeps its own copy of the row for
        // the same reason.
        connect(menu, &QToolButton::clicked, this, [this, copy, menu] {
            m_context.run(this, QString(), rowMenuBody(copy, menu->mapToGlobal(QPoint(0, menu->height()))));
        });
        h->addWidget(menu);
        m_historyRows->addWidget(row);
    }
    m_historyRows->addStretch(1);
}

// ---- assignments ----

QCoro::Task<void> AssignTab::assignPerson(Personel person)
{
    return m_context.run(this, QString(), assignPersonBody(std::move(person)));
}

QCoro::Task<void> AssignTab::assignToMachine(GraphMachine machine)
{
    return m_context.run(this, QString(), assignToMachineBody(std::move(machine)));
}

namespace {
// Needs a person with an id, which assignPersonBody checks first. The name and the machine texts
// are copied into the lambda, so it does not reach back into the tab when the dialog writes. A
// machine id without a known text stands in the label itself.
PersonelAssignDialog::Writer personWriter(PageContext context, const Personel& person,
                                          const QList<GraphMachine>& machines, std::shared_ptr<AssignProgress> progress)
{
    QHash<QString, QString> texts;
    for (const GraphMachine& m : machines)
        texts.insert(m.id, m.text);
    return assignmentWriter(
        std::move(context),
        [personId = *person.id, name = person.name, texts](const QString& machineId) {
            return NamedPair{{personId, machineId}, name + u" → "_s + texts.value(machineId, machineId)};
        },
        std::move(progress));
}

// The mirror of personWriter. The dialog deals in text ids, so a person id goes out as text and is
// read back as a number here: 42, "42", 42.
PersonelAssignDialog::Writer machineWriter(PageContext context, const GraphMachine& machine,
                                           const QList<Personel>& persons, std::shared_ptr<AssignProgress> progress)
{
    QHash<QString, QString> names;
    for (const Personel& p : persons)
        if (p.id)
            names.insert(QString::number(*p.id), p.name);
    return assignmentWriter(
        std::move(context),
        [machineId = machine.id, text = machine.text, names](const QString& personId) {
            return NamedPair{{personId.toLongLong(), machineId}, names.value(personId, personId) + u" → "_s + text};
        },
        std::move(progress));
}
} // namespace

// Offers from m_machines, not just the group on show, and leaves out those where the person
// already has an open plan. The choices are fixed when the dialog opens. changeFinished comes at
// the end whether or not anything was written.
UiTask AssignTab::assignPersonBody(Personel person)
{
    QStringList taken;
    for (const PersonelPlan& p : m_openPlans)
        if (person.id && p.personelId == *person.id)
            taken << p.machineId;
    QList<AssignChoice> choices;
    for (const GraphMachine& m : m_machines)
        if (!taken.contains(m.id))
            choices.append({m.id, m.text, m.type});
    const ShiftLoader loader = shiftLoader(m_context);
    DialogHandle<PersonelAssignDialog> dialog(new PersonelAssignDialog(
        m_context, person.name + u"  •  Makina ata"_s, choices, u"Atanabilecek makina yok."_s, loader, this));
    const auto progress = std::make_shared<AssignProgress>();
    // The dialog writes and stays open when that fails, so the choices are not lost; its preview tells a write that
    // may stand in the notice.
    if (person.id)
        dialog->setWriter(personWriter(m_context, person, m_machines, progress));
    dialog->setNoticeWhenGone(m_context.messages());
    co_await openAndWait(dialog.get());
    // Closing the dialog without a try leaves the data as it is, so no reload is needed.
    if (progress->tried)
        co_await afterAssign(progress->conflicts(), progress->kept);
    Q_EMIT changeFinished();
}

// The counterpart of assignPersonBody: it offers active persons with an id who have no open plan
// on this machine. The id travels as text because AssignChoice also carries machine ids.
UiTask AssignTab::assignToMachineBody(GraphMachine machine)
{
    QList<qint64> taken;
    for (const PersonelPlan& p : openOf(machine.id))
        taken << p.personelId;
    QList<AssignChoice> choices;
    for (const Personel& p : m_persons) {
        if (!p.active || !p.id || taken.contains(*p.id))
            continue;
        QStringList sub;
        if (p.gorev)
            sub << *p.gorev;
        if (p.sicilNo)
            sub << *p.sicilNo;
        choices.append({QString::number(*p.id), p.name, sub.join(u" • "_s)});
    }
    const ShiftLoader loader = shiftLoader(m_context);
    DialogHandle<PersonelAssignDialog> dialog(new PersonelAssignDialog(m_context, machine.text + u"  •  Personel ata"_s,
                                                                       choices, u"Atanabilecek aktif personel yok."_s,
                                                                       loader, this));
    const auto progress = std::make_shared<AssignProgress>();
    dialog->setWriter(machineWriter(m_context, machine, m_persons, progress));
    dialog->setNoticeWhenGone(m_context.messages());
    co_await openAndWait(dialog.get());
    if (progress->tried)
        co_await afterAssign(progress->conflicts(), progress->kept);
    Q_EMIT changeFinished();
}

// The reload is awaited before the note, so the user reads it once the page has taken in the new
// state.
UiTask AssignTab::afterAssign(QStringList conflicts, QStringList kept)
{
    co_await m_pageReload();
    const QString text = assignNote(conflicts, kept);
    // The note belongs to this tab: once the user went on to another tab or page it would stand over that one.
    if (text.isEmpty() || !isVisible())
        co_return;
    DialogHandle<ConfirmDialog> note(new ConfirmDialog(u"Bazı atamalar yapılmadı"_s, text, u"Tamam"_s, false, this));
    note->cancelButton()->hide();
    co_await openAndWait(note.get());
}

// ---- changes ----

UiTask AssignTab::planMenuBody(PersonelPlan plan, QPoint global)
{
    // An empty result equals neither action, so nothing happens then. The chosen action runs as
    // its own task and is not awaited, so this body ends without waiting for it.
    const std::optional<PlanAction> action = co_await askPlanAction(this, global, cardPlanActions());
    if (action == PlanAction::end)
        endPlan(plan);
    else if (action == PlanAction::remove)
        deletePlan(plan);
}

UiTask AssignTab::rowMenuBody(PersonelAssignment row, QPoint global)
{
    const std::optional<RowAction> action = co_await askRowAction(this, global);
    if (action == RowAction::edit)
        editRow(row);
    else if (action == RowAction::remove)
        deleteRow(row);
}

// This and the starters below share one shape: the body takes its argument by value, so it
// outlives the row or card whose click began it, and changeFinished follows once the change helper
// returns, whatever came of it.
QCoro::Task<void> AssignTab::editRow(PersonelAssignment row)
{
    return m_context.run(this, QString(), editRowBody(std::move(row)));
}

UiTask AssignTab::editRowBody(PersonelAssignment row)
{
    co_await editAssignmentRow(m_context, this, std::move(row), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> AssignTab::deleteRow(PersonelAssignment row)
{
    return m_context.run(this, QString(), deleteRowBody(std::move(row)));
}

UiTask AssignTab::deleteRowBody(PersonelAssignment row)
{
    co_await deleteAssignmentRow(m_context, this, std::move(row), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> AssignTab::endPlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), endPlanBody(std::move(plan)));
}

UiTask AssignTab::endPlanBody(PersonelPlan plan)
{
    co_await endShiftPlan(m_context, this, std::move(plan), m_pageReload);
    Q_EMIT changeFinished();
}

QCoro::Task<void> AssignTab::deletePlan(PersonelPlan plan)
{
    return m_context.run(this, QString(), deletePlanBody(std::move(plan)));
}

UiTask AssignTab::deletePlanBody(PersonelPlan plan)
{
    co_await deleteShiftPlan(m_context, this, std::move(plan), m_pageReload);
    Q_EMIT changeFinished();
}

void AssignTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

// Only watches: the event always goes on to the base class, so the viewport still handles its
// resize. The null check covers events that arrive before the grid is built.
bool AssignTab::eventFilter(QObject* watched, QEvent* event)
{
    if (m_cardScroll && watched == m_cardScroll->viewport() && event->type() == QEvent::Resize)
        placeCards();
    return QWidget::eventFilter(watched, event);
}

// The rebuilds run after the palette change rather than within it, because clearLayout deletes
// rows at once and the change may still be passing through them. m_cardHost being set shows that
// the constructor has got as far as the grid.
void AssignTab::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_cardHost) {
        runDeferredOnce(this, "restylePending", [this] {
            rebuildCards();
            rebuildPersons();
            rebuildHistory();
        });
    }
}

} // namespace talvoro
