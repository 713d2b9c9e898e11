#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace talvoro::test {

// A loopback TCP relay in front of the test server that can hold back the connect, freeze the traffic or cut
// it, so tests can make a peer slow, silent or gone.
class TcpProxy : public QObject {
    Q_OBJECT
public:
    TcpProxy(quint16 upstreamPort, QObject* parent = nullptr);
    ~TcpProxy() override { cut(); }
    quint16 port() const { return m_server.serverPort(); }
    void setConnectDelayMs(int ms) { m_connectDelayMs = ms; }
    void setFrozen(bool frozen);
    int connections() const { return m_connections; }
    // What the clients sent that a freeze holds here: a statement counted here left the client and may have been
    // acted on, where one still queued in the client had not.
    qint64 heldClientBytes() const;
    // Drops every relayed connection at once on both sides, as a failing network would; later connections pass.
    void cut();
    // Cuts once this many more bytes went from the clients towards the server (the rest is never sent).
    void cutAfterClientBytes(qint64 bytes) { m_clientBytesLeft = bytes; }
    // Lets the clients' bytes through but throws the server's answers away, until the next cut: a statement runs
    // (a COMMIT commits) and its answer is lost, as when the network fails just after the server acted.
    void dropAnswers() { m_dropAnswers = true; }
    // New connections are dropped as soon as they come, as by a server that takes no more; those relayed stay.
    void setRefusing(bool refusing) { m_refusing = refusing; }

private:
    void accept();
    void pump(QTcpSocket* from, QTcpSocket* to);

    QTcpServer m_server;
    quint16 m_upstreamPort;
    int m_connectDelayMs = 0;
    bool m_frozen = false;
    int m_connections = 0;
    qint64 m_clientBytesLeft = -1; // -1: no cut planned
    bool m_dropAnswers = false;
    bool m_refusing = false;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> m_pairs;
};

// Answers every connection with a MySQL greeting that offers no TLS.
class PlainGreetingServer : public QObject {
    Q_OBJECT
public:
    explicit PlainGreetingServer(QObject* parent = nullptr);
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

} // namespace talvoro::test
