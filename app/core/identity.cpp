#include "core/identity.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

namespace talvoro {
namespace {

// Characters are Unicode code points, so a name outside the BMP survives the interleave instead of having its
// surrogate pairs torn apart.
QList<char32_t> codePoints(const QString& text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return QList<char32_t>(ucs4.cbegin(), ucs4.cend());
}

// Not QString::fromUcs4: it takes a leading U+FEFF for a byte-order mark and drops it.
QString fromCodePoints(const QList<char32_t>& points)
{
    QString text;
    text.reserve(points.size());
    for (const char32_t c : points) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(c));
        }
    }
    return text;
}

quint16 advance(quint16 key, quint8 scrambled)
{
    // Unsigned 32-bit arithmetic: quint16 operands would promote to int and could overflow.
    const quint32 next = (quint32(key) + scrambled) * kIdentityMultiplier + kIdentityAddend;
    return quint16(next & 0xFFFFu);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString interleaveName(const QString& name)
{
    const QList<char32_t> points = codePoints(name);
    const qsizetype n = points.size();
    QList<char32_t> out;
    out.reserve(2 * n);
    for (qsizetype i = 0; i < n; ++i) {
        out.append(points[i]);
        out.append(points[n - 1 - i]);
    }
    return fromCodePoints(out);
}

QString userPassFor(const QString& name)
{
    return encryptStr(interleaveName(name));
}

QString encryptStr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray scrambled;
    scrambled.reserve(bytes.size());
    quint16 key = kIdentitySeed;
    for (char ch : bytes) {
        const quint8 s = quint8(ch) ^ quint8(key >> 8);
        scrambled.append(char(s));
        key = advance(key, s);
    }
    return QString::fromLatin1(scrambled.toHex().toUpper());
}

QString decryptStr(const QString& line)
{
    const QString upper = line.toUpper();
    const qsizetype pairs = upper.size() / 2;
    QByteArray plain;
    plain.reserve(pairs);
    quint16 key = kIdentitySeed;
    for (qsizetype i = 0; i < pairs; ++i) {
        const int hi = hexDigit(upper[2 * i]);
        const int lo = hexDigit(upper[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return QString();
        const quint8 s = quint8(hi * 16 + lo);
        plain.append(char(s ^ quint8(key >> 8)));
        key = advance(key, s);
    }
    // ConvertInitialBom keeps a leading U+FEFF that encryptStr was given; fromUtf8 would drop it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(plain);
}

QString userNameExtractor(const QString& interleaved)
{
    const QList<char32_t> points = codePoints(interleaved);
    QList<char32_t> out;
    out.reserve(points.size() / 2);
    for (qsizetype i = 0; i + 1 < points.size(); i += 2)
        out.append(points[i]);
    return fromCodePoints(out);
}

bool isUserPassValid(const QString& userid, const QString& userpass)
{
    return userNameExtractor(decryptStr(userpass)) == userid;
}

} // namespace talvoro
