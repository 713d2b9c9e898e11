/*
 * Paints the machines as one column of rows and turns mouse input into signals that carry a
 * machine's id. Painting, hit testing and the tooltip take their geometry from the same helpers,
 * so what is drawn is also what reacts. A click changes nothing here: the selection moves when the
 * owner calls setMachines again. The hovered row is the only state the mouse changes.
 */
#include "ui/graphs/machine_list_view.h"

#include "ui/theme.h"
#include "ui/widgets/icons.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace talvoro {

using namespace Qt::Literals::StringLiterals;

namespace {
// Rows stand 2 px apart, so row i starts at i * 38; row 3 begins at 114.
constexpr int kRowHeight = 36;
} // namespace

MachineListView::MachineListView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, move events come only while a button is held and the hover tint would not
    // follow the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Five machines give a fixed height of 190 px; an empty list still keeps 1 px.
void MachineListView::setMachines(QList<GraphMachine> machines, std::optional<QString> selectedId)
{
    m_machines = std::move(machines);
    m_selected = std::move(selectedId);
    setFixedHeight(std::max(1, int(m_machines.size()) * (kRowHeight + 2)));
    update();
}

QSize MachineListView::sizeHint() const
{
    return {240, int(m_machines.size()) * (kRowHeight + 2)};
}

QRect MachineListView::rowRect(int index) const
{
    return QRect(0, index * (kRowHeight + 2), width(), kRowHeight);
}

// Gives -1 below the last row and in the gaps: y = 36 and 37 lie between rows 0 and 1.
int MachineListView::rowAt(QPoint pos) const
{
    for (int i = 0; i < m_machines.size(); ++i)
        if (rowRect(i).contains(pos))
            return i;
    return -1;
}

// Bold text is wider, so measuring and painting must both ask here with the same flag.
QFont MachineListView::nameFont(bool selected) const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(selected);
    return f;
}

// Leaves 38 px for the icon and 8 px free on the right: a 240 px wide list has 239 - 46 = 193 px
// for the name.
QRectF MachineListView::nameBox(int index) const
{
    const QRectF r = QRectF(rowRect(index)).adjusted(0.5, 0.5, -0.5, -0.5);
    return QRectF(r.left() + 38, r.top(), r.width() - 46, r.height());
}

bool MachineListView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int row = rowAt(help->pos());
    QString tip;
    if (row >= 0) {
        const QString& text = m_machines.at(row).text;
        const bool selected = m_selected && *m_selected == m_machines.at(row).id;
        // The same font and truncated width as in paintEvent, so the tip appears when the painted
        // name is cut.
        if (QFontMetrics(nameFont(selected)).horizontalAdvance(text) > int(nameBox(row).width()))
            tip = text;
    }
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void MachineListView::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_machines.size(); ++i) {
        const QRectF r = QRectF(rowRect(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool selected = m_selected && *m_selected == m_machines.at(i).id;
        if (selected) {
            p.setPen(QPen(AppColors::withOpacity(c.primary, 0.35), 1));
            p.setBrush(AppColors::withOpacity(c.primary, 0.12));
            p.drawRoundedRect(r, 8, 8);
        } else if (i == m_hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(c.overlay, 0.06));
            p.drawRoundedRect(r, 8, 8);
        }
        p.setFont(iconFont(18));
        p.setPen(selected ? c.primary : c.mutedText);
        p.drawText(QRectF(r.left() + 8, r.top(), 22, r.height()), Qt::AlignCenter,
                   iconGlyph(u"precision_manufacturing"_s));
        const QFont f = nameFont(selected);
        p.setFont(f);
        p.setPen(selected ? c.primary : c.secondaryText);
        const QRectF textBox = nameBox(i);
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(f).elidedText(m_machines.at(i).text, Qt::ElideRight, int(textBox.width())));
    }
}

void MachineListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
        return;
    const int row = rowAt(event->position().toPoint());
    // The signal carries window coordinates, not the list's own.
    if (row >= 0)
        Q_EMIT menuRequested(m_machines.at(row).id, mapTo(window(), event->position().toPoint()));
}

// The row under the pointer at release counts, wherever the press began.
void MachineListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        Q_EMIT clicked(m_machines.at(row).id);
}

void MachineListView::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moves within one row cause no repaint.
    if (row != m_hover) {
        m_hover = row;
        update();
    }
}

void MachineListView::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

} // namespace talvoro
