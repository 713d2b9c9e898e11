#include "band_look.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QLayout>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace talvoro::test {

namespace {

// Higher than this past what the layouts allow is a band a user sees; less is rounding between layouts.
constexpr int kSlack = 2;

QRect inDialog(const QWidget* w, const QDialog* dialog)
{
    return QRect(w->mapTo(dialog, QPoint()), w->size());
}

// Shown to the user, or hidden with its room kept (a line that comes and goes in a room kept for it).
bool takesRoom(const QWidget* w, const QDialog* dialog)
{
    if (w->isVisibleTo(dialog))
        return true;
    return w->isHidden() && w->sizePolicy().retainSizeWhenHidden() && w->parentWidget()
        && w->parentWidget()->isVisibleTo(dialog);
}

// Taller than its own layout needs at its width and than the least height it was given (room kept for a line that
// comes and goes): what it shows ends above its bottom.
bool stretched(QWidget* w)
{
    QLayout* layout = w->layout();
    if (!layout)
        return false;
    const int needs = layout->hasHeightForWidth() ? layout->totalHeightForWidth(w->width())
                                                  : layout->totalSizeHint().height();
    return w->height() > std::max(needs, w->minimumHeight()) + 1;
}

struct Lowest {
    int bottom = INT_MIN;
    QWidget* widget = nullptr;
};

// The lowest bottom of what `parent`'s children show above `rowTop`, no lower than `clip` (the foot of a scroll
// area's view they stand in).
void lookInto(QWidget* parent, const QDialog* dialog, const QList<QWidget*>& row, int rowTop, int clip, Lowest& out)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || row.contains(child) || !takesRoom(child, dialog))
            continue;
        const QRect at = inDialog(child, dialog);
        if (at.top() >= rowTop || at.height() <= 0)
            continue;
        if (auto* scroll = qobject_cast<QScrollArea*>(child); scroll && scroll->frameWidth() == 0 && scroll->widget()) {
            // The view itself shows nothing: its content decides, as far as the view reaches.
            const QRect view = inDialog(scroll->viewport(), dialog);
            lookInto(scroll->widget(), dialog, row, rowTop, std::min(clip, view.bottom()), out);
            continue;
        }
        if (!qobject_cast<QAbstractScrollArea*>(child) && stretched(child)) {
            lookInto(child, dialog, row, rowTop, clip, out);
            continue;
        }
        const int bottom = std::min(at.bottom(), clip);
        if (bottom > out.bottom)
            out = {bottom, child};
    }
}

// The layouts from `layout` down to the one holding `item` (a widget or a layout) directly, outermost first.
bool pathTo(QLayout* layout, const QWidget* widget, QList<QLayout*>& path)
{
    path << layout;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return true;
        if (QLayout* inner = item->layout(); inner && pathTo(inner, widget, path))
            return true;
    }
    path.removeLast();
    return false;
}

// Where `inner` stands in `layout`: the index of the item that is it or holds it.
int indexHolding(QLayout* layout, QLayout* inner, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if ((inner && item->layout() == inner) || (!inner && item->widget() == widget))
            return i;
    }
    return -1;
}

int spacingOf(QLayout* layout, const QWidget* holder)
{
    int spacing = -1;
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        spacing = box->spacing();
    else if (auto* grid = qobject_cast<QGridLayout*>(layout))
        spacing = grid->verticalSpacing();
    else
        spacing = layout->spacing();
    if (spacing < 0)
        spacing = holder->style()->layoutSpacing(QSizePolicy::DefaultType, QSizePolicy::DefaultType, Qt::Vertical);
    return std::max(spacing, 0);
}

// The widget below `top` on the way down to `w`: `w` itself or its ancestor that is `top`'s child.
QWidget* childOnTheWay(QWidget* top, QWidget* w)
{
    while (w && w->parentWidget() != top)
        w = w->parentWidget();
    return w;
}

// The room the layouts put between the lower edge of `above` and the upper edge of `below`: the margins of every
// layout and widget they lie in below their common ancestor, and in the layout they share the spacing of each gap
// and its fixed spacers (never a stretch).
int roomBetween(QWidget* above, QWidget* below, const QDialog* dialog)
{
    QWidget* common = above->parentWidget();
    while (common && common != dialog && !common->isAncestorOf(below))
        common = common->parentWidget();
    if (!common)
        return 0;
    int room = 0;
    // The bottom margins on the way up from `above`, the top margins on the way up from `below`.
    const auto margins = [&](QWidget* from, bool bottom) {
        for (QWidget* w = from; w && w->parentWidget() && w->parentWidget() != common; w = w->parentWidget()) {
            QWidget* holder = w->parentWidget();
            room += bottom ? holder->contentsMargins().bottom() : holder->contentsMargins().top();
            QList<QLayout*> path;
            if (holder->layout() && pathTo(holder->layout(), w, path))
                for (QLayout* l : std::as_const(path))
                    room += bottom ? l->contentsMargins().bottom() : l->contentsMargins().top();
        }
    };
    margins(above, true);
    margins(below, false);
    QLayout* layout = common->layout();
    QWidget* upper = childOnTheWay(common, above);
    QWidget* lower = childOnTheWay(common, below);
    QList<QLayout*> upPath;
    QList<QLayout*> downPath;
    if (!layout || !upper || !lower || !pathTo(layout, upper, upPath) || !pathTo(layout, lower, downPath))
        return room;
    qsizetype shared = 0;
    while (shared < upPath.size() && shared < downPath.size() && upPath[shared] == downPath[shared])
        ++shared;
    QLayout* both = upPath[shared - 1];
    for (qsizetype i = shared; i < upPath.size(); ++i)
        room += upPath[i]->contentsMargins().bottom();
    for (qsizetype i = shared; i < downPath.size(); ++i)
        room += downPath[i]->contentsMargins().top();
    const int from = indexHolding(both, shared < upPath.size() ? upPath[shared] : nullptr, upper);
    const int to = indexHolding(both, shared < downPath.size() ? downPath[shared] : nullptr, lower);
    const int spacing = spacingOf(both, common);
    room += spacing;
    for (int i = from + 1; i < to; ++i) {
        QLayoutItem* item = both->itemAt(i);
        if (QSpacerItem* spacer = item->spacerItem()) {
            if (!(spacer->expandingDirections() & Qt::Vertical))
                room += spacer->sizeHint().height() + spacing;
        } else if (!item->isEmpty()) {
            room += spacing;
        }
    }
    return room;
}

} // namespace

QStringList emptyBandAboveButtons(QDialog* dialog, const QList<QWidget*>& row)
{
    if (row.isEmpty())
        return {};
    int rowTop = INT_MAX;
    QWidget* first = nullptr;
    for (QWidget* b : row) {
        const int top = inDialog(b, dialog).top();
        if (top < rowTop) {
            rowTop = top;
            first = b;
        }
    }
    Lowest lowest;
    lookInto(dialog, dialog, row, rowTop, INT_MAX, lowest);
    if (!lowest.widget)
        return {};
    const int band = rowTop - lowest.bottom - 1;
    const int allowed = roomBetween(lowest.widget, first, dialog);
    if (band <= allowed + kSlack)
        return {};
    QString above = QString::fromLatin1(lowest.widget->metaObject()->className());
    if (!lowest.widget->objectName().isEmpty())
        above += u" "_s + lowest.widget->objectName();
    return {QString::fromLatin1(dialog->metaObject()->className()) + u": a band of "_s + QString::number(band)
            + u" px above the buttons where "_s + QString::number(allowed) + u" are laid out, below "_s + above};
}

} // namespace talvoro::test
