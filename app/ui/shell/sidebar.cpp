/*
 * Builds the navigation column and keeps it in step with the session's rights, the open page and
 * the connection. setState() brings those in: it rebuilds the page buttons when the allowed pages
 * change and otherwise just updates them. Clicks leave as signals, so the column opens nothing
 * itself. setUpdateInfo() is a separate path, where one animation value between 0 and 1 sets both
 * the height and the opacity of the answer box. The box's height, size hint and painting all rest
 * on the same line breaking in linesFor(), so they agree on the number of lines.
 */
#include "ui/shell/sidebar.h"

#include "data/session.h"
#include "ui/shell/sidebar_button.h"
#include "ui/shell/user_card.h"
#include "ui/theme.h"
#include "ui/themed_style.h"
#include "ui/widgets/icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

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
    // Scaled in device pixels and tagged with the ratio: at a ratio of 2 the picture has 72 pixels
    // for its 36 logical ones and stays sharp.
    const qreal ratio = devicePixelRatioF();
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

    m_buttonBox = new QVBoxLayout;
    m_buttonBox->setSpacing(2);
    layout->addLayout(m_buttonBox);
    layout->addStretch();
    // The box starts hidden, without height and fully transparent, which is the state the
    // animation value 0 stands for.
    m_updateInfo = new UpdateInfoBox(this);
    m_updateInfo->setObjectName(u"updateInfo"_s);
    m_updateInfo->setMaximumHeight(0);
    m_updateInfo->hide();
    auto* fade = new QGraphicsOpacityEffect(m_updateInfo);
    fade->setOpacity(0);
    m_updateInfo->setGraphicsEffect(fade);
    layout->addWidget(m_updateInfo);
    // The info area slides up from the bottom and fades in; going away it shrinks and fades out.
    m_infoAnim.setDuration(180);
    m_infoAnim.setEasingCurve(QEasingCurve::OutCubic);
    // The full height depends on text and width, so it is measured again at each step; at 0.5 a
    // box of 46 pixels may take 23.
    connect(&m_infoAnim, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& v) {
        m_updateInfo->setMaximumHeight(int(v.toDouble() * m_updateInfo->heightForWidth(m_updateInfo->width())));
        fade->setOpacity(v.toDouble());
    });
    // The box is hidden only after it has shrunk; the end value tells a closing run from an
    // opening one.
    connect(&m_infoAnim, &QVariantAnimation::finished, this, [this] {
        if (m_infoAnim.endValue().toDouble() == 0.0)
            m_updateInfo->hide();
    });
    // This borrows the look of a page button, but its click goes to updateRequested, so the page
    // in the item is not opened from here. The object name and tooltip that the constructor took
    // from the item are replaced below.
    m_update = new SidebarButton(NavItem{AppPage::ayarlar, AclTag{Acl::kTagUpdate, QString(), QString(), QString()},
                                         u"cloud_download"_s, u"cloud_download"_s, u"Güncelleme"_s, true},
                                 QString(), this);
    m_update->setObjectName(u"updateButton"_s);
    m_update->setToolTip(QString());
    connect(m_update, &SidebarButton::clicked, this, &Sidebar::updateRequested);
    layout->addWidget(m_update);
    layout->addSpacing(6);
    m_userCard = new UserCard(session, this);
    connect(m_userCard, &UserCard::userChosen, this, &Sidebar::userChangeRequested);
    layout->addWidget(m_userCard);
}

// No text closes the box; a text opens it only if the session has the update right. Closing a box
// that is not visible does nothing.
void Sidebar::setUpdateInfo(const std::optional<QString>& text)
{
    if (text)
        m_updateInfo->setText(*text); // going away, the box keeps its text while it fades
    const bool show = text.has_value() && m_session.isAllowed(Acl::kTagUpdate);
    if (show)
        m_updateInfo->show();
    else if (!m_updateInfo->isVisible())
        return;
    // A running slide is picked up where it stands: closing at 0.6 runs from 0.6 to 0 without a
    // jump. The state has to be read before stop(), after which it is no longer Running. A new
    // text in a box at rest starts again from 0.
    const double from =
        m_infoAnim.state() == QAbstractAnimation::Running ? m_infoAnim.currentValue().toDouble() : (show ? 0.0 : 1.0);
    m_infoAnim.stop();
    m_infoAnim.setStartValue(from);
    m_infoAnim.setEndValue(show ? 1.0 : 0.0);
    m_infoAnim.start();
}

void Sidebar::setState(const QList<NavItem>& allowed, std::optional<AppPage> current, bool connected)
{
    QList<AppPage> pages;
    for (const NavItem& item : allowed)
        pages.append(item.page);
    // The comparison includes the order, since the hints depend on position. With the same pages
    // the existing widgets stay and only their state changes below.
    if (pages != m_shownPages) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (int i = 0; i < allowed.size(); ++i) {
            // Hints follow the shortcuts: positions among the allowed entries, none from the ninth on.
            const QString hint = i < 8 ? u"Ctrl+"_s + QString::number(i + 1) : QString();
            auto* button = new SidebarButton(allowed.at(i), hint, this);
            // The lambda holds its own copy of the page, because the list is only borrowed for
            // this call and a click comes later.
            const AppPage page = allowed.at(i).page;
            connect(button, &SidebarButton::clicked, this, [this, page] { Q_EMIT openRequested(page); });
            m_buttonBox->addWidget(button);
            m_buttons.append(button);
        }
        m_shownPages = pages;
    }
    for (SidebarButton* button : m_buttons) {
        button->setSelected(current && *current == button->item().page);
        button->setEnabled(canOpenNavItem(button->item(), connected));
    }
    const bool updates = m_session.isAllowed(Acl::kTagUpdate);
    m_update->setVisible(updates);
    m_update->setEnabled(connected);
    // Losing the right hides the box at once, without the closing slide.
    if (!updates)
        m_updateInfo->hide();
    setThemedStyleSheet(this, u"#sidebarTitle { color: @sidebarText; font-size: 17px; font-weight: 700; }"
                              u" #sidebarSubtitle { color: @sidebarMuted; font-size: 12px; }"_s);
    m_updateInfo->update();
    m_userCard->refresh();
    update();
}

// ---- update info ----

namespace {
constexpr int kInfoPadX = 10;
constexpr int kInfoPadY = 8;
constexpr int kInfoIcon = 18;
constexpr int kInfoGap = 8;
} // namespace

UpdateInfoBox::UpdateInfoBox(QWidget* parent) : QWidget(parent)
{
    // The layout takes the height from the text; the maximum height set by the sidebar's animation
    // caps it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void UpdateInfoBox::setText(const QString& text)
{
    m_text = text;
    // Another text can need another number of lines, so the layout must ask for the height again.
    updateGeometry();
    update();
}

QFont UpdateInfoBox::textFont() const
{
    QFont f = font();
    f.setPixelSize(12);
    return f;
}

QStringList UpdateInfoBox::linesFor(int width) const
{
    const QFontMetrics fm(textFont());
    // Padding, icon and gap take 46 pixels, so a width of 208 leaves 162 for the text. The lower
    // bound keeps narrow widths from giving zero or less.
    const int avail = std::max(1, width - 2 * kInfoPadX - kInfoIcon - kInfoGap);
    QStringList lines;
    QString current;
    const QStringList words = m_text.split(u' ', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString candidate = current.isEmpty() ? words[i] : current + u' ' + words[i];
        // A word that begins a line is taken even when it is too wide; the eliding at the end cuts
        // it.
        if (current.isEmpty() || fm.horizontalAdvance(candidate) <= avail) {
            current = candidate;
            continue;
        }
        if (lines.size() == 1) {
            // The second line takes the rest and is cut with an ellipsis.
            current = (current + u' ' + words.mid(i).join(u' '));
            break;
        }
        lines << current;
        current = words[i];
    }
    if (!current.isEmpty())
        lines << current;
    for (QString& line : lines)
        line = fm.elidedText(line, Qt::ElideRight, avail);
    return lines;
}

QStringList UpdateInfoBox::lines() const
{
    return linesFor(width());
}

int UpdateInfoBox::heightForWidth(int width) const
{
    // An empty text still counts as one line. With a line spacing of 15, one line gives 16 + 18 =
    // 34, as the icon is taller, and two give 16 + 30 = 46.
    const int lineCount = std::max<qsizetype>(1, linesFor(width).size());
    return 2 * kInfoPadY + std::max(kInfoIcon, lineCount * QFontMetrics(textFont()).lineSpacing());
}

QSize UpdateInfoBox::sizeHint() const
{
    const int w = std::max(width(), 160);
    return {w, heightForWidth(w)};
}

void UpdateInfoBox::paintEvent(QPaintEvent*)
{
    const AppColors c = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With a full height of 46 and a current height of 20, the box begins about 26 pixels above
    // the widget and its lower 20 pixels show. Icon and text are placed from the box's centre, so
    // they move along with it.
    const int full = heightForWidth(width());
    // While it slides in, the box is drawn whole and its top is cut.
    const QRectF box(0.5, height() - full + 0.5, width() - 1.0, full - 1.0);
    p.setPen(QPen(AppColors::withOpacity(c.primary, 0.3), 1));
    p.setBrush(AppColors::withOpacity(c.primary, 0.12));
    p.drawRoundedRect(box, 10, 10);
    const QRectF icon(kInfoPadX, box.center().y() - kInfoIcon / 2.0, kInfoIcon, kInfoIcon);
    p.setFont(iconFont(kInfoIcon));
    p.setPen(c.primary);
    p.drawText(icon, Qt::AlignCenter, iconGlyph(u"info"_s));
    const QStringList textLines = lines();
    const QFontMetrics fm(textFont());
    const int left = kInfoPadX + kInfoIcon + kInfoGap;
    double y = box.center().y() - textLines.size() * fm.lineSpacing() / 2.0;
    p.setFont(textFont());
    p.setPen(c.sidebarText);
    for (const QString& line : textLines) {
        p.drawText(QRectF(left, y, width() - left - kInfoPadX, fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                   line);
        y += fm.lineSpacing();
    }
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

} // namespace talvoro
