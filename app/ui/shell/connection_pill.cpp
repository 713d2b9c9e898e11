/*
 * Shows the connection state as a painted pill with a dot, a label and, while connected, a band
 * that grows until the next ping is due. Free functions work out the texts and the band from plain
 * values; the widget feeds them what setState last stored and the time since the last ping. A
 * timer refreshes tooltip and picture, so the countdown moves between two setState calls. With a
 * non-empty server list a left click opens a menu, and the chosen address leaves through
 * serverChosen; the switch itself is the receiver's work.
 */
#include "ui/shell/connection_pill.h"

#include "core/clock.h"
#include "ui/theme.h"
#include "ui/widgets/app_menu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace talvoro {

QString pillLabel(bool connected, const IniEntries& servers, const QString& host)
{
    QString label = connected ? u"Veritabanı bağlı"_s : u"Veritabanı bağlantısı yok"_s;
    if (servers.isEmpty())
        return label;
    // The host itself stands in when no entry has its address; among duplicate addresses the first
    // entry gives the name.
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
        // With an interval of 60000 ms and 12500 ms elapsed, 47500 / 1000 shows 47 seconds.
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
    // Keeps the division from a zero interval. Otherwise 15000 of 60000 ms gives 0.25, and an
    // overdue ping stays at 1.0.
    if (pingIntervalMs <= 0)
        return 1.0;
    return std::clamp(double(elapsedMs) / double(pingIntervalMs), 0.0, 1.0);
}

ConnectionPill::ConnectionPill(int repaintMs, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"pill"_s);
    setFixedHeight(32);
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
    setCursor(m_servers.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // sizeHint depends on the label's width, so the layout has to ask for it again.
    updateGeometry();
    tick();
}

qint64 ConnectionPill::elapsedMs() const
{
    // Without a valid last ping, as before the first setState, the countdown stands at its full
    // interval.
    return m_lastPing.isValid() ? m_lastPing.msecsTo(Clock::now()) : 0;
}

QString ConnectionPill::tooltipText() const
{
    return pillTooltip(m_connected, elapsedMs(), m_servers, m_host, m_pingIntervalMs);
}

double ConnectionPill::bandFraction() const
{
    return m_connected ? pillBandFraction(elapsedMs(), m_pingIntervalMs) : 0.0;
}

void ConnectionPill::tick()
{
    setToolTip(tooltipText());
    update();
}

QSize ConnectionPill::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    // The 44 covers paintEvent's insets of 28 on the left and 12 on the right, its half-pixel
    // edges and 3 pixels to spare; change them together.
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
        // The clip gives the square-cornered band the pill's round ends; restore() lifts it before
        // the outline and text are drawn.
        p.setClipPath(pill);
        p.fillRect(QRectF(r.left(), r.top(), r.width() * band, r.height()), AppColors::withOpacity(status, 0.22));
        p.restore();
    }
    p.setPen(QPen(AppColors::withOpacity(status, 0.35), 1));
    p.drawPath(pill);
    p.setPen(Qt::NoPen);
    // Set only after drawPath, which would otherwise fill the whole pill with the status colour.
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
        options.checked = address == host;
        entries.append(AppMenuEntryView{name, options});
    }
    return entries;
}
} // namespace

QCoro::Task<void> ConnectionPill::openServerMenu()
{
    return runUi(this, nullptr, u"server menu failed"_s, serverMenu());
}

UiTask ConnectionPill::serverMenu()
{
    if (m_servers.isEmpty())
        co_return;
    // The index refers to the entries shown, and setState may replace m_servers while the menu is
    // open, hence the copy.
    const IniEntries servers = m_servers;
    auto* popup = new AppMenuPopup(this, serverEntries(servers, m_host), appMenuConstraints());
    popup->openBelow(this);
    const int index = co_await runAppMenu(popup);
    if (index >= 0 && index < servers.size())
        Q_EMIT serverChosen(servers.at(index).second);
}

} // namespace talvoro
