/*
 * Shows a user's machines as card grids, one grid per screen tab, and keeps the selected one
 * current on a timer. The first load reads the user's settings, then the screens and their
 * machines, builds the widgets, runs one refresh and then starts the timer. Query rows go into
 * m_screens first and from there to the card widgets in m_cards; both lists are matched by screen
 * and card index, so they must be rebuilt together. The queries are awaited in coroutines, so
 * members can change at each co_await: m_busy keeps refreshes from overlapping, and indices are
 * checked again after a wait. When the page becomes active again, it rereads the settings and
 * refreshes, or repeats a load that failed.
 */
#include "ui/live/live_screen_page.h"

#include "core/clock.h"
#include "core/count_coeff.h"
#include "core/friendly_error.h"
#include "core/log.h"
#include "data/live_repository.h"
#include "data/session.h"
#include "data/workorder_repository.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/live/coeff_dialog.h"
#include "ui/widgets/live_spinner.h"
#include "ui/widgets/two_part_row.h"
#include "ui/live/machine_card.h"
#include "ui/colour_mix.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QStackedWidget>
#include <QVariantAnimation>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Screen rows past the tenth are dropped by screensOf, so they get neither a tab nor a grid.
constexpr int kMaxScreens = 10;

// Coroutines log through here: the logging macro cannot sit in a coroutine body on this compiler.
void debugLine(const QString& text)
{
    // noquote prints the text as it is, without the quotes and escapes QDebug puts around a
    // QString.
    qCDebug(lcTalvoro).noquote() << text;
}

// The open orders (a plain call: the default status list may not be built inside a coroutine).
QCoro::Task<QList<OrderView>> openOrderViews(WorkOrderRepository& repository)
{
    return loadOrderViews(repository);
}

// 300000 ms; loadOrders compares the age of the last order load with this, so most refresh ticks
// reuse the orders in memory.
constexpr qint64 kOrdersMaxAgeMs = 5 * 60 * 1000;

// A screen tab: filled with the key colour when selected.
class ScreenChip : public QAbstractButton {
public:
    ScreenChip(const QString& text, bool selected, QWidget* parent) : QAbstractButton(parent), m_selected(selected)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        f.setPixelSize(14);
        setFont(f);
    }
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }
    // The text gets 16 px on each side, so a label 60 px wide asks for 92 × 34.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 32, 34); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors c = AppColors::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1 px outline on pixel centres, inside the widget; on the
        // bare rect half of it would be cut off at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(m_selected ? QPen(c.primary) : QPen(c.border));
        // Only the selected chip is filled; the others show the page through, with a faint tint on hover.
        p.setBrush(m_selected         ? QBrush(c.primary)
                       : underMouse() ? QBrush(AppColors::withOpacity(c.overlay, 0.05))
                                      : QBrush(Qt::NoBrush));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(m_selected ? QColor(Qt::white) : c.mutedText);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // The fill depends on underMouse(), so the chip must repaint when the pointer enters and when
    // it leaves.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    bool m_selected;
};

// A counter of the header: a pill in the state's colour with a dot, the count and the label.
class SummaryBadge : public QWidget {
public:
    SummaryBadge(MachineState state, QWidget* parent) : QWidget(parent), m_state(state)
    {
        setObjectName(u"summaryBadge"_s);
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(13);
        setFont(f);
    }
    void setCount(int count)
    {
        // Refreshes often bring the same count, and then neither layout nor painting is needed. A
        // new count can change the text width, for example from 9 to 10, so the layout is told as
        // well.
        if (count == m_count)
            return;
        m_count = count;
        updateGeometry();
        update();
    }
    QString text() const { return QString::number(m_count) + u' ' + machineStateLabel(m_state); }
    // The 44 px beyond the text hold the dot and the margins. paintEvent starts the text at 26 and
    // gives it width − 30, which leaves it 14 px of slack; a change to the offsets there needs a
    // matching change here.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 44, 32); }
    // A count is never squeezed: a narrow header moves the counters to a line of their own instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppColors colors = AppColors::of(this);
        const QColor c = machineStateColor(m_state, colors);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::withOpacity(c, 0.45), 1));
        p.setBrush(AppColors::withOpacity(c, 0.12));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        // Centred at 16 with radius 4, the dot covers x from 12 to 20 and leaves 6 px before the
        // text at 26.
        p.drawEllipse(QPointF(16, r.center().y()), 4, 4);
        p.setPen(summaryBadgeInk(m_state, colors));
        p.drawText(QRectF(26, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    MachineState m_state;
    int m_count = 0;
};

} // namespace

QColor summaryBadgeInk(MachineState state, const AppColors& colors)
{
    const QColor c = machineStateColor(state, colors);
    // The 0.12 repeats the opacity of the fill in SummaryBadge::paintEvent, so the ink is chosen
    // against the colour that is really behind the text. Change both together.
    return readableInk(c, mixColours(colors.pageBackground, c, 0.12), colors);
}

// The card grids of all screens, stacked; only the selected one is shown.
class LiveGridArea : public QWidget {
public:
    explicit LiveGridArea(QWidget* parent) : QWidget(parent) {}

    QList<QWidget*> layers;
    // Points to the page's m_cards and must be set before the first place(). Entry s holds the
    // cards whose parent is layers[s], so both lists need the same length.
    QList<QList<MachineCard*>>* cards = nullptr;

    void place()
    {
        // Hidden layers are placed too, so a change of tab needs no new layout. Each screen gets a
        // grid for its own number of cards.
        for (int s = 0; s < layers.size(); ++s) {
            layers[s]->setGeometry(rect());
            const QList<MachineCard*>& list = (*cards)[s];
            const GridSize grid = gridSizeFor(int(list.size()));
            for (int i = 0; i < list.size(); ++i)
                list[i]->setGeometry(gridCell(i, grid, size()));
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
};

// m_wasActive is read from m_context, not from the moved-from parameter; this works because
// m_context is declared before it in the class.
LiveScreenPage::LiveScreenPage(PageContext context, QWidget* parent)
    : PageFrame(parent), m_context(std::move(context)), m_wasActive(m_context.active().value())
{
    setObjectName(u"LiveScreenPage"_s);
    // The page fills all it is asked to with an opaque colour, so what lies under it need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    buildView();
    connect(&m_context.active(), &ActiveFlag::changed, this, &LiveScreenPage::onActiveChanged);
    // The load runs last because it switches the pages of m_body at once, and buildView creates
    // them.
    m_context.run(this, {}, load());
}

LiveScreenPage::~LiveScreenPage()
{
    if (m_timer)
        m_timer->stop();
}

QString LiveScreenPage::userId() const
{
    return m_context.session().userName();
}

void LiveScreenPage::onActiveChanged(bool active)
{
    // Only the change from inactive to active counts. A page created active starts with
    // m_wasActive set, so a repeated active signal does not refresh it beside its first load.
    const bool became = active && !m_wasActive;
    m_wasActive = active;
    if (became)
        m_context.run(this, {}, reactivate());
}

// The page stands on the page background, not on a panel.
void LiveScreenPage::paintEvent(QPaintEvent* event)
{
    // Rectangle by rectangle, see paintRectByRect. (The cards paint their own ground, so their motion does not
    // come here.)
    QPainter p(this);
    const QColor background = AppColors::of(this).pageBackground;
    paintRectByRect(p, event->region(), [&](const QRect& r) { p.fillRect(r, background); });
}

void LiveScreenPage::showEvent(QShowEvent* event)
{
    PageFrame::showEvent(event);
    m_onScreen = true;
    // The selection has not changed here; the call passes the new m_onScreen on to the cards,
    // which starts their motion. hideEvent stops it the same way.
    showSelectedGrid();
}

void LiveScreenPage::hideEvent(QHideEvent* event)
{
    PageFrame::hideEvent(event);
    m_onScreen = false;
    showSelectedGrid();
}

void LiveScreenPage::applyTheme()
{
    setThemedStyleSheet(m_lastUpdateLabel, u"color: @mutedText;"_s);
    update();
}

void LiveScreenPage::buildView()
{
    connect(&AppThemes::instance(), &AppThemes::applied, this, &LiveScreenPage::applyTheme);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    // showBody selects the pages by number, so the order of the addWidget calls below must stay 0
    // to 3 as marked.
    m_body = new QStackedWidget(this);
    outer->addWidget(m_body);

    m_body->addWidget(new LiveSpinner(m_body)); // 0: loading

    m_error = new QLabel(m_body); // 1: error
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_body->addWidget(m_error);

    auto* empty = new QWidget(m_body); // 2: no screens
    auto* ev = new QVBoxLayout(empty);
    ev->addStretch();
    auto* icon = new QLabel(iconGlyph(u"link_off"_s), empty);
    icon->setFont(iconFont(48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(u"mutedLabel"_s);
    auto* text = new QLabel(u"Eşleştirilmiş makina yok"_s, empty);
    text->setAlignment(Qt::AlignCenter);
    ev->addWidget(icon);
    ev->addWidget(text);
    ev->addStretch();
    m_body->addWidget(empty);

    m_content = new QWidget(m_body); // 3: the screens
    auto* cv = new QVBoxLayout(m_content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(8);
    auto* chips = new QWidget(m_content);
    m_chips = new QHBoxLayout(chips);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(8);
    auto* counters = new QWidget(m_content);
    auto* counterRow = new QHBoxLayout(counters);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(8);
    // updateHeader fills the badges by position, so this order of green, red and gray must match
    // its indices 0, 1 and 2.
    const MachineState states[3] = {MachineState::green, MachineState::red, MachineState::gray};
    for (int i = 0; i < 3; ++i) {
        m_badges[i] = new SummaryBadge(states[i], counters);
        counterRow->addWidget(m_badges[i]);
    }
    m_lastUpdateLabel = new QLabel(counters);
    // Hidden until a refresh has set m_lastUpdate, as there is no time to show before that.
    m_lastUpdateLabel->setVisible(false);
    counterRow->addSpacing(6);
    counterRow->addWidget(m_lastUpdateLabel);
    cv->addWidget(new TwoPartRow(chips, counters, 8, m_content));
    m_gridArea = new LiveGridArea(m_content);
    m_gridArea->cards = &m_cards;
    // Only the grid has a stretch factor, so it takes the height left over by the header row.
    cv->addWidget(m_gridArea, 1);
    m_body->addWidget(m_content);
    showBody();
}

void LiveScreenPage::showBody()
{
    // The order decides: while loading, neither an old error nor an empty list is shown, and an
    // error wins over the empty page, because a failed load can leave m_screens empty as well.
    if (m_loading) {
        m_body->setCurrentIndex(0);
    } else if (!m_errorText.isEmpty()) {
        m_error->setText(m_errorText);
        m_body->setCurrentIndex(1);
    } else if (m_screens.isEmpty()) {
        m_body->setCurrentIndex(2);
    } else {
        m_body->setCurrentIndex(3);
        updateHeader();
    }
    applyTheme();
}

void LiveScreenPage::buildGrids()
{
    // Each card is a child of its layer, so deleting the layers deletes the cards. m_cards then
    // holds dangling pointers and must be cleared before anything walks it.
    qDeleteAll(m_gridArea->layers);
    m_gridArea->layers.clear();
    m_cards.clear();
    // Read once per build: without this right the cards get an empty menu callback, and a right
    // granted later takes effect at the next build.
    const bool mayChangeCoeff = m_context.session().isAllowed(Acl::kTagPartAssign);
    QPointer<LiveScreenPage> self(this);
    for (int s = 0; s < m_screens.size(); ++s) {
        auto* layer = new QWidget(m_gridArea);
        QList<MachineCard*> list;
        for (int i = 0; i < m_screens[s].cards.size(); ++i) {
            // The card is captured by its indices, and the machine id is read at the moment of the
            // tap. The indices fit as long as m_screens is replaced only together with a new build
            // of the grids.
            const auto doubleTap = [self, s, i] {
                if (!self)
                    return;
                const QString id = self->m_screens[s].cards[i].machineId;
                if (!id.isEmpty())
                    self->m_context.openGraph(id);
            };
            MachineCard::MenuCallback menu;
            if (mayChangeCoeff)
                menu = [self, s, i](const QPoint& pos) {
                    if (self)
                        self->m_context.run(self, {}, self->showCardMenu(s, i, pos));
                };
            list.append(new MachineCard(m_screens[s].cards[i], doubleTap, menu, layer));
        }
        m_cards.append(list);
        m_gridArea->layers.append(layer);
    }
    rebuildChips();
    showSelectedGrid();
    // The area may already have its final size, and then no resizeEvent follows, so the new cards
    // are placed here.
    m_gridArea->place();
}

// Hidden screens keep their cards, but their motion stops; so does the shown screen's while the page is off
// screen (another page is shown, or the window is hidden), and that of a card past the grid's last cell, which
// lies below the page where nobody sees it.
void LiveScreenPage::showSelectedGrid()
{
    for (int s = 0; s < m_gridArea->layers.size(); ++s) {
        const bool shown = s == m_selected;
        m_gridArea->layers[s]->setVisible(shown);
        // With the largest grid of 5 × 4, cards 0 to 19 can move and card 20 is the first that
        // stays still.
        const GridSize grid = gridSizeFor(int(m_cards[s].size()));
        for (int i = 0; i < m_cards[s].size(); ++i)
            m_cards[s][i]->setScreenVisible(shown && m_onScreen && i < grid.columns * grid.rows);
    }
}

void LiveScreenPage::rebuildChips()
{
    qDeleteAll(m_chipWidgets);
    m_chipWidgets.clear();
    for (int s = 0; s < m_screens.size(); ++s) {
        auto* chip = new ScreenChip(m_screens[s].id, s == m_selected, m_chips->parentWidget());
        // The chip keeps its position, not its screen id, so the chips must be rebuilt whenever
        // the list of screens changes.
        connect(chip, &QAbstractButton::clicked, this, [this, s] { selectTab(s); });
        m_chips->addWidget(chip);
        m_chipWidgets.append(chip);
    }
}

void LiveScreenPage::updateHeader()
{
    if (m_screens.isEmpty())
        return;
    // The counters cover the selected screen alone, so they must be updated after a change of tab
    // as well as after a refresh. m_selected must be a valid index here; only the empty list is
    // checked above.
    const StateCounts counts = countStates(m_screens[m_selected].cards);
    static_cast<SummaryBadge*>(m_badges[0])->setCount(counts.green);
    static_cast<SummaryBadge*>(m_badges[1])->setCount(counts.red);
    static_cast<SummaryBadge*>(m_badges[2])->setCount(counts.gray);
    // A failed refresh leaves m_lastUpdate alone, so the label keeps showing the time of the last
    // one that was applied.
    if (m_lastUpdate) {
        m_lastUpdateLabel->setText(u"Son güncelleme "_s + m_lastUpdate->toString(u"HH:mm:ss"_s));
        m_lastUpdateLabel->setVisible(true);
    }
}

void LiveScreenPage::updateCards(int screen)
{
    // m_cards is checked rather than m_screens, since a screen may have data before its widgets
    // are built.
    if (screen < 0 || screen >= m_cards.size())
        return;
    const QList<MachineCardData>& data = m_screens[screen].cards;
    for (int i = 0; i < m_cards[screen].size(); ++i)
        m_cards[screen][i]->setData(data[i]);
}

QString LiveScreenPage::headerText() const
{
    QStringList parts;
    for (QWidget* chip : m_chipWidgets)
        parts << static_cast<ScreenChip*>(chip)->text();
    for (QWidget* badge : m_badges)
        parts << static_cast<SummaryBadge*>(badge)->text();
    // isVisibleTo asks whether the label would show if m_content were shown, so the result does
    // not depend on the page being on screen.
    if (m_lastUpdateLabel->isVisibleTo(m_content))
        parts << m_lastUpdateLabel->text();
    return parts.join(u" | "_s);
}

MachineCard* LiveScreenPage::cardWidget(int screen, int index) const
{
    if (screen < 0 || screen >= m_cards.size() || index < 0 || index >= m_cards[screen].size())
        return nullptr;
    return m_cards[screen][index];
}

void LiveScreenPage::selectTab(int index)
{
    // Choosing the selected chip again does nothing.
    if (index < 0 || index >= m_screens.size() || index == m_selected)
        return;
    // The index changes even while a refresh is running. The refresh() below is then dropped by
    // m_busy, but refreshBody compares m_selected at its end and fetches the new screen itself.
    // Before the timer exists, the first refresh covers a change of tab in the same way.
    m_selected = index;
    for (int s = 0; s < m_chipWidgets.size(); ++s)
        static_cast<ScreenChip*>(m_chipWidgets[s])->setSelected(s == m_selected);
    showSelectedGrid();
    updateHeader();
    if (m_timer)
        refresh();
}

UiTask LiveScreenPage::loadUserSettings(bool* found)
{
    *found = false;
    LiveRepository repository = m_context.repository<LiveRepository>();
    const Rows rows = co_await repository.userSettings(userId());
    // Without a row the flags and the interval keep their values and *found stays false, which
    // makes load() skip the screens.
    if (rows.isEmpty())
        co_return;
    const RowValues& r = rows.first();
    // Only the value 1 switches a flag on; any other number counts as off.
    m_flags.showPartId = r.intOf(u"SHOW_PARTID"_s) == 1;
    m_flags.showPartText = r.intOf(u"SHOW_PARTTEXT"_s) == 1;
    m_flags.showTargetDuration = r.intOf(u"SHOW_TARGETDURATION"_s) == 1;
    m_flags.showUnit = r.intOf(u"SHOW_UNIT"_s) == 1;
    m_interval = refreshIntervalOf(r);
    const bool showOrder = co_await repository.showWorkOrder(userId());
    // A change of this setting drops the load time, so the next loadOrders reads the orders at
    // once instead of trusting a time up to five minutes old.
    if (showOrder != m_flags.showWorkOrder)
        m_ordersLoadedAt.reset();
    m_flags.showWorkOrder = showOrder;
    *found = true;
}

namespace {

// Groups the machine rows by EKRANID and keeps the order of both results. A screen without
// machines still gets its tab, and a machine row whose screen is not among the first ten is left
// out.
QList<LiveScreen> screensOf(const Rows& screenRows, const Rows& machineRows, const LiveDisplayFlags& flags)
{
    QList<LiveScreen> screens;
    for (int i = 0; i < screenRows.size() && i < kMaxScreens; ++i) {
        LiveScreen screen;
        screen.id = screenRows[i].str(QStringLiteral("EKRANID"));
        for (const RowValues& row : machineRows) {
            if (row.str(QStringLiteral("EKRANID")) != screen.id)
                continue;
            // State, count and durations stay at their defaults with loaded false until
            // applyResult fills them, so a new card does not enter the counters yet.
            MachineCardData card;
            card.machineId = row.str(QStringLiteral("MACHINEID"));
            card.machineText = row.str(QStringLiteral("MACHINETEXT"));
            card.partInfo = partInfoOf(row, flags);
            screen.cards.append(card);
        }
        screens.append(screen);
    }
    return screens;
}

} // namespace

UiTask LiveScreenPage::loadScreens()
{
    LiveRepository repository = m_context.repository<LiveRepository>();
    const Rows screenRows = co_await repository.screens(userId());
    // Leaves m_screens as it is, which on a first load means empty, and showBody then shows the
    // page for no machines.
    if (screenRows.isEmpty())
        co_return;
    const Rows machineRows = co_await repository.screenMachines(userId());
    // Assigned in one step after both queries, so a failure in either leaves no half-filled list.
    // m_flags must be loaded by now, because the part text is composed from them here.
    m_screens = screensOf(screenRows, machineRows, m_flags);
}

// Runs once from the constructor and again from reactivate() after a failure. The settings come
// before the screens, which need the flags, and nothing is queried for screens when the user has
// no row or a blank name.
UiTask LiveScreenPage::load()
{
    m_loading = true;
    m_errorText.clear();
    m_loadFailed = false;
    showBody();
    bool failed = false;
    QString error;
    try {
        bool hasUser = false;
        co_await loadUserSettings(&hasUser);
        if (hasUser && !userId().trimmed().isEmpty())
            co_await loadScreens();
    } catch (const std::exception& e) {
        failed = true;
        error = u"Canlı izleme verileri yüklenemedi: "_s + friendlyError(e);
    }
    // Cleared on both paths before showBody(), which would otherwise keep the spinner in place of
    // the cards or the error.
    m_loading = false;
    m_loadFailed = failed;
    m_errorText = error;
    if (!failed)
        buildGrids();
    showBody();
    if (!failed && !m_screens.isEmpty()) {
        // Awaited before the timer starts, so the first tick comes a full interval after the first
        // data.
        co_await refreshBody(true);
        startTimer();
    }
    // Sent after a failed load and for a user without screens too, so a waiting caller is released
    // in each case.
    Q_EMIT loadFinished();
}

void LiveScreenPage::startTimer()
{
    // A running timer is replaced, so two never tick side by side. deleteLater is used because the
    // old one may still have events pending.
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(m_interval);
    // A tick that arrives while a refresh is running is dropped by m_busy, so a slow query does
    // not pile up further ones.
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    m_timer->start();
}

UiTask LiveScreenPage::loadOrders()
{
    // Clearing the list removes the orders from the cards at the next applyResult, as that gets
    // m_orders each time.
    if (!m_flags.showWorkOrder) {
        m_orders.clear();
        co_return;
    }
    const QDateTime now = Clock::now();
    // With a load at 10:00:00 the orders are reused at 10:04:59 and read again from 10:05:00 on.
    if (m_ordersLoadedAt && m_ordersLoadedAt->msecsTo(now) < kOrdersMaxAgeMs)
        co_return;
    // Set before loading, so a failed load is not repeated before five minutes have passed.
    m_ordersLoadedAt = now;
    try {
        WorkOrderRepository repository = m_context.repository<WorkOrderRepository>();
        QList<OrderView> views = co_await openOrderViews(repository);
        // Replaced only after the read has succeeded; on an error the cards go on with the
        // previous orders.
        m_orders = std::move(views);
    } catch (const std::exception& e) {
        debugLine(u"İş emirleri okunamadı: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> LiveScreenPage::refresh(bool firstRun)
{
    return m_context.run(this, {}, refreshBody(firstRun));
}

// Fetches the selected screen, writes the rows into its card data and passes that to the widgets.
// Database errors are logged and not shown, so the cards keep their last values until a later
// refresh succeeds.
UiTask LiveScreenPage::refreshBody(bool firstRun)
{
    if (m_busy || m_screens.isEmpty() || !m_context.connected())
        co_return;
    // Set before the first co_await, since a timer tick or a change of tab can call in here during
    // any wait.
    m_busy = true;
    // The result belongs to the screen it was asked for; the others keep theirs.
    const int requested = m_selected;
    try {
        LiveRepository repository = m_context.repository<LiveRepository>();
        const Rows rows = co_await repository.shiftView(userId(), m_screens[requested].id);
        // On the first run an empty result is applied too, so that each card is set as missing
        // from the result. Later an empty result changes nothing, neither the cards nor the update
        // time.
        if (firstRun || !rows.isEmpty()) {
            co_await loadOrders();
            // Checked again because the list may have changed during the two waits above.
            if (requested < m_screens.size()) {
                applyResult(m_screens[requested].cards, rows, m_flags, m_orders, Clock::now());
                updateCards(requested);
            }
            m_lastUpdate = Clock::now();
            updateHeader();
        }
    } catch (const std::exception& e) {
        debugLine(u"VCLEKRAN_VARDIYA failed: "_s + QString::fromUtf8(e.what()));
    }
    // Must be cleared before the nested call below, which would otherwise return at its own m_busy
    // check and leave the new tab waiting for the next tick.
    m_busy = false;
    Q_EMIT refreshed();
    // The tab changed while this ran: the shown screen gets its data now, not at the next tick.
    if (m_selected != requested)
        co_await refreshBody(false);
}

UiTask LiveScreenPage::reactivate()
{
    // A page whose first load failed tries again instead of staying failed for the run.
    if (m_loadFailed && !m_loading) {
        co_await load();
        co_return;
    }
    // The load that is still running ends with a refresh of its own.
    if (m_loading)
        co_return;
    // loadUserSettings overwrites m_interval, so the old value is kept to see whether the timer
    // needs a new one. Restarting it each time would delay the next tick for no reason.
    const int oldInterval = m_interval;
    try {
        bool found = false;
        co_await loadUserSettings(&found);
    } catch (const std::exception& e) {
        debugLine(u"Kullanıcı ayarları okunamadı: "_s + QString::fromUtf8(e.what()));
    }
    if (m_timer && m_interval != oldInterval)
        startTimer();
    // Runs even when the settings could not be read, with those from before, so a returning user
    // sees new data without waiting for a tick.
    co_await refreshBody(false);
}

UiTask LiveScreenPage::showCardMenu(int screen, int index, QPoint globalPos)
{
    QList<AppMenuItem<QString>> items;
    AppMenuOptions options;
    options.icon = u"functions"_s;
    items.append(appMenuItem(u"Üretim Katsayısını değiştir"_s, u"coeff"_s, options));
    QWidget* window = this->window();
    const QPoint at = window->mapFromGlobal(globalPos);
    const std::optional<QString> choice = co_await showAppMenu<QString>(this, at, items);
    // Also ends here when the menu was closed without a choice, as an empty optional differs from
    // the expected key.
    if (choice != std::optional<QString>(u"coeff"_s))
        co_return;
    // The menu may have been open for long, so the indices are checked against the current screens
    // before use.
    if (screen >= m_screens.size() || index >= m_screens[screen].cards.size())
        co_return;
    // A copy, because the dialog below is awaited and a reference into m_screens would dangle if
    // the list were replaced meanwhile.
    const MachineCardData card = m_screens[screen].cards[index];
    std::optional<double> k;
    try {
        k = co_await showCoeffDialog(this, m_context, card.machineId, card.machineText);
    } catch (const std::exception& e) {
        debugLine(u"Katsayı penceresi: "_s + QString::fromUtf8(e.what()));
    }
    // Without a value, be it from the dialog or after an exception, there is neither a message nor
    // a refresh.
    if (!k)
        co_return;
    m_context.showMessage(card.machineText + u": üretim katsayısı ×"_s + formatCoeff(*k) + u" uygulandı."_s);
    // Brings the cards up to date at once. If another refresh is running, this one is dropped and
    // the next tick does the work.
    co_await refreshBody(false);
}

} // namespace talvoro
