/*
 * Runs the single-instance guard against real processes, since one copy of the program has to find
 * another through a local TCP port. ProbeCopy starts the probe program and collects what it
 * prints, while exchange() plays a raw client that sends chosen bytes to it. The tests wait for
 * the copy's RUNNING line before they connect, because only then has it settled whether it
 * listens. Activations are counted from the printed lines after the copy has ended, so a surplus
 * one shows up as well. The last test needs no process and checks how the port is read from the
 * environment.
 */
#include "core/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <sys/socket.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

namespace {

// A port that nothing listens on right now; each test takes its own, so suites can run side by side.
quint16 freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose a free port. The server closes when the function returns,
    // which leaves the port open for the probe to take.
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    return server.serverPort();
}

// A copy of the program (tests/core/single_instance_probe.cpp) as a real process.
class ProbeCopy {
public:
    explicit ProbeCopy(quint16 port)
    {
        // SINGLE_INSTANCE_PROBE comes from the build as a string literal with the probe's program
        // path.
        m_process.start(QStringLiteral(SINGLE_INSTANCE_PROBE), {QString::number(port)});
        EXPECT_TRUE(m_process.waitForStarted(10000));
    }
    // Also runs when an ASSERT leaves a test early, so a copy does not stay behind on its port. A
    // copy that ignores "quit" for ten seconds is killed.
    ~ProbeCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    // Reads the output until it holds `text`, keeping this process's event loop going meanwhile.
    bool waitFor(const QByteArray& text, int limitMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_output.contains(text) && timer.elapsed() < limitMs) {
            QCoreApplication::processEvents();
            // Short waits let the event loop above run often; a QTcpServer in the test itself
            // accepts its connections there.
            m_process.waitForReadyRead(20);
            m_output += m_process.readAllStandardOutput();
            // Output may arrive between the read above and the end of the process, so it is read
            // once more before giving up.
            if (m_process.state() == QProcess::NotRunning) {
                m_output += m_process.readAllStandardOutput();
                break;
            }
        }
        // Looks through everything printed so far, so text seen earlier matches again at once. To
        // wait for a further activation, ask for the repeated lines.
        return m_output.contains(text);
    }

    // Ends a running copy and returns all it printed.
    QByteArray quit()
    {
        m_process.write("quit\n");
        // The end of its input stops the probe as well, even if the word "quit" were split between
        // two reads.
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(10000));
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    // For a copy that is expected to end by itself: nothing is sent to it, and all its output is
    // returned.
    QByteArray finish()
    {
        EXPECT_TRUE(m_process.waitForFinished(15000));
        m_output += m_process.readAllStandardOutput();
        return m_output;
    }

    // Meaningful only once the process has ended, so call finish() or quit() first.
    int exitCode() const { return m_process.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }

private:
    QProcess m_process;
    // Reading takes the output out of the process, so it is gathered here for later searches and
    // counts.
    QByteArray m_output;
};

// Sends `bytes` (optionally closing the sending side) and returns everything the copy wrote before it closed.
QByteArray exchange(quint16 port, const QByteArray& bytes, bool halfClose)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(5000));
    if (!bytes.isEmpty()) {
        socket.write(bytes);
        // The bytes have to leave Qt's buffer before the shutdown below, which works on the bare
        // socket and would cut them off.
        EXPECT_TRUE(socket.waitForBytesWritten(5000));
    }
    // Closes the sending direction only: the copy sees the end of the stream, yet its answer can
    // still be received. Closing the QTcpSocket would end both directions.
    if (halfClose)
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    QByteArray received;
    QElapsedTimer timer;
    timer.start();
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000) {
        socket.waitForReadyRead(100);
        received += socket.readAll();
    }
    // Picks up bytes that came in together with the disconnect that ended the loop.
    received += socket.readAll();
    EXPECT_NE(socket.state(), QAbstractSocket::ConnectedState) << "the running copy kept the connection open";
    return received;
}

} // namespace

TEST(SingleInstanceTest, SecondStartIsAnsweredAndTheFirstComesForwardOnce)
{
    const quint16 port = freePort();
    ProbeCopy first(port);
    // Without this wait the second copy could reach the port first and become the running one.
    ASSERT_TRUE(first.waitFor("RUNNING listening=1"));

    ProbeCopy second(port);
    const QByteArray secondOutput = second.finish();
    // The exact match also rules out a RUNNING line from the second copy.
    EXPECT_EQ(secondOutput, "ANSWERED\n");
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    ASSERT_TRUE(first.waitFor("ACTIVATED"));
    const QByteArray firstOutput = first.quit();
    EXPECT_EQ(firstOutput.count("ACTIVATED"), 1) << firstOutput.constData();
}

TEST(SingleInstanceTest, MisbehavingClientsGetNoAnswerAndTheListenerGoesOn)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool halfClose;
        bool answered;
    };
    const QByteArray ok = "TALVORO-OK\n";
    // A line ends at LF, at CR or at the end of the stream, and must then equal the request
    // exactly; hence the half-closed request is answered and the one with a stray \xc3 is not. The
    // lone CR case holds the request twice but counts once. The invalid UTF-8 literal is split
    // after \xfe because the A that follows is a hex digit and would be read into the escape.
    const std::vector<Case> cases{
        {"silent client, closed by the copy after its limit", {}, false, false},
        {"silent client that closes its side", {}, true, false},
        {"garbage", "GET / HTTP/1.0\r\n\r\n", false, false},
        {"lower case", "talvoro-activate\n", false, false},
        {"trailing blanks", "TALVORO-ACTIVATE  \n", false, false},
        {"invalid UTF-8",
         "TALVORO-\xff\xfe"
         "ACTIVATE\n",
         false, false},
        {"truncated UTF-8 at the end of the stream", "TALVORO-ACTIVATE\xc3", true, false},
        {"long line without end", QByteArray(5000, 'A'), false, false},
        {"half-closed without line feed", "TALVORO-ACTIVATE", true, true},
        {"CR LF and more", "TALVORO-ACTIVATE\r\nanything", false, true},
        {"lone CR", "TALVORO-ACTIVATE\rTALVORO-ACTIVATE\n", false, true},
        {"only the first line counts", "hello\nTALVORO-ACTIVATE\n", false, false},
    };

    const quint16 port = freePort();
    ProbeCopy copy(port);
    ASSERT_TRUE(copy.waitFor("RUNNING listening=1"));

    // A silent connection held open does not keep others from being served.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(5000));

    int activations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(port, c.bytes, c.halfClose), c.answered ? ok : QByteArray());
        activations += c.answered ? 1 : 0;
    }

    EXPECT_TRUE(SingleInstance::activateRunningCopy(port));
    ++activations;
    // Three cases are answered and the direct call makes four, so four lines in a row are awaited;
    // waiting for a single one would succeed on the first activation.
    ASSERT_TRUE(copy.waitFor(QByteArray("ACTIVATED\n").repeated(activations)));
    const QByteArray output = copy.quit();
    EXPECT_EQ(output.count("ACTIVATED"), activations) << output.constData();
}

TEST(SingleInstanceTest, ForeignListenerLetsTheCopyRunUnguarded)
{
    struct Case {
        const char* name;
        bool closeAtOnce;
    };
    const std::vector<Case> cases{
        {"listener that closes every connection at once", true},
        {"listener that never answers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer foreign;
        ASSERT_TRUE(foreign.listen(QHostAddress::LocalHost, 0));
        const quint16 port = foreign.serverPort();
        if (c.closeAtOnce) {
            // One signal can stand for several waiting connections, so the loop empties the queue.
            // It only runs while waitFor() keeps the event loop going.
            QObject::connect(&foreign, &QTcpServer::newConnection, &foreign, [&foreign] {
                while (QTcpSocket* s = foreign.nextPendingConnection())
                    s->abort();
            });
        }

        ProbeCopy copy(port);
        ASSERT_TRUE(copy.waitFor("RUNNING"));
        EXPECT_TRUE(copy.waitFor("RUNNING listening=0"));

        // The unguarded copy never takes the port over, also once the foreign program is gone.
        foreign.close();
        EXPECT_FALSE(SingleInstance::activateRunningCopy(port));
        copy.quit();
    }
}

TEST(SingleInstanceTest, InstancePortComesFromTheEnvironmentOnlyWhenItIsAPort)
{
    struct Case {
        const char* value; // nullptr: unset
        quint16 port;
    };
    // 0 and 65535 are the limits that are accepted. 65536 must fall back to the default instead of
    // wrapping to 0 in a quint16, and "4723x" is refused whole instead of being read as 4723.
    const std::vector<Case> cases{
        {nullptr, SingleInstance::kDefaultPort}, {"", SingleInstance::kDefaultPort},
        {"50123", 50123},                        {"0", 0},
        {"65535", 65535},                        {"65536", SingleInstance::kDefaultPort},
        {"-1", SingleInstance::kDefaultPort},    {"port", SingleInstance::kDefaultPort},
        {"4723x", SingleInstance::kDefaultPort},
    };
    const QByteArray saved = qgetenv("TALVORO_INSTANCE_PORT");
    // qgetenv() gives an empty result for an unset and for an empty variable alike, so this flag
    // is needed to restore the right one.
    const bool wasSet = qEnvironmentVariableIsSet("TALVORO_INSTANCE_PORT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            qputenv("TALVORO_INSTANCE_PORT", c.value);
        else
            qunsetenv("TALVORO_INSTANCE_PORT");
        // A non-fatal check, so that the loop goes on and the variable, shared by the whole
        // process, is restored below even after a failure.
        EXPECT_EQ(SingleInstance::configuredPort(), c.port);
    }
    if (wasSet)
        qputenv("TALVORO_INSTANCE_PORT", saved);
    else
        qunsetenv("TALVORO_INSTANCE_PORT");
}
