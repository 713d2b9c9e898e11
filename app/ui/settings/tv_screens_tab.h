#pragma once

#include "data/settings_repository.h"
#include "ui/page_context.h"
#include "ui/settings/display_settings.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace talvoro {

class ScreenMachinePanels;
class SettingsPanel;

// Which machines each TV screen shows (at most 20) and the screen's own settings. Screens are made outside the
// program; the tab only edits them. Failures of its loads and changes reach only the debug log.
class TvScreensTab : public QWidget {
    Q_OBJECT
public:
    explicit TvScreensTab(PageContext context, QWidget* parent = nullptr);

    QCoro::Task<void> load();
    QCoro::Task<void> selectScreen(const QString& screenId);
    QCoro::Task<void> add(const IdText& machine);
    QCoro::Task<void> remove(const IdText& machine);

    const QList<IdText>& screens() const { return m_screens; }
    const QList<IdText>& screenMachines() const { return m_screenMachines; }
    const std::optional<QString>& selectedScreen() const { return m_selected; }
    ScreenMachinePanels* machinePanels() const { return m_panels; }
    TvScreenSettings* form() const { return m_form; }

private:
    UiTask loadAll();
    UiTask loadScreenList();
    UiTask loadScreenMachines();
    UiTask selectTask(QString screenId);
    UiTask addTask(IdText machine);
    UiTask removeTask(IdText machine);
    void reloadScreenList();
    void redraw();

    PageContext m_context;
    QList<IdText> m_screens;
    QList<IdText> m_machines;
    QList<IdText> m_screenMachines;
    std::optional<QString> m_selected;
    SettingsPanel* m_screenPanel;
    QVBoxLayout* m_screenRows;
    QWidget* m_screenBody;
    QVBoxLayout* m_left;
    QPointer<TvScreenSettings> m_form;
    ScreenMachinePanels* m_panels;
};

} // namespace talvoro
