#pragma once

#include <QString>
#include <QtGlobal>

namespace talvoro {

// The running-key scrambler's constants. Lines written with other values never validate, so every computer of
// an installation must run with these.
inline constexpr quint16 kIdentitySeed = 0x5A3C;
inline constexpr quint16 kIdentityMultiplier = 0x6F4D;
inline constexpr quint16 kIdentityAddend = 0x3A91;

// Each character followed by its mirror from the end: "ABC" -> "ACBBCA".
QString interleaveName(const QString& name);

// The identity line of a user name: interleaveName, then encryptStr.
QString userPassFor(const QString& name);

// The UTF-8 bytes of the text, scrambled, as upper-case hexadecimal (two digits per byte).
QString encryptStr(const QString& text);

// Inverse of encryptStr. Lower-case digits are accepted, an odd last digit is ignored, any non-hex pair gives
// the empty text, and malformed UTF-8 decodes to replacement characters.
QString decryptStr(const QString& line);

// The characters at even positions of an interleaved text.
QString userNameExtractor(const QString& interleaved);

// True when the identity line decodes to exactly this user name.
bool isUserPassValid(const QString& userid, const QString& userpass);

} // namespace talvoro
