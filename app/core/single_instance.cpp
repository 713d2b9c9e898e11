#include "core/single_instance.h"

#include "core/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace talvoro {

const QByteArray SingleInstance::kActivateLine = QByteArrayLiteral("TALVORO-ACTIVATE");
const QByteArray SingleInstance::kOkLine = QByteArrayLiteral("TALVORO-OK");

namespace {

// A peer that has sent this much without a line end cannot be sending the activation line.
constexpr qsizetype kMaxLineBytes = 1024;

// One accepted connection. Kept on the native socket: a QTcpSocket closes itself when the peer half-closes,
// and then could no longer answer a client that sent its line and shut its sending side.
class PeerConnection : public QObject {
public:
    PeerConnection(int fd, std::function<void()> onActivate, QObject* parent)
        : QObject(parent), m_fd(fd), m_onActivate(std::move(onActivate)), m_notifier(fd, QSocketNotifier::Read, this)
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readAvailable(); });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
        m_timer.start(SingleInstance::kLimitMs);
    }
    ~PeerConnection() override { closeSocket(); }

private:
    void readAvailable()
    {
        bool atEnd = false;
        char chunk[512];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_received.append(chunk, n);
                if (m_received.size() > kMaxLineBytes)
                    break;
                continue;
            }
            if (n == 0) {
                atEnd = true;
                break;
            }
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            finish(false);
            return;
        }
        const SingleInstance::Line line = SingleInstance::firstLine(m_received, atEnd);
        if (line.complete) {
            finish(line.is(SingleInstance::kActivateLine));
            return;
        }
        if (atEnd || m_received.size() > kMaxLineBytes)
            finish(false);
    }

    void finish(bool activate)
    {
        if (m_fd < 0)
            return;
        m_timer.stop();
        if (activate) {
            const QByteArray answer = SingleInstance::kOkLine + '\n';
            // A peer that is already gone loses the answer; the activation was asked for all the same.
            (void)::send(m_fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        }
        closeSocket();
        if (activate && m_onActivate) {
            // Started, not awaited: the window may come forward while the answer is on its way.
            QTimer::singleShot(0, parent(), [onActivate = m_onActivate] {
                try {
                    onActivate();
                } catch (const std::exception& e) {
                    qCWarning(lcTalvoro).noquote() << "activation failed:" << e.what();
                }
            });
        }
        deleteLater();
    }

    void closeSocket()
    {
        if (m_fd < 0)
            return;
        m_notifier.setEnabled(false);
        // Send what was written, then drop unread input: closing with unread data would reset the connection
        // and could destroy the answer on its way.
        ::shutdown(m_fd, SHUT_WR);
        char sink[512];
        while (::recv(m_fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
        ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
    std::function<void()> m_onActivate;
    QSocketNotifier m_notifier;
    QTimer m_timer;
    QByteArray m_received;
};

class InstanceListener : public QTcpServer {
public:
    InstanceListener(std::function<void()> onActivate, QObject* parent)
        : QTcpServer(parent), m_onActivate(std::move(onActivate))
    {}

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        new PeerConnection(int(socketDescriptor), m_onActivate, this);
    }

private:
    std::function<void()> m_onActivate;
};

// Held until the process ends; never closed by the program.
QPointer<InstanceListener>& listener()
{
    static QPointer<InstanceListener> instance;
    return instance;
}

} // namespace

SingleInstance::Line SingleInstance::firstLine(const QByteArray& received, bool atEnd)
{
    Line line;
    qsizetype end = -1;
    for (qsizetype i = 0; i < received.size(); ++i) {
        if (received[i] == '\n' || received[i] == '\r') {
            end = i;
            break;
        }
    }
    if (end < 0) {
        if (!atEnd || received.isEmpty())
            return line;
        end = received.size();
    }
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    line.text = decoder.decode(received.left(end));
    line.complete = true;
    line.valid = !decoder.hasError();
    return line;
}

quint16 SingleInstance::configuredPort()
{
    const QByteArray text = qgetenv("TALVORO_INSTANCE_PORT");
    if (text.isEmpty())
        return kDefaultPort;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535) {
        qCDebug(lcTalvoro).noquote() << "single instance: TALVORO_INSTANCE_PORT is not a port:" << text;
        return kDefaultPort;
    }
    return quint16(port);
}

bool SingleInstance::acquire(std::function<void()> onActivate, quint16 port)
{
    auto* server = new InstanceListener(std::move(onActivate), QCoreApplication::instance());
    // On Unix Qt binds with SO_REUSEADDR, which still refuses a second listener on the same address and port.
    if (server->listen(QHostAddress(QHostAddress::LocalHost), port)) {
        listener() = server;
        return true;
    }
    qCDebug(lcTalvoro).noquote() << "single instance: port" << port << "taken:" << server->errorString();
    delete server;
    return !activateRunningCopy(port);
}

bool SingleInstance::activateRunningCopy(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    if (!socket.waitForConnected(kLimitMs)) {
        socket.abort();
        return false;
    }
    socket.write(kActivateLine + '\n');

    QDeadlineTimer deadline(kLimitMs);
    QByteArray received;
    bool atEnd = false;
    Line line;
    for (;;) {
        received += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            received += socket.readAll();
            atEnd = true;
        }
        line = firstLine(received, atEnd);
        if (line.complete || atEnd || received.size() > kMaxLineBytes || deadline.hasExpired())
            break;
        socket.waitForReadyRead(int(deadline.remainingTime()));
    }
    socket.abort();
    return line.is(kOkLine);
}

bool SingleInstance::isListening()
{
    return listener() && listener()->isListening();
}

} // namespace talvoro
