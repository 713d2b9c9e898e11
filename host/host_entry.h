#pragma once

#include <string>
#include <vector>

namespace talvoro::host {

// A copy of the command line, byte for byte and in order (any bytes, invalid UTF-8 too), with an argv of its own
// that ends in a null pointer.
class ArgumentCopy {
public:
    ArgumentCopy(int argc, const char* const* argv);
    ArgumentCopy(const ArgumentCopy&) = delete;
    ArgumentCopy& operator=(const ArgumentCopy&) = delete;

    int argc() const { return int(m_bytes.size()); }
    char** argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_bytes;
    std::vector<char*> m_pointers;
};

// While Qt opens its connection to the display: when it gives up (a fatal message), one Turkish line
// "Pencere açılamadı: " with Qt's text goes to standard error and the process ends with code 1 (Qt itself would
// abort). Other messages pass on to the handler that was installed before.
void reportFailedWindowStart();
void stopReportingFailedWindowStart();

// The line written for Qt's fatal message.
std::string failedWindowStartLine(const std::string& qtMessage);

} // namespace talvoro::host
