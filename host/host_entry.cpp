#include "host_entry.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talvoro::host {

ArgumentCopy::ArgumentCopy(int argc, const char* const* argv)
{
    for (int i = 0; i < argc && argv[i]; ++i)
        m_bytes.emplace_back(argv[i]);
    for (std::string& bytes : m_bytes)
        m_pointers.push_back(bytes.data());
    m_pointers.push_back(nullptr);
}

namespace {

QtMessageHandler g_previous = nullptr;
// The platform plugin says why it could not connect in a warning of its own before Qt's fatal message.
std::string g_platformWarning;

void failedStartHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category && std::strncmp(context.category, "qt.qpa", 6) == 0)
        g_platformWarning = message.toStdString();
    if (type == QtFatalMsg) {
        const std::string why = g_platformWarning.empty() ? message.toStdString() : g_platformWarning;
        const std::string line = failedWindowStartLine(why);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Without a window the program ends like any failed start, with 1; Qt would abort after the handler.
        std::_Exit(1);
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

std::string failedWindowStartLine(const std::string& qtMessage)
{
    std::string text = qtMessage.substr(0, qtMessage.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r'))
        text.pop_back();
    return "Pencere açılamadı: " + text + "\n";
}

void reportFailedWindowStart()
{
    g_platformWarning.clear();
    g_previous = qInstallMessageHandler(failedStartHandler);
}

void stopReportingFailedWindowStart()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

} // namespace talvoro::host
