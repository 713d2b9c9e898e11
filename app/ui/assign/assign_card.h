#pragma once

#include "core/machine_state.h"
#include "ui/widgets/hover_panel.h"
#include "ui/widgets/styled_controls.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace talvoro {

// The titled card of the part-assignment page: a 40 high header (title, then the trailing actions) over a body.
class AssignCard : public HoverPanel {
    Q_OBJECT
public:
    AssignCard(const QString& title, QWidget* body, const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return m_title; }
    QWidget* body() const { return m_body; }

private:
    QLabel* m_title = nullptr;
    QWidget* m_body = nullptr;
};

// A small square of a colour with corners of radius 3; an invalid colour draws the border colour.
class Swatch : public QWidget {
public:
    Swatch(const QColor& colour, int size, QWidget* parent = nullptr);
    void setColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_colour;
};

// Paints the state dot of 9: filled in the state's colour, or a ring in the muted colour without a state.
void paintStateDot(QPainter& painter, const QPointF& centre, std::optional<MachineState> state, const QWidget* widget);
// "Çalışıyor" … or "Durum bilinmiyor".
QString stateTooltip(std::optional<MachineState> state);

// A round state dot with its tooltip.
class StateDot : public QWidget {
public:
    StateDot(std::optional<MachineState> state, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<MachineState> m_state;
};

// A text that stands before what is typed in the field ("× "), in the muted colour; typing starts after it.
QLabel* addFieldPrefix(QLineEdit* field, const QString& prefix);

} // namespace talvoro
