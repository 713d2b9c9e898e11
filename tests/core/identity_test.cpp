/*
 * Checks the text line that ties a settings file to a user name. The name is interleaved with its
 * own mirror image, its UTF-8 bytes are scrambled and the result is written as upper-case hex;
 * validation decodes the line, takes the name back out and compares. The tests cover the round
 * trip, fixed lines that must not change, altered digits and malformed input, which decodes to
 * something harmless to compare instead of failing.
 */
#include "core/identity.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Stands in the global namespace because QString lives there: GoogleTest finds PrintTo by the
// argument's namespace, and inside talvoro it would not be found.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace talvoro {
namespace {

TEST(IdentityLine, RoundTripsEveryNameAndValidatesIt)
{
    struct Case {
        const char* label;
        QString name;
    };
    const std::vector<Case> cases = {
        {"ascii", "AHMET"},
        {"turkish letters", "ŞÜKRÜ_İĞ"},
        {"empty", ""},
        {"one letter", "A"},
        {"digits and underscore", "OP_12"},
        // A leading U+FEFF must survive decoding (a BOM-stripping decoder loses it).
        {"leading byte-order mark", QString(QChar(0xFEFF)) + "X"},
        // Outside the BMP: interleaving UTF-16 units would tear the surrogate pair apart.
        {"astral character", QString::fromUtf8("\xF0\x9F\x98\x80Z")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString line = userPassFor(c.name);
        EXPECT_EQ(line, line.toUpper());
        // Interleaving writes each character twice and each byte takes two hex digits: AHMET has 5
        // bytes, so its line has 5 * 2 * 2 = 20 digits.
        EXPECT_EQ(line.size(), 4 * c.name.toUtf8().size());
        EXPECT_EQ(decryptStr(line), interleaveName(c.name));
        EXPECT_EQ(userNameExtractor(decryptStr(line)), c.name);
        EXPECT_TRUE(isUserPassValid(c.name, line));
        EXPECT_TRUE(isUserPassValid(c.name, line.toLower()));
    }
}

// Pins the seed, multiplier and addend: lines already copied into settings files must keep validating.
TEST(IdentityLine, FixedNamesGiveFixedLines)
{
    struct Case {
        QString name;
        QString line;
    };
    const std::vector<Case> cases = {
        {"A", "1B5E"},
        {"AHMET", "1B4BAD5FF3A8924DFB0A"},
        {"ŞÜKRÜ_İĞ", "9F1D2A5AFA51BA766B593E6949605A282E99D1BF3D6415DDAEED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(userPassFor(c.name), c.line);
    }
    // Each character is followed by its mirror: A with C, B with B, C with A.
    EXPECT_EQ(interleaveName("ABC"), "ACBBCA");
}

TEST(IdentityLine, AnyChangedDigitBreaksTheLine)
{
    const QString name = "AHMET";
    const QString line = userPassFor(name);
    const QString digits = "0123456789ABCDEF";
    // The last byte is the mirror of the first character, which the extractor skips, so it is not checked.
    for (qsizetype pos = 0; pos < line.size() - 2; ++pos) {
        for (QChar d : digits) {
            // Putting the same digit back would leave the line valid.
            if (d == line[pos])
                continue;
            QString changed = line;
            changed[pos] = d;
            SCOPED_TRACE(changed.toStdString());
            EXPECT_FALSE(isUserPassValid(name, changed));
        }
    }
}

TEST(IdentityLine, DecodesMalformedLinesWithoutFailing)
{
    const QString ahmet = userPassFor("AHMET");
    struct Case {
        const char* label;
        QString line;
        QString decoded;
    };
    // One bad digit within a pair empties the whole result, not just that byte. A leftover odd
    // digit is dropped before the check, so even a Z there does no harm, and a single digit leaves
    // nothing to decode.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"letter that is no digit", "1B4BAD5FG3", ""},
        {"blank inside", "1B4B AD5F", ""},
        {"hex prefix", "0x1B5E", ""},
        {"non-hex only in the ignored odd digit", ahmet + "Z", "ATHEMMEHTA"},
        {"odd digit count drops the last digit", ahmet + "7", "ATHEMMEHTA"},
        {"single digit", "1", ""},
        {"mixed case", "1b4bAD5ff3a8924DFB0a", "ATHEMMEHTA"},
        // Scrambled bytes 41 C3 42: a lead byte without its continuation.
        {"malformed UTF-8", "1BDCB2", QString("A") + QChar(0xFFFD) + "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decryptStr(c.line), c.decoded);
    }
}

TEST(IdentityLine, ExtractorTakesEvenPositions)
{
    struct Case {
        QString interleaved;
        QString name;
    };
    // Only the first character of each complete pair is taken, so a last character without a
    // partner is ignored: ABC gives A, not AC.
    const std::vector<Case> cases = {
        {"", ""}, {"A", ""}, {"AB", "A"}, {"ABC", "A"}, {"ABCD", "AC"}, {"ŞĞĞŞ", "ŞĞ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interleaved.toStdString());
        EXPECT_EQ(userNameExtractor(c.interleaved), c.name);
    }
}

TEST(IdentityLine, MissingOrForeignLinesAreJudged)
{
    struct Case {
        const char* label;
        QString userid;
        QString userpass;
        bool valid;
    };
    // An empty name has an empty line, so the two match. The shortened line keeps 16 digits, or 8
    // bytes, which decode to ATHEMMEH and yield AHME instead of AHMET.
    const std::vector<Case> cases = {
        {"both missing", "", "", true},
        {"line missing", "AHMET", "", false},
        {"name missing", "", userPassFor("AHMET"), false},
        {"another user's line", "AHMET", userPassFor("MEHMET"), false},
        {"case of the name counts", "ahmet", userPassFor("AHMET"), false},
        {"line cut short", "AHMET", userPassFor("AHMET").left(16), false},
        {"non-hex line", "AHMET", "XYZW", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(isUserPassValid(c.userid, c.userpass), c.valid);
    }
}

} // namespace
} // namespace talvoro
