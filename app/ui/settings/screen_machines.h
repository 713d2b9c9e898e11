#pragma once

#include "data/settings_repository.h"

#include <QFrame>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace talvoro {

class SettingsPanel;

// A list row that reports a tap while it is enabled.
class TapRow : public QFrame {
    Q_OBJECT
public:
    TapRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
};

// A scrolling list on the surface colour; `rows` and `body` receive its layout and content widget.
QWidget* scrollingList(QVBoxLayout*& rows, QWidget*& body, QWidget* owner);
// Takes every row out at once (lookups by name see only new rows) and deletes them later.
void clearRows(QVBoxLayout* rows);
// A muted, centred note in place of an empty list.
QLabel* centredNote(const QString& text, QWidget* parent);
// A screen row: television icon, name and optional subtitle; the selected one tinted.
QWidget* screenRow(const QString& title, const QString& subtitle, bool selected, std::function<void()> onTap,
                   QWidget* parent);

// A screen holds at most this many machines (TV screens and users' live screens alike).
inline constexpr int kScreenMachineLimit = 20;

// The two machine panels of the screen tabs: the active machines with a search field and an add arrow each, and
// the machines of the selected screen with a count chip and a remove button each. The tab owns the data and
// hands it over after every read.
class ScreenMachinePanels : public QObject {
    Q_OBJECT
public:
    ScreenMachinePanels(const QString& screenTitle, std::function<void(const IdText&)> onAdd,
                        std::function<void(const IdText&)> onRemove, QWidget* parent);

    SettingsPanel* machinePanel() const { return m_machinePanel; }
    SettingsPanel* screenPanel() const { return m_screenPanel; }

    // `emptyText` is shown on the right when the screen has no machines.
    void show(const QList<IdText>& machines, const QList<IdText>& screenMachines, bool screenSelected,
              const QString& emptyText);
    bool onScreen(const QString& machineId) const;
    bool full() const { return m_screenMachines.size() >= kScreenMachineLimit; }

    // What is shown, for tests and screenshots.
    QStringList listedMachineIds() const;
    QToolButton* addButton(const QString& machineId) const;
    QToolButton* removeButton(const QString& machineId) const;
    QString chipText() const;
    QString screenEmptyText() const;
    QLineEdit* search() const { return m_search; }

private:
    void redraw();

    std::function<void(const IdText&)> m_onAdd;
    std::function<void(const IdText&)> m_onRemove;
    QList<IdText> m_machines;
    QList<IdText> m_screenMachines;
    bool m_selected = false;
    QString m_emptyText;
    QString m_filter;
    SettingsPanel* m_machinePanel;
    SettingsPanel* m_screenPanel;
    QLineEdit* m_search;
    QLabel* m_chip;
    QVBoxLayout* m_machineRows;
    QVBoxLayout* m_screenRows;
    QWidget* m_machineBody;
    QWidget* m_screenBody;
};

} // namespace talvoro
