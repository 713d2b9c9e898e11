#pragma once

#include <QString>
#include <exception>

namespace talvoro {

// The Turkish sentence for a failure, with no side effects.
QString friendlyErrorText(const std::exception& e);
QString friendlyErrorText(std::exception_ptr e);

// Writes "Hata ayrıntısı: <detail>" to the debug log and returns the sentence.
QString friendlyError(const std::exception& e);
QString friendlyError(std::exception_ptr e);

// Text form of any failure, for the debug log.
QString failureText(std::exception_ptr e);

} // namespace talvoro
