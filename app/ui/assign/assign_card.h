#pragma once

#include "core/machine_state.h"
#include "ui/widgets/hover_panel.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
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

// The buttons of the page and its dialogs: filled in the primary colour, tonal (a light tint of it, no border),
// outlined, plain text, or text in the error colour. The icon (a Material name, may be empty) takes the text's
// colour.
enum class ButtonLook { filled, tonal, outlined, text, danger };
QPushButton* makeButton(const QString& text, const QString& icon, ButtonLook look);

// A text that stands before what is typed in the field ("× "), in the muted colour; typing starts after it.
QLabel* addFieldPrefix(QLineEdit* field, const QString& prefix);

// A label in a pixel size, weight and colour role of the set in effect.
enum class TextRole { text, muted, tableText, danger, primary };
QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                  TextRole role = TextRole::text, QWidget* parent = nullptr);
void setLabelRole(QLabel* label, TextRole role);
// The same label, but its text is cut with an ellipsis to the width it gets.
QLabel* makeElidedLabel(const QString& text, int pixelSize, QFont::Weight weight = QFont::Normal,
                        TextRole role = TextRole::text, QWidget* parent = nullptr);

} // namespace talvoro
