/*
 * Folds letter case by walking text one UTF-16 unit at a time; each mapping is a small lambda that
 * settles the Turkish i letters before QChar handles the rest. Searching and name keys build on
 * the same walk.
 */
#include "core/turkish.h"

namespace talvoro {

namespace {
constexpr char16_t kDottedCapitalI = u'\u0130';
constexpr char16_t kDotlessSmallI = u'\u0131';

// Surrogate halves pass through unchanged, so letters beyond the 16-bit range keep their case.
template <typename Map>
QString mapEachChar(const QString& text, Map map)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = map(text.at(i));
    return out;
}

} // namespace

QString turkishLower(const QString& text)
{
    // "I" has to be caught before toLower, which would give "i".
    return mapEachChar(text, [](QChar c) {
        return c == u'I' ? QChar(kDotlessSmallI) : c == QChar(kDottedCapitalI) ? QChar(u'i') : c.toLower();
    });
}

QString turkishUpper(const QString& text)
{
    return mapEachChar(text, [](QChar c) {
        return c == u'i' ? QChar(kDottedCapitalI) : c == QChar(kDotlessSmallI) ? QChar(u'I') : c.toUpper();
    });
}

QString simpleLower(const QString& text)
{
    return mapEachChar(text, [](QChar c) { return c == QChar(kDottedCapitalI) ? QChar(u'i') : c.toLower(); });
}

QString simpleUpper(const QString& text)
{
    return mapEachChar(text, [](QChar c) { return c.toUpper(); });
}

QString caseKey(const QString& text)
{
    // Plain "I" needs no test here: toLower already gives "i".
    return mapEachChar(text, [](QChar c) {
        return c == QChar(kDottedCapitalI) || c == QChar(kDotlessSmallI) ? QChar(u'i') : c.toLower();
    });
}

bool matchesSearch(const QString& search, std::initializer_list<QString> texts)
{
    // A search of blanks alone trims to empty and matches, even with no texts.
    const QString needle = simpleLower(search.trimmed());
    if (needle.isEmpty())
        return true;
    for (const QString& text : texts)
        if (simpleLower(text).contains(needle))
            return true;
    return false;
}

} // namespace talvoro
