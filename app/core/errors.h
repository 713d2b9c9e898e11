#pragma once

#include <QString>
#include <QByteArray>
#include <exception>
#include <string>

namespace talvoro {

// Base of every failure the program raises itself; keeps a text form for the debug log.
class Failure : public std::exception {
public:
    explicit Failure(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const char* what() const noexcept override { return m_utf8.constData(); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
    QByteArray m_utf8;
};

// A failure that already carries the sentence the user should read.
class AppError : public Failure {
public:
    explicit AppError(QString message) : Failure(message), m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// An error reported by the MySQL server, with its numeric code.
class DbServerError : public Failure {
public:
    DbServerError(int code, QString sqlState, QString message)
        : Failure(QStringLiteral("MySQL %1 (%2): %3").arg(code).arg(sqlState, message)), m_code(code),
          m_sqlState(std::move(sqlState)), m_message(std::move(message))
    {}
    int code() const { return m_code; }
    const QString& sqlState() const { return m_sqlState; }
    const QString& message() const { return m_message; }

private:
    int m_code;
    QString m_sqlState;
    QString m_message;
};

// An error raised by the MySQL client itself (bad parameter, closed connection, ...).
class DbClientError : public Failure {
public:
    explicit DbClientError(QString message, int code = 0)
        : Failure(code ? QStringLiteral("Client error %1: %2").arg(code).arg(message) : message), m_code(code),
          m_message(std::move(message))
    {}
    int code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    int m_code;
    QString m_message;
};

// Failures of the transport: the TCP socket, the TLS handshake or a time limit.
class DbTransportError : public Failure {
public:
    enum class Kind { Socket, Tls, Timeout };
    DbTransportError(Kind kind, QString message, int code = 0)
        : Failure(QStringLiteral("%1 error%2: %3")
                      .arg(kind == Kind::Socket    ? QStringLiteral("Socket")
                               : kind == Kind::Tls ? QStringLiteral("TLS")
                                                   : QStringLiteral("Timeout"),
                           code ? QStringLiteral(" %1").arg(code) : QString(), message)),
          m_kind(kind), m_code(code), m_message(std::move(message))
    {}
    Kind kind() const { return m_kind; }
    int code() const { return m_code; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    int m_code;
    QString m_message;
};

// The connection's own state failures: "Veritabanı bağlantısı yok" / "Veritabanı bağlantısı koptu".
class DbStateError : public Failure {
public:
    explicit DbStateError(QString message) : Failure(message), m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

inline const QString kNoConnection = QStringLiteral("Veritabanı bağlantısı yok");
inline const QString kConnectionLost = QStringLiteral("Veritabanı bağlantısı koptu");

// A write whose COMMIT (or lone statement) went out and whose answer was lost with the connection: the server may
// have stored it. Still a lost connection to whoever only asks that; `cause` is the failure the connection gave.
// Never made again on its own: a second try could store the change twice.
class CommitUncertain : public DbStateError {
public:
    explicit CommitUncertain(std::exception_ptr cause) : DbStateError(kConnectionLost), m_cause(std::move(cause)) {}
    const std::exception_ptr& cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

} // namespace talvoro
