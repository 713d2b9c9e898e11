#include "core/turkish.h"

#include "print_qt.h"

#include <gtest/gtest.h>

using namespace talvoro;
using namespace Qt::Literals::StringLiterals;

TEST(TurkishCase, MapsOneCharacterForOne)
{
    struct Case {
        QString in, lower, upper, plain, key;
    };
    const std::vector<Case> cases{
        {u"İŞ EMRİ NO"_s, u"iş emri no"_s, u"İŞ EMRİ NO"_s, u"iş emri no"_s, u"iş emri no"_s},
        {u"ISIK"_s, u"ısık"_s, u"ISIK"_s, u"isik"_s, u"isik"_s},
        {u"ılık iğne"_s, u"ılık iğne"_s, u"ILIK İĞNE"_s, u"ılık iğne"_s, u"ilik iğne"_s},
        {u"ÇÖÜĞ çöüğ"_s, u"çöüğ çöüğ"_s, u"ÇÖÜĞ ÇÖÜĞ"_s, u"çöüğ çöüğ"_s, u"çöüğ çöüğ"_s},
        {u""_s, u""_s, u""_s, u""_s, u""_s},
        {u"İstanbul"_s, u"istanbul"_s, u"İSTANBUL"_s, u"istanbul"_s, u"istanbul"_s},
        {u"IŞIK"_s, u"ışık"_s, u"IŞIK"_s, u"işik"_s, u"işik"_s},
        {u"kilo"_s, u"kilo"_s, u"KİLO"_s, u"kilo"_s, u"kilo"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(turkishLower(c.in), c.lower);
        EXPECT_EQ(turkishUpper(c.in), c.upper);
        EXPECT_EQ(simpleLower(c.in), c.plain);
        EXPECT_EQ(caseKey(c.in), c.key);
        EXPECT_EQ(caseKey(c.lower), c.key) << "one key for every case of a name";
        EXPECT_EQ(caseKey(c.upper), c.key);
        EXPECT_EQ(turkishLower(c.in).size(), c.in.size());
        EXPECT_EQ(simpleLower(c.in).size(), c.in.size());
    }
}

TEST(TurkishCase, CapitalHeadersMatchTheirTemplateForm)
{
    EXPECT_EQ(simpleLower(u"İŞ EMRİ NO"_s), simpleLower(u"İş Emri No"_s));
    EXPECT_EQ(simpleLower(u"MAKİNALAR"_s), simpleLower(u"Makinalar"_s));
    EXPECT_EQ(simpleLower(u"TERMIN"_s), simpleLower(u"Termin"_s)); // a dotless capital still reads as i
    EXPECT_NE(simpleLower(u"IS EMRI NO"_s), simpleLower(u"İş Emri No"_s));
}

TEST(TurkishCase, SearchFindsAPartOfAnyText)
{
    struct Case {
        QString search;
        bool found;
    };
    const std::initializer_list<QString> texts{u"İSMAİL IŞIK"_s, u"S-104"_s, u"Ayarcı"_s};
    const Case cases[] = {
        {u""_s, true},                                     // no search: every line
        {u"   "_s, true},                                  // blanks only: no search
        {u" ismail "_s, true},                             // trimmed, "İ" reads as "i"
        {u"işik"_s, true},                                 // a dotless capital reads as "i"
        {u"ışık"_s, false},                                // but a dotless small letter stays dotless
        {u"s-10"_s, true},                                 // the second text
        {u"AYARC"_s, true},                                // the search is lower-cased too
        {u"AYARCI"_s, false},                              // its "I" reads as "i", never as "ı"
        {u"bakım"_s, false},   {u"ismail s-104"_s, false}, // one text holds the whole search, not several together
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesSearch(c.search, texts), c.found) << c.search.toStdString();
    EXPECT_FALSE(matchesSearch(u"a"_s, {}));
}
