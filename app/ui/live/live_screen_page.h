#pragma once

#include "ui/live/live_logic.h"
#include "ui/page_context.h"
#include "ui/widgets/page_frame.h"
#include "ui/page_types.h"
#include "ui/theme.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QHBoxLayout;

namespace talvoro {

class LiveRepository;
class MachineCard;
class LiveGridArea;

// One screen of the user: its id (also its label) and one card per active machine.
struct LiveScreen {
    QString id;
    QList<MachineCardData> cards;
};

// The label of a summary badge (the count of machines in a state) on its pill over the page: the state colour,
// deepened where it would not read (the grey of off machines, the green of a light set).
QColor summaryBadgeInk(MachineState state, const AppColors& colors);

// The live page: the machines of the user's screens as cards, kept current by VCLEKRAN_VARDIYA on a timer.
class LiveScreenPage : public PageFrame {
    Q_OBJECT
public:
    explicit LiveScreenPage(PageContext context, QWidget* parent = nullptr);
    ~LiveScreenPage() override;

    QString userId() const;

    const QList<LiveScreen>& screens() const { return m_screens; }
    int selectedScreen() const { return m_selected; }
    bool loading() const { return m_loading; }
    const QString& errorText() const { return m_errorText; }
    const std::optional<QDateTime>& lastUpdate() const { return m_lastUpdate; }
    const LiveDisplayFlags& displayFlags() const { return m_flags; }
    int refreshInterval() const { return m_interval; }
    bool hasTimer() const { return m_timer != nullptr; }
    bool busy() const { return m_busy; }

    // One refresh cycle; dropped while another runs, without screens or without a connection.
    QCoro::Task<void> refresh(bool firstRun = false);
    // Chooses a screen tab.
    void selectTab(int index);
    // The card view of a machine (tests, screenshots).
    MachineCard* cardWidget(int screen, int index) const;
    // The header's text: screen ids, counters, last update (tests).
    QString headerText() const;

Q_SIGNALS:
    // A load or refresh finished (tests wait for it).
    void refreshed();
    void loadFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyTheme();
    UiTask load();
    UiTask reactivate();
    UiTask refreshBody(bool firstRun);
    // Sets *found to whether the user has a row.
    UiTask loadUserSettings(bool* found);
    UiTask loadScreens();
    UiTask loadOrders();
    UiTask showCardMenu(int screen, int index, QPoint globalPos);
    void startTimer();
    void onActiveChanged(bool active);

    void buildView();
    void showBody();
    void buildGrids();
    void updateHeader();
    void updateCards(int screen);
    void rebuildChips();
    void showSelectedGrid();

    PageContext m_context;
    bool m_wasActive = false;
    // The page is on screen: the cards move only then (behind another page their motion is wasted work).
    bool m_onScreen = false;

    QList<LiveScreen> m_screens;
    int m_selected = 0;
    bool m_loading = true;
    QString m_errorText;
    std::optional<QDateTime> m_lastUpdate;
    LiveDisplayFlags m_flags;
    int m_interval = 30000;
    QList<OrderView> m_orders;
    std::optional<QDateTime> m_ordersLoadedAt;
    QTimer* m_timer = nullptr;
    bool m_busy = false;
    bool m_loadFailed = false;

    QStackedWidget* m_body = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_content = nullptr;
    QHBoxLayout* m_chips = nullptr;
    QList<QWidget*> m_chipWidgets;
    QWidget* m_badges[3] = {nullptr, nullptr, nullptr};
    QLabel* m_lastUpdateLabel = nullptr;
    LiveGridArea* m_gridArea = nullptr;
    QList<QList<MachineCard*>> m_cards;
};

} // namespace talvoro
