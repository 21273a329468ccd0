#pragma once
// The internet errors of the transfers, numbered as the other platform numbers them, and
// the text that goes with each number. No libcurl here: callers that only catch or show
// the errors need nothing else.

#include <string>

namespace orvi {

// An error of the internet layer (connection, name resolution, a transfer cut off).
class CInternetException {
public:
    CInternetException(unsigned error, std::string message) : m_dwError(error), m_strMessage(std::move(message)) {}
    unsigned m_dwError;
    std::string m_strMessage;  // at most 255 characters where it is shown
};

namespace http {

inline constexpr unsigned kErrorTimeout = 12002;
inline constexpr unsigned kErrorInternal = 12004;
inline constexpr unsigned kErrorUnrecognizedScheme = 12006;
inline constexpr unsigned kErrorNameNotResolved = 12007;
inline constexpr unsigned kErrorCannotConnect = 12029;
inline constexpr unsigned kErrorConnectionAborted = 12030;
inline constexpr unsigned kErrorConnectionReset = 12031;
inline constexpr unsigned kErrorRedirectFailed = 12156;
inline constexpr unsigned kErrorSecureChannel = 12157;

// The text of an internet error number; empty for a number outside the list above.
std::string InternetErrorText(unsigned number);

}  // namespace http
}  // namespace orvi
