/*
 * Small parts of the part-assignment page: a card layout, a colour square, a machine state dot and
 * a prefix text inside a line edit. The card assembles its header and body in one widget and hands
 * that to its HoverPanel base. The square and the dot paint from a stored value and read theme
 * colours while painting. The dot's drawing is a free function, so code with its own painter can
 * draw the same mark that StateDot shows.
 */
#include "ui/assign/assign_card.h"

#include "ui/live/machine_card.h"
#include "ui/theme.h"
#include "ui/themed_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

AssignCard::AssignCard(const QString& title, QWidget* body, const QList<QWidget*>& actions, QWidget* parent)
    : HoverPanel(nullptr, QMargins(16, 8, 16, 16), 14, std::nullopt, parent), m_body(body)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QWidget;
    header->setFixedHeight(40);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_title = makeElidedLabel(title, 16, QFont::Bold);
    m_title->setMinimumWidth(40);
    // Ignored drops the label's size hint, so a long title can shrink down to 40 and leaves the
    // actions their room in the header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);
    for (QWidget* action : actions)
        row->addWidget(action);
    column->addWidget(header);
    column->addWidget(body, 1);
    setChild(content);
}

Swatch::Swatch(const QColor& colour, int size, QWidget* parent) : QWidget(parent), m_colour(colour)
{
    setFixedSize(size, size);
}

void Swatch::setColour(const QColor& colour)
{
    m_colour = colour;
    update();
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour.isValid() ? m_colour : AppColors::of(this).border);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
}

void paintStateDot(QPainter& painter, const QPointF& centre, std::optional<MachineState> state, const QWidget* widget)
{
    const AppColors c = AppColors::of(widget);
    // The painter may be the caller's own, so its pen, brush and render hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(machineStateColor(*state, c));
        painter.drawEllipse(centre, 4.5, 4.5);
    } else {
        // A pen 1 wide reaches 0.5 beyond the outline, so radius 4 ends at 4.5 like the filled
        // dot.
        painter.setPen(QPen(c.mutedText, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 4, 4);
    }
    painter.restore();
}

QString stateTooltip(std::optional<MachineState> state)
{
    return state ? machineStateLabel(*state) : u"Durum bilinmiyor"_s;
}

StateDot::StateDot(std::optional<MachineState> state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setFixedSize(9, 9);
    setToolTip(stateTooltip(state));
}

void StateDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // QRectF gives the true centre 4.5, 4.5 of the 9 square; an integer QRect would round it to 4,
    // 4.
    paintStateDot(p, QRectF(rect()).center(), m_state, this);
}

QLabel* addFieldPrefix(QLineEdit* field, const QString& prefix)
{
    auto* label = new QLabel(prefix, field);
    label->setAttribute(Qt::WA_TransparentForMouseEvents); // a click there still places the cursor
    auto* row = new QHBoxLayout(field);
    row->setContentsMargins(10, 0, 0, 0);
    row->addWidget(label);
    row->addStretch();
    setThemedStyleSheet(label, u"color: @mutedText; background: transparent; border: none;"_s);
    // The row's left margin of 10 plus the width of the prefix. It is measured once, so a later
    // change of the label's text or font needs new margins.
    field->setTextMargins(10 + label->fontMetrics().horizontalAdvance(prefix), 0, 0, 0);
    return label;
}

} // namespace talvoro
