/*
 * Draws the signed-in user's card and runs its two popup menus. Painting reads the session and the
 * applied colours afresh on each paint, while the icons, tooltip and cursor are set in refresh,
 * which has to run again when either source changes. Both menus follow one path: build entries in
 * list order, place the popup above its anchor, await an index, then use that index on the same
 * list. A chosen user leaves as the userChosen signal; a chosen theme goes straight to
 * AppThemes::select.
 */
#include "ui/shell/user_card.h"

#include "data/session.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/styled_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

void paintSwatch(const AppColors& set, QPainter& p, const QRectF& box)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the centre line of the 1 px border on pixel centres, so it stays
    // sharp and inside the box.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.fillPath(path, set.pageBackground);
    p.setPen(QPen(set.border, 1));
    p.drawPath(path);
    const QRectF circle = box.adjusted(7, 7, -7, -7);
    QLinearGradient g(circle.topLeft(), circle.bottomRight());
    g.setColorAt(0, set.primary);
    g.setColorAt(1, set.accent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(circle);
}

} // namespace

// refresh comes last because it writes to both the theme button and the expand label, so both must
// exist by then.
UserCard::UserCard(UserSession& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->addStretch();
    m_themeButton = new QToolButton(this);
    m_themeButton->setObjectName(u"themeButton"_s);
    m_themeButton->setToolTip(u"Tema"_s);
    styleIconButton(m_themeButton);
    m_themeButton->setCursor(Qt::PointingHandCursor);
    m_themeButton->setFixedSize(32, 32);
    m_themeButton->setIconSize(QSize(20, 20));
    m_themeButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_themeButton);
    connect(m_themeButton, &QToolButton::clicked, this,
            [this] { runUi(this, nullptr, u"Tema menüsü açılamadı"_s, themeMenu()); });
    m_expand = new QLabel(this);
    m_expand->setObjectName(u"userExpand"_s);
    m_expand->setFixedSize(20, 20);
    layout->addWidget(m_expand);
    refresh();
}

namespace {
// Keeps the order of the names, since userMenu turns the chosen index back into a name by
// position.
QList<AppMenuEntryView> userEntries(const QStringList& names, const QString& current)
{
    QList<AppMenuEntryView> entries;
    for (const QString& name : names) {
        AppMenuOptions options;
        options.icon = u"person_outline"_s;
        options.checked = name == current;
        entries.append(AppMenuEntryView{name, options});
    }
    return entries;
}
} // namespace

// Acts on release rather than press, so dragging off the card before letting go cancels the click.
void UserCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_session.canChangeUser() && rect().contains(event->position().toPoint()))
        openUserMenu();
}

QCoro::Task<void> UserCard::openUserMenu()
{
    return runUi(this, nullptr, u"user menu failed"_s, userMenu());
}

UiTask UserCard::userMenu()
{
    // Checked again here because openUserMenu is public and can be called without passing through
    // the mouse handler.
    if (!m_session.canChangeUser())
        co_return;
    // This copy outlives the wait below, so the index is looked up in the list the menu was built
    // from.
    const QStringList names = m_session.allUserNames();
    auto* popup = new AppMenuPopup(this, userEntries(names, m_session.userName()), appMenuConstraints());
    // The height is worked out before the popup is shown because it sets the popup's top edge. At
    // the 332 cap the top lies 336 px above the card: the height plus a 4 px gap.
    const int height = std::min(kMenuPadding * 2 + kMenuEntryHeight * int(names.size()), 332);
    popup->openAtWindowPoint(mapTo(window(), QPoint(0, -height - 4)));
    const int index = co_await runAppMenu(popup);
    // An index outside the list, such as a negative one, counts as no choice.
    if (index >= 0 && index < names.size())
        Q_EMIT userChosen(names.at(index));
}

void UserCard::refresh()
{
    const AppColors c = AppColors::of(this);
    m_themeButton->setIcon(materialIcon(u"palette"_s, c.sidebarMuted, 20));
    const bool menu = m_session.canChangeUser();
    m_expand->setVisible(menu);
    // The colour is baked into the pixmap, so a theme change shows here only after another
    // refresh.
    m_expand->setPixmap(materialIcon(u"unfold_more"_s, c.sidebarMuted, 20).pixmap(20, 20));
    setToolTip(menu ? u"Kullanıcı değiştir"_s : QString());
    setCursor(menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void UserCard::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bg;
    bg.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(bg, c.sidebarHover);

    // At the fixed height of 60 the circle starts at y = (60 - 36) / 2 = 12 and spans x 10 to 46,
    // which leaves 10 px before the text at 56.
    const QRectF avatar(10, (height() - 36) / 2.0, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primary);
    p.drawEllipse(avatar);
    const QString name = m_session.userName();
    QFont initialFont = font();
    initialFont.setPixelSize(16);
    initialFont.setWeight(QFont::Bold);
    p.setFont(initialFont);
    p.setPen(Qt::white);
    p.drawText(avatar, Qt::AlignCenter, name.isEmpty() ? u"?"_s : name.left(1));

    const int left = 56;
    // Keeps the text clear of the controls on the right. At a width of 208 it gets 208 - 56 - 70 =
    // 82 px with the expand icon, or 104 px without it.
    const int textWidth = width() - left - (m_session.canChangeUser() ? 70 : 48);
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    p.setFont(nameFont);
    p.setPen(c.sidebarText);
    p.drawText(QRect(left, 11, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, textWidth));
    QFont codeFont = font();
    codeFont.setPixelSize(11);
    p.setFont(codeFont);
    p.setPen(c.sidebarMuted);
    // An empty rights code falls back to a general label, so the second line is not left blank.
    const QString code = m_session.rightsCode().isEmpty() ? u"Kullanıcı"_s : m_session.rightsCode();
    p.drawText(QRect(left, 31, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(codeFont).elidedText(code, Qt::ElideRight, textWidth));
}

namespace {
MenuLeadingPainter swatchPainter(const AppColors& set)
{
    // The set is captured by value, so the painter does not depend on the caller's reference when
    // the menu draws later.
    return [set](QPainter& p, const QRectF& box) {
        paintSwatch(set, p, box);
    };
}

// Entries follow the order of AppThemes::all(), which themeMenu relies on to map the index back to
// a set.
QList<AppMenuEntryView> themeEntries(const QString& currentId)
{
    QList<AppMenuEntryView> entries;
    for (const AppColors& set : AppThemes::all()) {
        AppMenuOptions options;
        options.leading = swatchPainter(set);
        options.checked = set.id == currentId;
        entries.append(AppMenuEntryView{set.label, options});
    }
    return entries;
}
} // namespace

UiTask UserCard::themeMenu()
{
    auto* popup =
        new AppMenuPopup(m_themeButton, themeEntries(AppThemes::instance().selected().id), appMenuConstraints(200));
    // Over the button: the card sits at the foot of the window.
    const int entries = int(AppThemes::all().size());
    const int height = std::min(kMenuPadding * 2 + kMenuEntryHeight * entries, 332);
    popup->openAtWindowPoint(m_themeButton->mapTo(window(), QPoint(0, -height - 4)));
    const int index = co_await runAppMenu(popup);
    // Closing the menu without a valid index leaves the selected theme and the stored setting as
    // they are.
    if (index >= 0 && index < AppThemes::all().size())
        AppThemes::select(AppThemes::all().at(index));
}

} // namespace talvoro
