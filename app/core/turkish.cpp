#include "core/turkish.h"

namespace talvoro {

namespace {
constexpr char16_t kCapitalDottedI = 0x0130;
constexpr char16_t kSmallDotlessI = 0x0131;
} // namespace

QString turkishLower(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('I'))
            out[i] = QChar(kSmallDotlessI);
        else if (c == QChar(kCapitalDottedI))
            out[i] = QLatin1Char('i');
        else
            out[i] = c.toLower();
    }
    return out;
}

QString turkishUpper(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('i'))
            out[i] = QChar(kCapitalDottedI);
        else if (c == QChar(kSmallDotlessI))
            out[i] = QLatin1Char('I');
        else
            out[i] = c.toUpper();
    }
    return out;
}

QString plainLower(const QString& text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // QChar leaves U+0130 as it is (its full lowering has two characters).
        const QChar c = text[i];
        out[i] = c == QChar(kCapitalDottedI) ? QLatin1Char('i') : c.toLower();
    }
    return out;
}

} // namespace talvoro
