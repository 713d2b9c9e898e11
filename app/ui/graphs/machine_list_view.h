#pragma once

#include "data/graphs_repository.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace talvoro {

// The machines of the chosen type: a compact row each, the chosen one tinted and bold; a right click asks for
// the row's menu. A name cut with an ellipsis shows whole as its row's tooltip.
class MachineListView : public QWidget {
    Q_OBJECT
public:
    explicit MachineListView(QWidget* parent = nullptr);
    void setMachines(QList<GraphMachine> machines, std::optional<QString> selectedId);
    const QList<GraphMachine>& machines() const { return m_machines; }
    QRect rowRect(int index) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked(const QString& machineId);
    void menuRequested(const QString& machineId, QPoint windowPoint);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int rowAt(QPoint pos) const;
    QFont nameFont(bool selected) const;
    QRectF nameBox(int index) const;
    QList<GraphMachine> m_machines;
    std::optional<QString> m_selected;
    int m_hover = -1;
};

} // namespace talvoro
