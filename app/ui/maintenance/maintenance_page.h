#pragma once

#include "ui/maintenance/maintenance_logic.h"
#include "ui/page_context.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/page_frame.h"

#include <QDate>
#include <QHash>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace talvoro {

class HoverPanel;

// Repairs the machines' hello records of a period and recomputes its hourly summaries, step by step, with a
// stop between steps.
class MaintenancePage : public PageFrame {
    Q_OBJECT
public:
    explicit MaintenancePage(PageContext context, QWidget* parent = nullptr);
    ~MaintenancePage() override;

    // Runs one period as its button does; the task ends with the run (tests await it).
    QCoro::Task<void> start(MaintenanceRange range);
    void requestStop();

    bool running() const { return m_running.has_value(); }
    double progress() const { return m_progress; }
    std::optional<QString> message() const { return m_message; }
    QDate selectedMonth() const { return m_selectedMonth; }
    void setSelectedMonth(const QDate& month);

    QPushButton* periodButton(MaintenanceRange range) const { return m_buttons.value(int(range)); }
    QPushButton* stopButton() const { return m_stop; }
    SelectorCard<QDate>* monthCard() const { return m_monthCard; }
    QWidget* progressPanel() const;
    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* percentLabel() const { return m_percent; }

private:
    UiTask run(MaintenanceRange range);
    void refresh();

    PageContext m_context;
    std::optional<MaintenanceRange> m_running;
    bool m_asking = false;    // a press reads the server's time or waits for the confirmation
    MaintenanceStep m_stepAt; // the step under way (the first one while the hello records are repaired)
    bool m_hourly = false;
    bool m_stopRequested = false;
    double m_progress = 0;
    std::optional<QString> m_message;
    QDate m_selectedMonth;

    QHash<int, QPushButton*> m_buttons;
    SelectorCard<QDate>* m_monthCard = nullptr;
    HoverPanel* m_progressPanel = nullptr;
    QLabel* m_messageLabel = nullptr;
    QWidget* m_runBox = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_percent = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace talvoro
