/*
 * Shows a hand-painted popup menu and hands the picked index back to a coroutine. AppMenuPopup
 * frames and places the scrolling AppMenuList, which paints the rows and turns mouse positions
 * into indexes. Mouse, keyboard and dismissal all end in finish(), which emits finished() once,
 * with -1 for no choice, and then has the popup deleted. The menu button and the selector card
 * build entries, open the popup beneath themselves and await that signal, and they check that they
 * still exist before acting on it.
 */
#include "ui/widgets/app_menu.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painted_texts.h"
#include "ui/widgets/styled_controls.h"
#include "ui/theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {
// The popup constructed last, as long as it lives; it is not owned here.
AppMenuPopup* g_current = nullptr;

// Each slot is a drawn box plus its gap: the check 20 + 4, the icon 20 + 8, the leading picture 28
// + 8. paintEvent() and naturalWidth() both count with them.
constexpr int kSidePadding = 12;
constexpr int kCheckSlot = 24;
constexpr int kIconSlot = 28;
constexpr int kLeadingSlot = 36;
// The popup's 1-pixel outline is part of the menu's vertical padding of 6.
constexpr int kInnerPadding = kMenuPadding - 1;
} // namespace

AppMenuConstraints appMenuConstraints(int minWidth)
{
    return AppMenuConstraints{minWidth, 332};
}

// The entries, painted in one widget inside the popup's scroll area.
class AppMenuList : public QWidget {
public:
    // Built without a parent because the scroll area takes ownership in setWidget(). The fixed
    // height covers all rows, so a popup that is lower than that scrolls.
    AppMenuList(const QList<AppMenuEntryView>& entries, AppMenuPopup* popup)
        : QWidget(nullptr), m_entries(entries), m_popup(popup)
    {
        // Without tracking, move events come only while a button is held, and the highlight would
        // not follow the pointer.
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(kInnerPadding * 2 + kMenuEntryHeight * int(entries.size()));
        m_highlight = -1;
    }

    // Measures the labels in bold, the weight of a checked entry, so checking one does not make
    // its text wider than planned. A label 100 wide with an icon needs 24 + 100 + 24 + 28 = 176,
    // and the slack makes it 200.
    int naturalWidth() const
    {
        QFont labelFont = font();
        labelFont.setWeight(QFont::Bold);
        const QFontMetrics fm(labelFont);
        QFont small = font();
        small.setPixelSize(12);
        const QFontMetrics sm(small);
        int widest = 0;
        for (const AppMenuEntryView& e : m_entries) {
            int w = kSidePadding * 2 + fm.horizontalAdvance(e.label) + kCheckSlot;
            if (e.options.leading)
                w += kLeadingSlot;
            if (!e.options.icon.isEmpty())
                w += kIconSlot;
            // The gap of 16 before the trailing text is the one paintEvent() leaves; change both
            // together.
            if (!e.options.trailing.isEmpty())
                w += 16 + sm.horizontalAdvance(e.options.trailing);
            widest = std::max(widest, w);
        }
        // Slack for the font the popup resolves when it is shown.
        return std::max(widest + 24, 120);
    }

    int indexAt(const QPoint& p) const
    {
        const int y = p.y() - kInnerPadding;
        // Tested before the division, which rounds towards zero: a point in the top padding would
        // otherwise count as row 0.
        if (y < 0)
            return -1;
        const int i = y / kMenuEntryHeight;
        return i < m_entries.size() ? i : -1;
    }

    // Steps to the next enabled entry and wraps at both ends. At most n steps are tried, so a menu
    // with all entries disabled keeps its highlight and the loop still ends.
    void moveHighlight(int step)
    {
        const int n = int(m_entries.size());
        if (n == 0)
            return;
        int i = m_highlight;
        for (int k = 0; k < n; ++k) {
            i = (i + step + n) % n;
            // With no highlight, a step up has to start at the last row. For n = 4 the formula
            // gives (-1 - 1 + 4) % 4 = 2, so it is set to 3; a step down gives 0 and needs no
            // correction.
            if (m_highlight < 0 && step < 0 && k == 0)
                i = n - 1;
            if (m_entries.at(i).options.enabled) {
                setHighlight(i);
                return;
            }
        }
    }

    // Aims at the middle of the row with a margin of half a row plus the padding, so the whole row
    // scrolls into view, and for the first and last row the padding too.
    void setHighlight(int i)
    {
        m_highlight = i;
        if (i >= 0)
            if (auto* area = m_popup->scrollArea())
                area->ensureVisible(0, kInnerPadding + i * kMenuEntryHeight + kMenuEntryHeight / 2, 0,
                                    kMenuEntryHeight / 2 + kInnerPadding);
        update();
    }
    int highlight() const { return m_highlight; }

protected:
    // Fills each row from both ends: x moves right past the leading picture and the icon, right
    // moves left past the check slot and the trailing text. The label gets what is left between
    // them and is elided to it.
    void paintEvent(QPaintEvent*) override
    {
        const AppColors c = AppColors::of(this);
        const QColor error = schemeErrorColor(c);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), c.surface);
        for (int i = 0; i < m_entries.size(); ++i) {
            const AppMenuEntryView& e = m_entries.at(i);
            const QRect row(0, kInnerPadding + i * kMenuEntryHeight, width(), kMenuEntryHeight);
            // The pointer can rest on a disabled row, because indexAt() does not look at the
            // state; such a row gets no tint.
            if (i == m_highlight && e.options.enabled) {
                QPainterPath path;
                path.addRoundedRect(QRectF(row.adjusted(4, 1, -4, -1)), 6, 6);
                p.fillPath(path, AppColors::withOpacity(c.primary, 0.12));
            }
            const double opacity = e.options.enabled ? 1.0 : 0.38;
            const QColor fg = AppColors::withOpacity(e.options.danger ? error : c.text, opacity);
            int x = kSidePadding;
            if (e.options.leading) {
                // QRect::center() rounds down, hence the + 1. In a row 40 high starting at 0 the
                // centre is 19, so the box starts at 6 and leaves 6 above and below.
                const QRectF box(x, row.center().y() - 14 + 1, 28, 28);
                // The callback may change pen, font or opacity; restoring keeps that out of the
                // rest of the row.
                p.save();
                p.setOpacity(opacity);
                e.options.leading(p, box);
                p.restore();
                x += kLeadingSlot;
            }
            if (!e.options.icon.isEmpty()) {
                p.setFont(iconFont(20));
                p.setPen(fg);
                p.drawText(QRect(x, row.top(), 20, row.height()), Qt::AlignCenter, iconGlyph(e.options.icon));
                x += kIconSlot;
            }
            int right = row.right() - kSidePadding;
            // The check slot is always kept, so checked and unchecked entries line up.
            const QRect checkRect(right - kCheckSlot + 4, row.top(), kCheckSlot - 4, row.height());
            if (e.options.checked) {
                p.setFont(iconFont(18));
                p.setPen(AppColors::withOpacity(c.primary, opacity));
                p.drawText(checkRect, Qt::AlignCenter, iconGlyph(QStringLiteral("check")));
            }
            right -= kCheckSlot;
            if (!e.options.trailing.isEmpty()) {
                QFont small = font();
                small.setPixelSize(12);
                p.setFont(small);
                p.setPen(AppColors::withOpacity(c.mutedText, opacity));
                const int tw = QFontMetrics(small).horizontalAdvance(e.options.trailing);
                p.drawText(QRect(right - tw, row.top(), tw, row.height()), Qt::AlignVCenter | Qt::AlignRight,
                           e.options.trailing);
                right -= tw + 16;
            }
            QFont labelFont = font();
            labelFont.setWeight(e.options.checked ? QFont::Bold : QFont::Medium);
            p.setFont(labelFont);
            p.setPen(fg);
            // In a popup narrowed to a small window the slots can use up the row, so the width is
            // held at 0.
            const QRect labelRect(x, row.top(), std::max(0, right - x), row.height());
            p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetrics(labelFont).elidedText(e.label, Qt::ElideRight, labelRect.width()));
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int i = indexAt(event->position().toPoint());
        if (i != m_highlight) {
            // Set directly and not through setHighlight(), so hovering over a half-visible row
            // does not scroll the list under the pointer.
            m_highlight = i;
            update();
        }
    }
    void leaveEvent(QEvent*) override
    {
        // This also clears a highlight set by the keyboard; Return then finds -1 and does nothing
        // until a row is highlighted again.
        m_highlight = -1;
        update();
    }
    // A release on the padding or on a disabled row leaves the menu open.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const int i = indexAt(event->position().toPoint());
        if (i >= 0)
            m_popup->activate(i);
    }

private:
    QList<AppMenuEntryView> m_entries;
    AppMenuPopup* m_popup;
    int m_highlight;
};

// The parent is the window of the context and not the context itself, so the popup outlives a
// control that is rebuilt while its menu is open.
AppMenuPopup::AppMenuPopup(QWidget* context, QList<AppMenuEntryView> entries, AppMenuConstraints constraints)
    : QFrame(context ? context->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint), m_context(context),
      m_entries(std::move(entries)), m_constraints(constraints)
{
    // finish() does the deleting, after the signal has gone out.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("AppMenuPopup"));
    const AppColors c = AppColors::of(this);
    // The object name keeps the border on this frame; without a selector the rule would reach the
    // child widgets as well.
    setStyleSheet(QStringLiteral("#AppMenuPopup { background: %1; border: 1px solid %2; }")
                      .arg(c.surface.name(), c.border.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the style's 1-pixel border is the frame's margin
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes the width of the viewport, while its fixed height stays and makes it scroll.
    m_scroll->setWidgetResizable(true);
    m_list = new AppMenuList(m_entries, this);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    setFocusPolicy(Qt::StrongFocus);
    g_current = this;
}

AppMenuPopup::~AppMenuPopup()
{
    // An older popup waiting for its deferred deletion must not clear the pointer to a newer one.
    if (g_current == this)
        g_current = nullptr;
}

AppMenuPopup* AppMenuPopup::current()
{
    return g_current;
}

int AppMenuPopup::entryCount() const
{
    return int(m_entries.size());
}

// The full padding is used here because the outline counts too: 5 inside the list and 1 of border
// on each side make the 6. When the rows exceed the height limit, the scroll bar's width is added
// so that it does not take room from the labels.
QSize AppMenuPopup::preferredSize() const
{
    const int contentHeight = kMenuPadding * 2 + kMenuEntryHeight * int(m_entries.size());
    const int height = std::min(contentHeight, m_constraints.maxHeight);
    int width = std::max(m_constraints.minWidth, m_list->naturalWidth());
    if (contentHeight > m_constraints.maxHeight)
        width += m_scroll->verticalScrollBar()->sizeHint().width();
    return {width, height};
}

// Shrinks the popup to the window, or to the primary screen without one, and then shifts it
// inside. QRect::right() is left + width - 1, hence the + 1: in a window from 0 to 799, a menu 200
// wide asked for at 700 would end at 900, so it moves to 800 - 200 = 600. The size must be cut
// first, since the shift is reckoned from it.
void AppMenuPopup::placeInside(QPoint topLeft, const QWidget* window)
{
    QSize size = preferredSize();
    QRect bounds;
    if (window)
        bounds = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        bounds = screen->availableGeometry();
    if (bounds.isValid()) {
        size.setWidth(std::min(size.width(), bounds.width()));
        size.setHeight(std::min(size.height(), bounds.height()));
        if (topLeft.x() + size.width() > bounds.right() + 1)
            topLeft.setX(bounds.right() + 1 - size.width());
        if (topLeft.y() + size.height() > bounds.bottom() + 1)
            topLeft.setY(bounds.bottom() + 1 - size.height());
        // Applied last, so a point left of or above the bounds is pulled in as well.
        topLeft.setX(std::max(topLeft.x(), bounds.left()));
        topLeft.setY(std::max(topLeft.y(), bounds.top()));
    }
    setFixedSize(size);
    move(topLeft);
    show();
    layout()->activate();
    // The popup itself takes the focus, so the arrow keys reach its keyPressEvent() and not the
    // scroll area's.
    setFocus(Qt::PopupFocusReason);
}

// Without a context there is no window to map from, and the point is taken as a global one.
void AppMenuPopup::openAtWindowPoint(const QPoint& windowPoint)
{
    const QWidget* window = m_context ? m_context->window() : nullptr;
    placeInside(window ? window->mapToGlobal(windowPoint) : windowPoint, window);
}

void AppMenuPopup::openBelow(const QWidget* anchor)
{
    placeInside(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)), anchor->window());
}

// The common gate for a click and for Return: no highlight (-1), an index past the end or a
// disabled entry changes nothing, and the menu stays open.
void AppMenuPopup::activate(int index)
{
    if (index < 0 || index >= m_entries.size() || !m_entries.at(index).options.enabled)
        return;
    finish(index);
}

void AppMenuPopup::finish(int index)
{
    if (m_done)
        return;
    // Set before hide(), which runs hideEvent() at once; that would otherwise report -1 ahead of
    // the real choice.
    m_done = true;
    hide();
    Q_EMIT finished(index);
    // A click arrives from the mouse handler of the list, a child of this popup, so deleting
    // directly would destroy the widget whose event is still running.
    deleteLater();
}

void AppMenuPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        finish(-1);
        return;
    case Qt::Key_Down:
        m_list->moveHighlight(1);
        return;
    case Qt::Key_Up:
        m_list->moveHighlight(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(m_list->highlight());
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

// Any other way of hiding ends here too, so a coroutine awaiting the choice is resumed with -1.
void AppMenuPopup::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // A click outside closes the popup: that is a dismissal.
    if (!m_done)
        finish(-1);
}

// Must be reached without suspending after the popup opens, because a finished() emitted before
// the await begins is not seen. The popup deletes itself afterwards, so callers leave the pointer
// alone once this returns.
QCoro::Task<int> runAppMenu(AppMenuPopup* popup)
{
    const int index = co_await qCoro(popup, &AppMenuPopup::finished);
    co_return index;
}

QCoro::Task<int> showAppMenuIndex(QWidget* context, QPoint windowPoint, QList<AppMenuEntryView> entries)
{
    auto* popup = new AppMenuPopup(context, std::move(entries), appMenuConstraints());
    popup->openAtWindowPoint(windowPoint);
    const int index = co_await runAppMenu(popup);
    co_return index;
}

// ---------------------------------------------------------------------------------------------------------------

ActionMenuButton::ActionMenuButton(QWidget* parent) : QToolButton(parent)
{
    setToolTip(QStringLiteral("İşlemler"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFixedSize(32, 32);
    // The returned task is dropped and the coroutine runs on without it, so open() has to handle
    // its failures itself.
    connect(this, &QToolButton::clicked, this, [this] { open(); });
}

void ActionMenuButton::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        // The tint of every icon button, not a grey of its own.
        p.setBrush(iconButtonHoverTint(this));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setFont(iconFont(20));
    p.setPen(c.secondaryText);
    p.drawText(rect(), Qt::AlignCenter, iconGlyph(QStringLiteral("more_vert")));
}

QCoro::Task<void> ActionMenuButton::open()
{
    QPointer<ActionMenuButton> self(this);
    try {
        auto* popup = new AppMenuPopup(this, entryViews(), appMenuConstraints());
        popup->openBelow(this);
        const int index = co_await runAppMenu(popup);
        // The button may be destroyed while its menu is open, for instance when its list is
        // rebuilt; chosen() would then run on a dead object.
        if (!self)
            co_return;
        if (index >= 0)
            chosen(index);
    } catch (...) {
        // A control has no message area of its own: the failure goes to the debug log.
        qCDebug(lcTalvoro).noquote() << u"İşlemler menüsü açılamadı: "_s + friendlyError(std::current_exception());
    }
}

// ---------------------------------------------------------------------------------------------------------------

SelectorCardBase::SelectorCardBase(QString caption, QString icon, QWidget* parent)
    : QWidget(parent), m_caption(std::move(caption)), m_icon(std::move(icon))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SelectorCardBase::setHint(const QString& hint)
{
    m_hint = hint;
    refresh();
}

// Has to be called after a change to the handler, the items or the hint, since the cursor and the
// layout's size do not follow these by themselves.
void SelectorCardBase::refresh()
{
    setCursor(isOpenable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

bool SelectorCardBase::isOpenable() const
{
    return hasHandler() && itemCount() > 0;
}

QSize SelectorCardBase::sizeHint() const
{
    return {220, m_hint.isEmpty() ? 58 : 74};
}

QSize SelectorCardBase::minimumSizeHint() const
{
    return {120, sizeHint().height()};
}

// The flag stops a second popup while runMenu() is still waiting for the first one.
void SelectorCardBase::openMenu()
{
    if (!isOpenable() || m_menuOpen)
        return;
    runMenu();
}

QCoro::Task<void> SelectorCardBase::runMenu()
{
    QPointer<SelectorCardBase> self(this);
    m_menuOpen = true;
    try {
        QList<AppMenuEntryView> entries;
        // A negative index means no current item; it equals no i, so no entry gets the check.
        const int current = currentIndex();
        for (int i = 0; i < itemCount(); ++i) {
            AppMenuOptions options;
            options.trailing = itemTrailing(i);
            options.checked = i == current;
            entries.append(AppMenuEntryView{itemLabel(i), options});
        }
        // At least as wide as the card.
        auto* popup = new AppMenuPopup(this, entries, appMenuConstraints(std::max(width(), 200)));
        popup->openBelow(this);
        const int index = co_await runAppMenu(popup);
        if (!self)
            co_return;
        // Cleared before report(), so the handler can open the menu again. The current index is
        // asked for anew below, as it may have changed while the menu was open.
        m_menuOpen = false;
        // The current entry changes nothing.
        if (index >= 0 && index != currentIndex())
            report(index);
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << u"Seçim menüsü açılamadı: "_s + friendlyError(std::current_exception());
        // The failure can come from after the await, when the card may already be gone.
        if (self)
            m_menuOpen = false;
    }
}

void SelectorCardBase::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isOpenable())
        p.setOpacity(0.5);
    // A 1-pixel pen is centred on its path; the half-pixel inset puts the outline on whole pixels
    // and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    p.fillPath(path,
               m_hover && isOpenable() ? AppColors::withOpacity(c.primary, 0.08)
                                       : AppColors::withOpacity(c.overlay, 0.03));
    p.setPen(QPen(AppColors::withOpacity(c.primary, m_hover || hasFocus() ? 1.0 : 0.55), 1));
    p.drawPath(path);

    const int h = height();
    const QRectF square(12, (h - 36) / 2.0, 36, 36);
    QPainterPath sq;
    sq.addRoundedRect(square, 8, 8);
    p.fillPath(sq, AppColors::withOpacity(c.primary, 0.14));
    p.setFont(iconFont(20));
    p.setPen(c.primary);
    p.drawText(square, Qt::AlignCenter, iconGlyph(m_icon));

    // The text starts after the icon square: 12 margin + 36 square + 12 gap. The 36 kept free on
    // the right hold the arrow.
    const int textLeft = 60;
    const int textRight = width() - 36;
    const int textWidth = std::max(0, textRight - textLeft);
    QFont captionFont = font();
    captionFont.setPixelSize(11);
    captionFont.setWeight(QFont::Bold);
    const int current = currentIndex();
    const QString label = current < 0 ? QStringLiteral("—") : itemLabel(current);
    // A long choice ("Grubun bütün makinaları" in a narrow filter) is set smaller until it fits; only then is it cut.
    QFont labelFont = font();
    labelFont.setWeight(QFont::Bold);
    // Tries 14, 13 and 12; when none fits, the font stays at 12 and the label is elided below.
    for (int size = 14; size >= 12; --size) {
        labelFont.setPixelSize(size);
        if (QFontMetrics(labelFont).horizontalAdvance(label) <= textWidth)
            break;
    }
    QFont hintFont = font();
    hintFont.setPixelSize(11);
    const int lines = m_hint.isEmpty() ? 2 : 3;
    // Matches the heights in sizeHint(): without a hint (58 - 34) / 2 = 12 stays free above the
    // text, with one (74 - 49) / 2 = 12 as well.
    const int blockHeight = 14 + 20 + (lines == 3 ? 15 : 0);
    int y = (h - blockHeight) / 2;
    p.setFont(captionFont);
    p.setPen(c.mutedText);
    PaintedTexts noted(this);
    p.drawText(QRect(textLeft, y, textWidth, 14), Qt::AlignLeft | Qt::AlignVCenter,
               noted.elided(QFontMetrics(captionFont), m_caption, textWidth));
    y += 14;
    p.setFont(labelFont);
    p.setPen(c.text);
    p.drawText(QRect(textLeft, y, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               noted.elided(QFontMetrics(labelFont), label, textWidth));
    y += 20;
    if (!m_hint.isEmpty()) {
        p.setFont(hintFont);
        p.setPen(c.mutedText);
        p.drawText(QRect(textLeft, y, textWidth, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   noted.elided(QFontMetrics(hintFont), m_hint, textWidth));
    }
    p.setFont(iconFont(22));
    p.setPen(c.mutedText);
    p.drawText(QRect(width() - 34, 0, 24, h), Qt::AlignCenter, iconGlyph(QStringLiteral("expand_more")));
}

void SelectorCardBase::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even when the pointer has left it; the
    // position test lets a user drag away to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openMenu();
}

void SelectorCardBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        openMenu();
        return;
    }
    // The base class ignores keys it has no use for, so they go on to the parent widget.
    QWidget::keyPressEvent(event);
}

void SelectorCardBase::enterEvent(QEnterEvent*)
{
    // paintEvent() reads this flag for the full-strength outline and, on a card that can open, for
    // the tint.
    m_hover = true;
    update();
}

void SelectorCardBase::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

} // namespace talvoro
