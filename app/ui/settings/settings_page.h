#pragma once

#include "ui/app_dialog.h"
#include "ui/page_context.h"
#include "ui/settings/settings_logic.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/page_frame.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>

#include <functional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;
class QScrollArea;

namespace talvoro {

// The titled, framed panel of the settings tabs: a bold title row with an optional control at its right end, a
// divider and the body.
class SettingsPanel : public HoverPanel {
    Q_OBJECT
public:
    SettingsPanel(const QString& title, QWidget* body, QWidget* trailing = nullptr, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    QWidget* body() const { return m_body; }

private:
    QLabel* m_title;
    QWidget* m_body;
};

// The confirmation of an irreversible change: "İptal" and a filled button with the given label. Only that button
// confirms; any other way of closing is a refusal.
QCoro::Task<bool> confirmRisky(QWidget* parent, QString title, QString message, QString confirmLabel);

// The machine search field of the screen tabs; reports every change with the whole text.
QLineEdit* machineSearch(std::function<void(const QString&)> onChanged, QWidget* parent);
// The machine filter of the screen tabs: blanks around the filter ignored, letter case ignored.
bool machineMatches(const QString& machineText, const QString& filter);

// The settings and administration page: a menu of settings items and the tab of the selected one.
class SettingsPage : public PageFrame {
    Q_OBJECT
public:
    explicit SettingsPage(PageContext context, QWidget* parent = nullptr);

    // Chooses a menu entry as a tap does; the previous tab and its state go.
    void selectItem(int index);
    // The stored selected number; the shown one is clamped into the items.
    int storedSelection() const { return m_selected; }
    int effectiveIndex() const;
    QList<SettingsItem> items() const { return m_items; }
    QStringList sectionTitles() const;
    QWidget* currentTab() const { return m_tab; }

private:
    void rebuild();
    QWidget* createTab(SettingsTab tab);

    PageContext m_context;
    int m_selected = 0;
    QList<SettingsItem> m_items;
    QList<SettingsSection> m_sections;
    QVBoxLayout* m_menuLayout = nullptr;
    QHBoxLayout* m_row = nullptr;
    QScrollArea* m_tabArea = nullptr;
    QPointer<QWidget> m_tab;
    QList<QWidget*> m_entries;
};

} // namespace talvoro
