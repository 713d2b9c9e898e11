/*
 * Relays loopback connections to a local port and disturbs them on request; a second, smaller
 * server only sends a fixed greeting. Each accepted client gets an upstream socket as its child,
 * and the socket signals lead to one pump that moves bytes either way. Freezing, dropped answers
 * and the planned cut are all decided in that pump, and their state is shared by all pairs. It
 * runs on signals, so the event loop must turn for anything to move.
 */
#include "tcp_proxy.h"

#include <stdexcept>
#include <utility>

namespace talvoro::test {

TcpProxy::TcpProxy(quint16 upstreamPort, QObject* parent) : QObject(parent), m_upstreamPort(upstreamPort)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("proxy cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, &TcpProxy::accept);
}

void TcpProxy::setFrozen(bool frozen)
{
    // Bytes that came during the freeze have already had their readyRead, so without a pump here
    // they would wait until more arrive. Pairs stay listed until the next cut even when their
    // sockets are gone, hence the null checks.
    m_frozen = frozen;
    if (!frozen) {
        for (auto& [a, b] : m_pairs) {
            if (a && b) {
                pump(a, b);
                pump(b, a);
            }
        }
    }
}

// Counts what lies unread in the client sockets, which includes bytes waiting for an upstream that
// is not connected yet.
qint64 TcpProxy::heldClientBytes() const
{
    qint64 held = 0;
    for (const auto& [client, upstream] : m_pairs)
        if (client)
            held += client->bytesAvailable();
    return held;
}

void TcpProxy::pump(QTcpSocket* from, QTcpSocket* to)
{
    // Returns before reading, so held bytes stay in the socket's buffer and a later pump can still
    // send them.
    if (m_frozen || !from || !to || to->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray data = from->readAll();
    // The upstream is the client's child, so parentage tells the direction.
    const bool towardsServer = to->parent() == from;
    // The answer has been read above and is discarded by returning.
    if (!towardsServer && m_dropAnswers)
        return;
    // With 100 bytes left, a first 60 pass and leave 40; of the next 60 only 40 are sent and the
    // cut follows. The count runs over all connections together, and -1 switches it off.
    if (towardsServer && m_clientBytesLeft >= 0 && data.size() >= m_clientBytesLeft) {
        data.truncate(m_clientBytesLeft);
        m_clientBytesLeft = -1;
        to->write(data);
        // The coming abort discards what is still in the write buffer, so the last bytes are
        // pushed out now.
        to->flush();
        // Not inside the socket's own signal: the relay stops now and the sockets go on the next turn.
        m_frozen = true;
        QMetaObject::invokeMethod(this, &TcpProxy::cut, Qt::QueuedConnection);
        return;
    }
    if (towardsServer && m_clientBytesLeft >= 0)
        m_clientBytesLeft -= data.size();
    if (!data.isEmpty())
        to->write(data);
}

void TcpProxy::cut()
{
    // The list is emptied before any socket is touched, so the loop works on a copy of its own.
    const auto pairs = std::exchange(m_pairs, {});
    for (const auto& [client, upstream] : pairs) {
        // Unhooked first: the relay's handlers must not run on sockets that are going.
        if (upstream) {
            QObject::disconnect(upstream, nullptr, this, nullptr);
            upstream->abort();
        }
        if (client) {
            QObject::disconnect(client, nullptr, this, nullptr);
            client->abort();
            // The handler that would delete the client is unhooked, so it is done here; the
            // upstream goes with it as its child.
            client->deleteLater();
        }
    }
    m_frozen = false;
    m_dropAnswers = false;
}

void TcpProxy::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        if (m_refusing) {
            client->abort();
            client->deleteLater();
            continue;
        }
        ++m_connections;
        auto* upstream = new QTcpSocket(client);
        // The handlers and the timer can outlive the sockets, so they hold guarded pointers that
        // turn null.
        QPointer<QTcpSocket> c(client), u(upstream);
        m_pairs.append({c, u});
        connect(client, &QTcpSocket::readyRead, this, [this, c, u] { pump(c, u); });
        connect(upstream, &QTcpSocket::readyRead, this, [this, c, u] { pump(u, c); });
        connect(upstream, &QTcpSocket::connected, this, [this, c, u] { pump(c, u); });
        connect(client, &QTcpSocket::disconnected, this, [this, u, c] {
            if (u) {
                // The upstream goes with the client it belongs to; what it says while going reaches nobody.
                u->disconnect(this);
                u->disconnectFromHost();
            }
            if (c)
                c->deleteLater();
        });
        connect(upstream, &QTcpSocket::disconnected, this, [c] {
            if (c)
                c->disconnectFromHost();
        });
        // What the client sends during the delay stays in its buffer until the connected signal
        // pumps it.
        QTimer::singleShot(m_connectDelayMs, this, [this, u] {
            if (u)
                u->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
        });
    }
}

namespace {
QByteArray greetingPacket()
{
    QByteArray p;
    p.append(char(10));              // protocol version
    p.append("5.5.5-10.11.0-Plain"); // server version
    p.append(char(0));
    p.append(QByteArray::fromHex("01000000")); // connection id
    p.append("abcdefgh");                      // scramble, first part
    p.append(char(0));
    const quint32 caps = 0x0000F7DF & ~0x00000800u; // everything usual but CLIENT_SSL
    p.append(char(caps & 0xff));
    p.append(char((caps >> 8) & 0xff));
    p.append(char(45));                                  // utf8mb4_general_ci
    p.append(QByteArray::fromHex("0200"));               // status
    p.append(char(((caps | 0x000A0000u) >> 16) & 0xff)); // upper capabilities: plugin auth, secure conn
    p.append(char(((caps | 0x000A0000u) >> 24) & 0xff));
    p.append(char(21));
    p.append(QByteArray(10, '\0'));
    p.append("ijklmnopqrst");
    p.append(char(0));
    p.append("mysql_native_password");
    p.append(char(0));
    QByteArray packet;
    // The header holds the payload's length, low byte first and without the four header bytes: the
    // 87 bytes built above give 57 00 00 in hex, then the sequence id.
    const int len = int(p.size());
    packet.append(char(len & 0xff));
    packet.append(char((len >> 8) & 0xff));
    packet.append(char((len >> 16) & 0xff));
    packet.append(char(0)); // sequence id
    packet.append(p);
    return packet;
}
} // namespace

PlainGreetingServer::PlainGreetingServer(QObject* parent) : QObject(parent)
{
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("greeting server cannot listen");
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            s->write(greetingPacket());
        }
    });
}

} // namespace talvoro::test
