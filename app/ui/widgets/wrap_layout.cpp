#include "ui/widgets/wrap_layout.h"

#include <QWidget>

namespace talvoro {

WrapLayout::WrapLayout(QWidget* parent, int gap) : ItemListLayout(parent), m_gap(gap)
{}

QSize WrapLayout::sizeHint() const
{
    // One line of everything; heightForWidth gives the wrapped height.
    int w = 0, h = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += (w ? m_gap : 0) + s.width();
        h = std::max(h, s.height());
    }
    return {w, h};
}

QSize WrapLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem* item : m_items)
        s = s.expandedTo(item->minimumSize());
    return s;
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WrapLayout::arrange(const QRect& rect, bool apply) const
{
    if (!m_balanced)
        return arrange(rect, apply, 0);
    // First the greedy number of lines, then as many items on each line as that number needs.
    int shown = 0, lines = 1, x = rect.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        ++shown;
        const int w = item->sizeHint().width();
        if (x > rect.x() && x + w > rect.right() + 1) {
            ++lines;
            x = rect.x();
        }
        x += w + m_gap;
    }
    return arrange(rect, apply, lines > 1 ? (shown + lines - 1) / lines : 0);
}

int WrapLayout::arrange(const QRect& rect, bool apply, int perLine) const
{
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    QList<std::pair<QLayoutItem*, QRect>> line;
    const auto place = [&] {
        for (const auto& [item, r] : line)
            item->setGeometry(m_centred ? r.translated(0, (lineHeight - r.height()) / 2) : r);
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than a whole line gets the line, down to its least width, instead of running past its end.
        QSize s = item->sizeHint();
        s.setWidth(std::max(std::min(s.width(), rect.width()), item->minimumSize().width()));
        if (x > rect.x() && (x + s.width() > rect.right() + 1 || (perLine > 0 && line.size() == perLine))) {
            if (apply)
                place();
            line.clear();
            x = rect.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), s)});
        x += s.width() + m_gap;
        lineHeight = std::max(lineHeight, s.height());
    }
    if (apply)
        place();
    return y + lineHeight - rect.y();
}

} // namespace talvoro
