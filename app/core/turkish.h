#pragma once

#include <QString>

#include <initializer_list>

namespace talvoro {

// Locale-independent case mapping, one character in, one character out.
// QString::toLower/toUpper follow the full Unicode rules, which turn "İ" into two characters and
// know nothing of the dotless "ı"; these keep the length of the text.

// Turkish rule: "I" → "ı", "İ" → "i", then the plain mapping of every other character.
QString turkishLower(const QString& text);
// Turkish rule: "i" → "İ", "ı" → "I", then the plain mapping of every other character.
QString turkishUpper(const QString& text);
// General rule per character: "I" and "İ" both → "i", "ı" stays "ı".
QString simpleLower(const QString& text);
// General rule per character: "i" and "ı" both → "I" (user names, small headings).
QString simpleUpper(const QString& text);

// The key under which two names are one name written in another letter case, by the Turkish rule or the general
// one: I, İ, ı and i all give i ("IŞIK KALIP", "Işık Kalıp" and "ışık kalıp" share a key, as do "ISMAIL" and
// "İsmail"), every other character its simple lower case. For checks of a name already taken, not for searches.
QString caseKey(const QString& text);

// The search rule of the program's lists: the trimmed search, lower-cased by simpleLower, is part of one of the
// texts (lower-cased alike, so "isik" finds "ISIK" and "İSMAİL"); an empty search finds every line.
bool matchesSearch(const QString& search, std::initializer_list<QString> texts);

} // namespace talvoro
