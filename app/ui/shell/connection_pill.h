#pragma once

#include "core/app_settings.h"
#include "ui/ui_task.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace talvoro {

// The pill's texts and band: elapsed is the time since the last ping.
QString pillLabel(bool connected, const IniEntries& servers, const QString& host);
QString pillTooltip(bool connected, qint64 elapsedMs, const IniEntries& servers, const QString& host,
                    qint64 pingIntervalMs = 60000);
double pillBandFraction(qint64 elapsedMs, qint64 pingIntervalMs = 60000);

// The connection state with the countdown to the next ping; for the privileged account the server menu.
class ConnectionPill : public QWidget {
    Q_OBJECT
public:
    explicit ConnectionPill(int repaintMs = 1000, QWidget* parent = nullptr);
    void setState(bool connected, QDateTime lastPing, qint64 pingIntervalMs, IniEntries servers, QString host);
    QString label() const { return pillLabel(m_connected, m_servers, m_host); }
    QString tooltipText() const;
    double bandFraction() const;
    QSize sizeHint() const override;
    QCoro::Task<void> openServerMenu();

Q_SIGNALS:
    void serverChosen(const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qint64 elapsedMs() const;
    void tick();
    UiTask serverMenu();

    bool m_connected = false;
    QDateTime m_lastPing;
    qint64 m_pingIntervalMs = 60000;
    IniEntries m_servers;
    QString m_host;
    QTimer m_timer;
};

} // namespace talvoro
