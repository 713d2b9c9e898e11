#pragma once

#include "data/graphs_repository.h"
#include "data/personel_repository.h"

#include <QFrame>
#include <QList>
#include <QPoint>

class QMouseEvent;
class QToolButton;

namespace talvoro {

// A machine of the assignment tab with the persons of its open plans as chips; a future plan's chip is faded.
class AssignMachineCard : public QFrame {
    Q_OBJECT
public:
    AssignMachineCard(GraphMachine machine, QList<PersonelPlan> plans, bool selected, QWidget* parent = nullptr);
    const GraphMachine& machine() const { return m_machine; }
    QToolButton* assignButton() const { return m_assign; }
    // The chips in order, for tests and screenshots.
    QList<QWidget*> chips() const { return m_chips; }

Q_SIGNALS:
    void tapped();
    void doubleTapped();
    void assignRequested();
    void planMenuRequested(const talvoro::PersonelPlan& plan, QPoint global);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    GraphMachine m_machine;
    QToolButton* m_assign = nullptr;
    QList<QWidget*> m_chips;
};

} // namespace talvoro
