/*
 * Draws the frame around the pages: the navigation bar with the user card, the top bar with clock
 * and connection pill, the floating notice and the placeholder for no open page. State comes in
 * through setters, and clicks go out as signals, so opening a page, changing the user or changing
 * the server is left to the listener; only the theme menu applies its choice itself. Painted
 * widgets read the theme colours at paint time, whereas style sheets and icons hold fixed colours
 * and must be rebuilt by refresh(), setState() or setConnected(). The menus are coroutines that
 * check after the wait whether their widget still exists.
 */
#include "ui/shell/shell_chrome.h"

#include "ui/widgets/page_frame.h"

#include "core/friendly_error.h"
#include "core/log.h"
#include "data/session.h"
#include "core/clock.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/icons.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

namespace {

// Paints with the colours of the given set, not those of the current theme, so the menu can
// preview a theme before it is chosen.
void paintSwatch(const AppColors& set, QPainter& p, const QRectF& box)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half pixel inset puts the one pixel outline on whole pixels, which keeps it sharp.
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

// ---------------------------------------------------------------------------------------------------------------

SidebarButton::SidebarButton(NavItem item, QString hint, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_hint(std::move(hint))
{
    // The name is derived from the page, so a button can be found by it; Sidebar replaces it for
    // the update button.
    setObjectName(u"nav_"_s + pageName(m_item.page));
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(44);
    setToolTip(m_item.label);
}

void SidebarButton::setSelected(bool selected)
{
    // Sidebar::setState() calls this on each run for its page buttons, so an unchanged value skips
    // the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void SidebarButton::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity holds for the rest of the painting, so a disabled button fades as a whole.
    if (!isEnabled())
        p.setOpacity(0.35);
    const QRectF r = QRectF(rect()).adjusted(0, 1, 0, -1);
    QPainterPath bg;
    bg.addRoundedRect(r, 10, 10);
    // Selection wins over hover, and a disabled button shows no hover at all.
    if (m_selected)
        p.fillPath(bg, AppColors::withOpacity(c.primary, 0.14));
    else if (m_hover && isEnabled())
        p.fillPath(bg, c.sidebarHover);

    const QRectF box(8, (height() - 30) / 2.0, 30, 30);
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 8, 8);
    if (m_selected) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, c.primary);
        g.setColorAt(1, c.accent);
        p.fillPath(boxPath, g);
    } else {
        p.fillPath(boxPath, AppColors::withOpacity(c.overlay, 0.06));
    }
    p.setFont(iconFont(18));
    p.setPen(m_selected ? QColor(Qt::white) : c.sidebarMuted);
    p.drawText(box, Qt::AlignCenter, iconGlyph(m_selected ? m_item.selectedIcon : m_item.icon));

    QFont hintFont = font();
    hintFont.setPixelSize(11);
    // The hint takes its text width plus a gap of 10; without a hint the width is 0 and the label
    // gets the room.
    const int hintWidth = m_hint.isEmpty() ? 0 : QFontMetrics(hintFont).horizontalAdvance(m_hint) + 10;
    QFont labelFont = font();
    labelFont.setPixelSize(14);
    labelFont.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    // 48 is the icon box with its margins, 4 the right margin. In the 232 wide sidebar with
    // margins of 12 the button is 208 wide, so a label without a hint gets 156, and one beside a
    // 40 wide hint gets 106.
    const QRect labelRect(48, 0, width() - 48 - hintWidth - 4, height());
    p.setFont(labelFont);
    p.setPen(m_selected ? c.sidebarText : c.sidebarMuted);
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(labelFont).elidedText(m_item.label, Qt::ElideRight, labelRect.width()));
    if (!m_hint.isEmpty()) {
        p.setFont(hintFont);
        p.setPen(AppColors::withOpacity(c.sidebarMuted, 0.7));
        p.drawText(QRect(width() - hintWidth - 4, 0, hintWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
                   m_hint);
    }
}

void SidebarButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The pointer must still be over the button at release, so a press can be cancelled by
    // dragging away.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void SidebarButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void SidebarButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

// ---------------------------------------------------------------------------------------------------------------

UserCard::UserCard(UserSession& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    // Only the theme button and the arrow icon are child widgets, pushed to the right edge by the
    // stretch; paintEvent() draws avatar, name and code to their left.
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->addStretch();
    m_themeButton = new QToolButton(this);
    m_themeButton->setObjectName(u"themeButton"_s);
    m_themeButton->setToolTip(u"Tema"_s);
    m_themeButton->setAutoRaise(true);
    m_themeButton->setCursor(Qt::PointingHandCursor);
    m_themeButton->setFixedSize(32, 32);
    m_themeButton->setIconSize(QSize(20, 20));
    // Clicking the button leaves the keyboard focus where it was.
    m_themeButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_themeButton);
    connect(m_themeButton, &QToolButton::clicked, this, [this] { openThemeMenu(); });
    m_expand = new QLabel(this);
    m_expand->setObjectName(u"userExpand"_s);
    m_expand->setFixedSize(20, 20);
    layout->addWidget(m_expand);
    // Comes last because refresh() sets icons on both children.
    refresh();
}

namespace {
QList<AppMenuEntryView> userEntries(const QStringList& names, const QString& current)
{
    QList<AppMenuEntryView> entries;
    for (const QString& name : names) {
        AppMenuOptions options;
        options.icon = u"person_outline"_s;
        // The current user is found by name, so the tick follows the session's user name.
        options.checked = name == current;
        entries.append(AppMenuEntryView{name, options});
    }
    return entries;
}
} // namespace

void UserCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_session.canChangeUser() && rect().contains(event->position().toPoint()))
        openUserMenu();
}

// Shows the user names above the card and reports the chosen one by signal; the session itself is
// not changed here. The right is checked again so that a call from elsewhere obeys the same rule
// as a click.
QCoro::Task<void> UserCard::openUserMenu()
{
    if (!m_session.canChangeUser())
        co_return;
    // The card can be destroyed while the menu is open, so members and signals are touched after
    // the wait only if this pointer is still set.
    QPointer<UserCard> self(this);
    try {
        // A local copy, so the index that comes back refers to the names that were shown.
        const QStringList names = m_session.allUserNames();
        auto* popup = new AppMenuPopup(this, userEntries(names, m_session.userName()), appMenuConstraints());
        // The menu opens upwards, so its height must be known beforehand. It is capped at 332: a
        // list that would need 400 starts 332 + 4 = 336 above the card.
        const int height = std::min(kMenuPadding * 2 + kMenuEntryHeight * int(names.size()), 332);
        popup->openAtWindowPoint(mapTo(window(), QPoint(0, -height - 4)));
        const int index = co_await runAppMenu(popup);
        if (!self)
            co_return;
        // An index outside the list means no choice, and no signal is sent.
        if (index >= 0 && index < names.size())
            Q_EMIT userChosen(names.at(index));
    } catch (...) {
        // The mouse handler doesn't wait for the coroutine, so an error is logged here instead of
        // being left in a task that is not awaited.
        qCDebug(lcTalvoro).noquote() << u"user menu failed: "_s + failureText(std::current_exception());
    }
}

// Brings the child widgets in line with the theme and the user's rights. Icons and style sheet
// hold the colours they were made with, so this has to run again after either changes;
// Sidebar::setState() does so.
void UserCard::refresh()
{
    const AppColors c = AppColors::of(this);
    m_themeButton->setIcon(materialIcon(u"palette"_s, c.sidebarMuted, 20));
    const bool menu = m_session.canChangeUser();
    m_expand->setVisible(menu);
    m_expand->setPixmap(materialIcon(u"unfold_more"_s, c.sidebarMuted, 20).pixmap(20, 20));
    setToolTip(menu ? u"Kullanıcı değiştir"_s : QString());
    setCursor(menu ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The ARGB form keeps the alpha value, which the plain colour name would drop, leaving an
    // opaque hover.
    m_themeButton->setStyleSheet(u"QToolButton { border: none; border-radius: 8px; background: transparent; }"
                                 u" QToolButton:hover { background: %1; }"_s.arg(
                                     AppColors::withOpacity(c.overlay, 0.08).name(QColor::HexArgb)));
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
    // An empty user name shows a question mark in place of the initial.
    p.drawText(avatar, Qt::AlignCenter, name.isEmpty() ? u"?"_s : name.left(1));

    const int left = 56;
    // The room kept on the right covers the theme button with its margin, and also the arrow when
    // the user can be changed. On a 208 wide card the text gets 208 - 56 - 70 = 82, or 104 without
    // the arrow.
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
    // Without a rights code the second line shows the general word for user, so it isn't blank.
    const QString code = m_session.rightsCode().isEmpty() ? u"Kullanıcı"_s : m_session.rightsCode();
    p.drawText(QRect(left, 31, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(codeFont).elidedText(code, Qt::ElideRight, textWidth));
}

namespace {
MenuLeadingPainter swatchPainter(const AppColors& set)
{
    // The colour set is captured by value, so the painter doesn't depend on the caller's reference
    // while the menu is open.
    return [set](QPainter& p, const QRectF& box) { paintSwatch(set, p, box); };
}

// Entries follow the order of AppThemes::all(), which lets openThemeMenu() use the menu index
// directly on that list.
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

QCoro::Task<void> UserCard::openThemeMenu()
{
    QPointer<UserCard> self(this);
    try {
        auto* popup = new AppMenuPopup(m_themeButton, themeEntries(AppThemes::instance().selected().id),
                                       appMenuConstraints(200));
        // Over the button: the card sits at the foot of the window.
        const int entries = int(AppThemes::all().size());
        // Same height rule as the user menu, here measured from the theme button.
        const int height = std::min(kMenuPadding * 2 + kMenuEntryHeight * entries, 332);
        popup->openAtWindowPoint(m_themeButton->mapTo(window(), QPoint(0, -height - 4)));
        const int index = co_await runAppMenu(popup);
        if (!self)
            co_return;
        // The index is checked against the list before use, so closing without a choice keeps the
        // theme.
        if (index >= 0 && index < AppThemes::all().size())
            AppThemes::select(AppThemes::all().at(index));
    } catch (...) {
        qCDebug(lcTalvoro).noquote() << u"Tema menüsü açılamadı: "_s + friendlyError(std::current_exception());
    }
}

// ---------------------------------------------------------------------------------------------------------------

Sidebar::Sidebar(UserSession& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(u"Sidebar"_s);
    setFixedWidth(232);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 18, 12, 12);
    layout->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 0, 14);
    header->setSpacing(10);
    auto* logo = new QLabel(this);
    QPixmap pixmap(u":/assets/images/myLogoNew_256.png"_s);
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels and then marked with the ratio, so the logo stays sharp: at a ratio
    // of 1.5 the pixmap has 54 pixels and is still shown 36 wide.
    pixmap = pixmap.scaled(QSize(36, 36) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    logo->setPixmap(pixmap);
    logo->setFixedSize(36, 36);
    header->addWidget(logo);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    auto* product = new QLabel(u"Talvoro"_s, this);
    product->setObjectName(u"sidebarTitle"_s);
    auto* subtitle = new QLabel(u"Üretim Takip"_s, this);
    subtitle->setObjectName(u"sidebarSubtitle"_s);
    names->addWidget(product);
    names->addWidget(subtitle);
    header->addLayout(names);
    header->addStretch();
    layout->addLayout(header);

    // The page buttons have their own layout, so setState() can rebuild them without disturbing
    // the header above or the widgets below.
    m_buttonBox = new QVBoxLayout;
    m_buttonBox->setSpacing(2);
    layout->addLayout(m_buttonBox);
    layout->addStretch();
    m_updateInfo = new QLabel(this);
    m_updateInfo->setObjectName(u"updateInfo"_s);
    m_updateInfo->setWordWrap(true);
    // Height and opacity start at the zero end of the animation, so the first opening grows from
    // nothing.
    m_updateInfo->setMaximumHeight(0);
    m_updateInfo->hide();
    auto* fade = new QGraphicsOpacityEffect(m_updateInfo);
    fade->setOpacity(0);
    m_updateInfo->setGraphicsEffect(fade);
    layout->addWidget(m_updateInfo);
    // The info area slides up from the bottom and fades in; going away it shrinks and fades out.
    m_infoAnim.setDuration(180);
    m_infoAnim.setEasingCurve(QEasingCurve::OutCubic);
    // One value from 0 to 1 drives both effects: at 0.5 the area may be 32 high and is half
    // opaque. 64 is the greatest height it can reach.
    connect(&m_infoAnim, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& v) {
        m_updateInfo->setMaximumHeight(int(v.toDouble() * 64));
        fade->setOpacity(v.toDouble());
    });
    connect(&m_infoAnim, &QVariantAnimation::finished, this, [this] {
        // The signal comes after opening too, so only a run that ended at zero hides the label and
        // takes it out of the layout.
        if (m_infoAnim.endValue().toDouble() == 0.0)
            m_updateInfo->hide();
    });
    // Reuses the look of a page button. Its page value is not used to open anything, because the
    // click is wired to updateRequested and the button isn't part of m_buttons.
    m_update = new SidebarButton(NavItem{AppPage::ayarlar, AclTag{Acl::kTagUpdate, QString(), QString(), QString()}, u"cloud_download"_s,
                                         u"cloud_download"_s, u"Güncelleme"_s, true},
                                 QString(), this);
    m_update->setObjectName(u"updateButton"_s);
    // Clears the tooltip that the button's constructor took from the label.
    m_update->setToolTip(QString());
    connect(m_update, &SidebarButton::clicked, this, &Sidebar::updateRequested);
    layout->addWidget(m_update);
    layout->addSpacing(6);
    m_userCard = new UserCard(session, this);
    connect(m_userCard, &UserCard::userChosen, this, &Sidebar::userChangeRequested);
    layout->addWidget(m_userCard);
}

// Shows the given text, or closes the area when there is none. A user without the update right
// doesn't get to see it even when a text is given.
void Sidebar::setUpdateInfo(const std::optional<QString>& text)
{
    // The info icon in the key colour, then the text.
    const QString icon = u"<span style=\"font-family:'%1'; font-size:16px; color:%2\">%3</span>&nbsp; "_s.arg(
        iconFont(16).family(), AppColors::of(this).primary.name(), iconGlyph(u"info"_s));
    m_updateInfo->setTextFormat(Qt::RichText);
    // The label is rich text because of the icon, so the message is escaped; a "<" in it would
    // otherwise be read as markup.
    m_updateInfo->setText(text ? icon + text->toHtmlEscaped() : QString());
    const bool show = text.has_value() && m_session.isAllowed(Acl::kTagUpdate);
    if (show)
        m_updateInfo->show();
    else if (!m_updateInfo->isVisible())
        return;
    // A change of direction continues from the present state: closing while the opening stands at
    // 0.4 starts at 0.4 instead of jumping to 1. The value has to be read before the animation is
    // stopped and given new ends.
    const double from = m_infoAnim.state() == QAbstractAnimation::Running ? m_infoAnim.currentValue().toDouble()
                                                                         : (show ? 0.0 : 1.0);
    m_infoAnim.stop();
    m_infoAnim.setStartValue(from);
    m_infoAnim.setEndValue(show ? 1.0 : 0.0);
    m_infoAnim.start();
}

// Brings the bar in line with rights, current page and connection, and can be called as often as
// needed. It also renews the theme colours of the labels and the user card.
void Sidebar::setState(const QList<NavItem>& allowed, std::optional<AppPage> current, bool connected)
{
    QList<AppPage> pages;
    for (const NavItem& item : allowed)
        pages.append(item.page);
    // Buttons are recreated only when the pages or their order change; otherwise they stay and
    // merely get new states, which keeps their hover. The comparison looks at the page values
    // alone.
    if (pages != m_shownPages) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (int i = 0; i < allowed.size(); ++i) {
            // Hints follow the shortcuts: positions among the allowed entries, none from the ninth on.
            const QString hint = i < 8 ? u"Ctrl+"_s + QString::number(i + 1) : QString();
            auto* button = new SidebarButton(allowed.at(i), hint, this);
            // Copied so that the handler holds the page itself and not a reference into the
            // caller's list.
            const AppPage page = allowed.at(i).page;
            connect(button, &SidebarButton::clicked, this, [this, page] { Q_EMIT openRequested(page); });
            m_buttonBox->addWidget(button);
            m_buttons.append(button);
        }
        m_shownPages = pages;
    }
    for (SidebarButton* button : m_buttons) {
        // Without a current page no button is selected.
        button->setSelected(current && *current == button->item().page);
        button->setEnabled(canOpenNavItem(button->item(), connected));
    }
    const bool updates = m_session.isAllowed(Acl::kTagUpdate);
    // The right decides whether the update button is shown, the connection whether it can be
    // clicked.
    m_update->setVisible(updates);
    m_update->setEnabled(connected);
    // When the right is lost the info goes at once, without the closing animation.
    if (!updates)
        m_updateInfo->hide();
    const AppColors c = AppColors::of(this);
    // Colours are written into the style sheet as text, so it is built anew on each call to follow
    // the theme. The two tints of the info box use the ARGB form to keep their transparency.
    setStyleSheet(u"#sidebarTitle { color: %1; font-size: 17px; font-weight: 700; }"
                  u" #sidebarSubtitle { color: %2; font-size: 12px; }"
                  u" #updateInfo { color: %1; background: %3; border: 1px solid %4; border-radius: 10px;"
                  u" padding: 8px 10px; font-size: 12px; }"_s.arg(c.sidebarText.name(), c.sidebarMuted.name(),
                                                                 AppColors::withOpacity(c.primary, 0.12).name(QColor::HexArgb),
                                                                 AppColors::withOpacity(c.primary, 0.3).name(QColor::HexArgb)));
    m_userCard->refresh();
    update();
}

void Sidebar::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(path, c.sidebarBackground);
}

// ---------------------------------------------------------------------------------------------------------------

TopBar::TopBar(int clockMs, QWidget* parent) : QWidget(parent), m_pill(new ConnectionPill(clockMs, this))
{
    setObjectName(u"TopBar"_s);
    setFixedHeight(60);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 6, 18, 6);
    layout->setSpacing(16);
    m_title = new QLabel(this);
    m_title->setObjectName(u"topTitle"_s);
    layout->addWidget(m_title);
    layout->addStretch();
    layout->addWidget(m_pill);
    auto* clock = new QVBoxLayout;
    clock->setSpacing(0);
    m_time = new QLabel(this);
    m_time->setObjectName(u"clockTime"_s);
    m_time->setAlignment(Qt::AlignRight);
    // Roboto's digits are of equal width already, so the seconds do not make the clock jitter.
    m_date = new QLabel(this);
    m_date->setObjectName(u"clockDate"_s);
    m_date->setAlignment(Qt::AlignRight);
    clock->addWidget(m_time);
    clock->addWidget(m_date);
    layout->addLayout(clock);
    m_clock.setInterval(clockMs);
    // The pill was given the same interval but runs its own timer, so the clock only has to update
    // its two labels.
    connect(&m_clock, &QTimer::timeout, this, &TopBar::tick);
    m_clock.start();
    // Fills the labels at once; otherwise they would stay blank for the first interval.
    tick();
    // The bar starts as not connected, and this call also sets the first style sheet.
    setConnected(false);
}

void TopBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

// Besides storing the state this rebuilds the label colours, so after a theme change it must be
// called again even if the connection is the same.
void TopBar::setConnected(bool connected)
{
    m_connected = connected;
    const AppColors c = AppColors::of(this);
    setStyleSheet(u"#topTitle { color: %1; font-size: 19px; font-weight: 700; }"
                  u" #clockTime { color: %1; font-size: 15px; font-weight: 700; }"
                  u" #clockDate { color: %2; font-size: 11px; }"_s.arg(c.text.name(), c.mutedText.name()));
    update();
}

void TopBar::tick()
{
    // Taken from Clock, the same source the pill uses for its countdown.
    const QDateTime now = Clock::now();
    m_time->setText(now.toString(u"HH:mm:ss"_s));
    m_date->setText(now.toString(u"dd.MM.yyyy"_s));
}

void TopBar::paintEvent(QPaintEvent*)
{
    paintSurfacePanel(this);
}

// ---------------------------------------------------------------------------------------------------------------

Toast::Toast(QWidget* parent) : QLabel(parent)
{
    setObjectName(u"Toast"_s);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    hide();
    // The notice hides itself 4 seconds after the last showText().
    m_timer.setSingleShot(true);
    m_timer.setInterval(4000);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void Toast::showText(const QString& text)
{
    const AppColors c = AppColors::of(this);
    // The light theme swaps text and surface colours so the notice stands out from the page; the
    // dark theme uses a lighter panel colour with normal text.
    const QColor bg = c.isDark() ? c.sidebarHover : c.text;
    const QColor fg = c.isDark() ? c.text : c.surface;
    setStyleSheet(u"#Toast { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                  u" padding: 12px 18px; font-size: 14px; }"_s.arg(bg.name(), fg.name(), c.border.name()));
    // Style and text must be set before place(), because padding, font and wording decide the
    // size. raise() then lifts the notice above its sibling widgets.
    setText(text);
    place();
    show();
    raise();
    // Starting a running timer begins it anew, so a second message gets its full time as well.
    m_timer.start();
}

// Sizes the notice to its text and centres it near the lower edge of the parent. It works from the
// parent's present size, so it has to run again when that changes.
void Toast::place()
{
    if (!parentWidget())
        return;
    // Leaves at least 20 on both sides: a parent 800 wide allows 560, one 500 wide allows 460.
    const int maxWidth = std::min(560, parentWidget()->width() - 40);
    setMaximumWidth(maxWidth);
    adjustSize();
    const QSize s = sizeHint().boundedTo(QSize(maxWidth, 200));
    resize(s);
    // The lower edge stays 28 above the parent's: 50 high in a 700 high parent gives a top of 622.
    move((parentWidget()->width() - s.width()) / 2, parentWidget()->height() - s.height() - 28);
}

// ---------------------------------------------------------------------------------------------------------------

EmptyState::EmptyState(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"EmptyState"_s);
}

void EmptyState::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(path, c.surface);
    p.setPen(QPen(c.border, 1));
    p.drawPath(path);
    const QPoint centre = rect().center();
    p.setFont(iconFont(56));
    p.setPen(AppColors::withOpacity(c.mutedText, 0.6));
    // The icon's box ends at the vertical centre and the text starts 6 below it, so the pair sits
    // around the middle at any size.
    p.drawText(QRect(centre.x() - 40, centre.y() - 70, 80, 70), Qt::AlignCenter, iconGlyph(u"dashboard"_s));
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(c.mutedText);
    p.drawText(QRect(0, centre.y() + 6, width(), 24), Qt::AlignCenter, text());
}

// ---------------------------------------------------------------------------------------------------------------

QString pillLabel(bool connected, const IniEntries& servers, const QString& host)
{
    QString label = connected ? u"Veritabanı bağlı"_s : u"Veritabanı bağlantısı yok"_s;
    // Without a configured server list the pill names the state only.
    if (servers.isEmpty())
        return label;
    // The host stands in as the name when no entry has its address. With an entry "Hat 1" for host
    // db1 the label ends in "· Hat 1"; for an unlisted db9 it ends in "· db9". The first matching
    // entry wins.
    QString name = host;
    for (const auto& [serverName, address] : servers)
        if (address == host) {
            name = serverName;
            break;
        }
    return label + u" · "_s + name;
}

QString pillTooltip(bool connected, qint64 elapsedMs, const IniEntries& servers, const QString& host,
                    qint64 pingIntervalMs)
{
    QString text;
    if (connected) {
        // Whole seconds, cut toward zero, kept within 0..interval.
        const qint64 left = std::clamp<qint64>((pingIntervalMs - elapsedMs) / 1000, 0, pingIntervalMs / 1000);
        text = u"Bağlantı dakikada bir kontrol edilir. Sonraki kontrol: "_s + QString::number(left) + u" sn"_s;
    } else {
        text = u"Yeniden bağlanma dakikada bir denenir."_s;
    }
    if (!servers.isEmpty())
        text += u"\nSunucu: "_s + host + u". Değiştirmek için tıklayın."_s;
    return text;
}

double pillBandFraction(qint64 elapsedMs, qint64 pingIntervalMs)
{
    // An interval of zero or less counts as fully elapsed, which also avoids dividing by zero.
    // Otherwise 15000 of 60000 gives 0.25.
    if (pingIntervalMs <= 0)
        return 1.0;
    return std::clamp(double(elapsedMs) / double(pingIntervalMs), 0.0, 1.0);
}

ConnectionPill::ConnectionPill(int repaintMs, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"pill"_s);
    setFixedHeight(32);
    // The timer moves band and countdown forward between two calls of setState().
    m_timer.setInterval(repaintMs);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionPill::tick);
    m_timer.start();
}

void ConnectionPill::setState(bool connected, QDateTime lastPing, qint64 pingIntervalMs, IniEntries servers,
                              QString host)
{
    m_connected = connected;
    m_lastPing = std::move(lastPing);
    m_pingIntervalMs = pingIntervalMs;
    m_servers = std::move(servers);
    m_host = std::move(host);
    // The hand cursor appears only when there is a server list, the same condition under which a
    // click opens the menu.
    setCursor(m_servers.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The label's width depends on state and server name, so the layout must ask for sizeHint()
    // again.
    updateGeometry();
    tick();
}

qint64 ConnectionPill::elapsedMs() const
{
    // Before the first ping nothing counts as elapsed: the band is empty and the countdown shows
    // the whole interval.
    return m_lastPing.isValid() ? m_lastPing.msecsTo(Clock::now()) : 0;
}

QString ConnectionPill::tooltipText() const
{
    return pillTooltip(m_connected, elapsedMs(), m_servers, m_host, m_pingIntervalMs);
}

double ConnectionPill::bandFraction() const
{
    // The band measures the time since the last ping, so it is dropped while there is no
    // connection.
    return m_connected ? pillBandFraction(elapsedMs(), m_pingIntervalMs) : 0.0;
}

void ConnectionPill::tick()
{
    // The tooltip contains the remaining seconds, so it is rewritten on each tick and not just
    // when the state changes.
    setToolTip(tooltipText());
    update();
}

QSize ConnectionPill::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    // 44 covers the insets of 28 and 12 that paintEvent() leaves beside the text, plus 4 to spare.
    return {QFontMetrics(f).horizontalAdvance(label()) + 44, 32};
}

void ConnectionPill::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    const QColor status = m_connected ? c.ok : c.danger;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    pill.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(pill, AppColors::withOpacity(status, 0.12));
    const double band = bandFraction();
    if (band > 0) {
        p.save();
        // The clip keeps the band inside the round ends; restore() lifts it before the outline,
        // whose outer half it would cut off. At a fraction of 0.25 a 200 wide pill is filled for
        // 50.
        p.setClipPath(pill);
        p.fillRect(QRectF(r.left(), r.top(), r.width() * band, r.height()), AppColors::withOpacity(status, 0.22));
        p.restore();
    }
    p.setPen(QPen(AppColors::withOpacity(status, 0.35), 1));
    p.drawPath(pill);
    p.setPen(Qt::NoPen);
    p.setBrush(status);
    p.drawEllipse(QPointF(r.left() + 16, r.center().y()), 4, 4);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(m_connected ? c.text : c.danger);
    p.drawText(r.adjusted(28, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, label());
}

void ConnectionPill::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_servers.isEmpty())
        openServerMenu();
}

namespace {
QList<AppMenuEntryView> serverEntries(const IniEntries& servers, const QString& host)
{
    QList<AppMenuEntryView> entries;
    for (const auto& [name, address] : servers) {
        AppMenuOptions options;
        options.icon = u"dns"_s;
        options.trailing = address;
        // The tick goes by address, not by name, since the host is what the pill knows.
        options.checked = address == host;
        entries.append(AppMenuEntryView{name, options});
    }
    return entries;
}
} // namespace

// Lets the user pick a server and reports its address by signal; the pill keeps showing the old
// host until setState() brings a new one.
QCoro::Task<void> ConnectionPill::openServerMenu()
{
    if (m_servers.isEmpty())
        co_return;
    QPointer<ConnectionPill> self(this);
    try {
        // setState() may replace m_servers while the menu is open, so the index is resolved
        // against the copy the menu was built from.
        const IniEntries servers = m_servers;
        auto* popup = new AppMenuPopup(this, serverEntries(servers, m_host), appMenuConstraints());
        popup->openBelow(this);
        const int index = co_await runAppMenu(popup);
        // The pill may have been destroyed during the wait; the signal must not be sent from it
        // then.
        if (!self)
            co_return;
        if (index >= 0 && index < servers.size())
            Q_EMIT serverChosen(servers.at(index).second);
    } catch (...) {
        // openServerMenu() is started from the mouse handler without waiting, so errors end here
        // in the log.
        qCDebug(lcTalvoro).noquote() << u"server menu failed: "_s + failureText(std::current_exception());
    }
}

} // namespace talvoro
