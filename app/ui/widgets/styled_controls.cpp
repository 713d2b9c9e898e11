#include "ui/widgets/styled_controls.h"

#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/painted_texts.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// The colour role a sheet names for a text role.
QString roleName(TextRole role)
{
    switch (role) {
    case TextRole::muted:
        return u"@mutedText"_s;
    case TextRole::tableText:
        return u"@secondaryText"_s;
    case TextRole::danger:
        return u"@danger"_s;
    case TextRole::primary:
        return u"@primary"_s;
    case TextRole::text:
        break;
    }
    return u"@text"_s;
}

} // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setToolTip(text);
}

void ElidedLabel::setText(const QString& text)
{
    QLabel::setText(text);
    setToolTip(text);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(10, QLabel::minimumSizeHint().height());
}

bool ElidedLabel::cut() const
{
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QRect r = contentsRect();
    PaintedTexts noted(this);
    p.drawText(r, int(alignment() | Qt::TextSingleLine), noted.elided(fontMetrics(), text(), r.width()));
}

void setLabelRole(QLabel* label, TextRole role)
{
    // Not for the tooltip shown over the label: a window (a sheet without a selector would give it this look).
    setThemedStyleSheet(label, u"QLabel:!window { color: %1; background: transparent; }"_s.arg(roleName(role)));
}

QPushButton* makeButton(const QString& text, const QString& icon, ButtonLook look)
{
    auto* b = new QPushButton(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(34);
    const QString ink = look == ButtonLook::filled ? u"@onPrimary"_s
        : look == ButtonLook::danger               ? u"@error"_s
                                                   : u"@primary"_s;
    const QString base =
        u"QPushButton { color: %1; border-radius: 8px; padding: 6px 14px; font-weight: 600; "_s.arg(ink);
    if (look == ButtonLook::filled)
        setThemedStyleSheet(b,
                            base
                                + u"background: @primary; border: none; }"
                                  " QPushButton:disabled { background: @overlay/12; color: @mutedText; }"_s);
    else if (look == ButtonLook::tonal)
        setThemedStyleSheet(
            b,
            base
                + u"background: @primary/14; border: none; } QPushButton:hover { background: @primary/22; }"
                  " QPushButton:disabled { background: @overlay/8; color: @mutedText; }"_s);
    else if (look == ButtonLook::outlined)
        setThemedStyleSheet(b,
                            base
                                + u"background: transparent; border: 1px solid @border; }"
                                  " QPushButton:disabled { color: @mutedText; }"_s);
    else
        setThemedStyleSheet(
            b, base + u"background: transparent; border: none; } QPushButton:disabled { color: @mutedText; }"_s);
    if (icon.isEmpty())
        return b;
    setThemedIcon(b, icon, ink, 18);
    return b;
}

namespace {

QLabel* styled(QLabel* label, int pixelSize, QFont::Weight weight, TextRole role)
{
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    setLabelRole(label, role);
    return label;
}

} // namespace

QLabel* makeLabel(const QString& text, int pixelSize, QFont::Weight weight, TextRole role, QWidget* parent)
{
    return styled(new QLabel(text, parent), pixelSize, weight, role);
}

QLabel* makeElidedLabel(const QString& text, int pixelSize, QFont::Weight weight, TextRole role, QWidget* parent)
{
    return styled(new ElidedLabel(text, parent), pixelSize, weight, role);
}

namespace {
constexpr double kHoverTint = 0.12;
} // namespace

void styleIconButton(QToolButton* button)
{
    // The base style's raised panel for an auto-raise button does not belong on a page. Its class in the sheet keeps
    // the sheet off the button's tooltip.
    button->setAutoRaise(true);
    setThemedStyleSheet(button,
                        u"QToolButton { background: transparent; border: none; border-radius: 8px; "
                        "padding: 3px; } QToolButton:hover { background: @primary/12; }"_s);
}

void styleOutlinedIconButton(QToolButton* button)
{
    button->setCursor(Qt::PointingHandCursor);
    setThemedStyleSheet(button,
                        u"QToolButton { background: transparent; border: 1px solid @border; border-radius: 8px; "
                        "padding: 3px; } QToolButton:hover { background: @primary/12; }"_s);
}

QColor iconButtonHoverTint(const QWidget* widget)
{
    return AppColors::withOpacity(AppColors::of(widget).primary, kHoverTint);
}

std::optional<int> dialogRoomHeight(const QWidget* near)
{
    const QScreen* screen = near ? near->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return int(screen->availableGeometry().height() * 0.92);
}

void growWindowTo(QWidget* window, int height)
{
    window->resize(window->width(), std::min(height, dialogRoomHeight(window).value_or(height)));
    if (const QScreen* s = window->screen()) {
        const int over = window->frameGeometry().bottom() - s->availableGeometry().bottom();
        if (over > 0)
            window->move(window->x(), std::max(s->availableGeometry().top(), window->y() - over));
    }
}

void fitToForm(QWidget* window, QScrollArea* form)
{
    if (!window->isVisible())
        return;
    // The window's own layout first: a view measured before it took in a pending change has a stale height.
    if (QLayout* own = window->layout())
        own->activate();
    QWidget* inner = form->widget();
    inner->layout()->activate();
    const int width = form->viewport()->width();
    const int needs = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
    const int least = window->minimumSizeHint().height();
    const int room = std::max(least, dialogRoomHeight(window).value_or(QWIDGETSIZE_MAX));
    const int target = std::clamp(window->height() + needs - form->viewport()->height(), least, room);
    if (target != window->height())
        growWindowTo(window, target);
}

void fitToFormLater(QWidget* window, QScrollArea* form)
{
    runDeferredOnce(window, "talvoroFitToForm", [window, form] { fitToForm(window, form); });
}

namespace {

// The height the window's layout needs at its width (a word-wrapped label's lines counted), if it has a layout and
// is shown.
std::optional<int> layoutHeight(QWidget* window)
{
    QLayout* layout = window->layout();
    if (!layout || !window->isVisible())
        return std::nullopt;
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                       : layout->totalSizeHint().height();
}

} // namespace

void fitToLayout(QWidget* window)
{
    // The inner layouts forget the heights they measured before the last changes (a spinner hidden, a form shown),
    // whose requests may not have reached them yet.
    for (QLayout* inner : window->findChildren<QLayout*>())
        inner->invalidate();
    const std::optional<int> needed = layoutHeight(window);
    if (!needed || *needed == window->height())
        return;
    // The layout's least height counts a word-wrapped label's lines at the label's least width, not at the width it
    // has: a window held at that height shows the difference as an empty band.
    if (*needed < window->minimumHeight())
        window->setMinimumHeight(*needed);
    growWindowTo(window, *needed);
}

void growToLayout(QWidget* window)
{
    // The layout keeps a window no lower than its least height, but that height does not count the lines a
    // word-wrapped label needs at the width it has: the window would squeeze its rows instead.
    if (const std::optional<int> needed = layoutHeight(window); needed && *needed > window->height())
        growWindowTo(window, *needed);
}

int placeholderFitWidth(const QLineEdit* field)
{
    field->ensurePolished();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = QRect(QPoint(), field->sizeHint());
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    // The field keeps 2 px at each side of its text; each icon shown inside takes its button and a margin (the clear
    // button shows only with a text, when the placeholder is gone).
    int frame = option.rect.width() - contents.width() + margins.left() + margins.right() + 4;
    const int icon = field->style()->pixelMetric(QStyle::PM_LineEditIconSize, nullptr, field);
    const int iconMargin = field->style()->pixelMetric(QStyle::PM_LineEditIconMargin, nullptr, field);
    for (const QToolButton* inside : field->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (inside->isVisibleTo(field) && inside->defaultAction() && inside->defaultAction()->isVisible())
            frame += icon + 6 + iconMargin;
    // One more pixel for the rounding.
    return field->fontMetrics().horizontalAdvance(field->placeholderText()) + frame + 1;
}

} // namespace talvoro
