/*
 * Checks the text helpers that validate, repair, measure, cut and convert UTF-8, wide, UTF-16LE
 * and named-charset text, and that strip markup tags. One rule runs through all of them:
 * ill-formed input is never cut off. Each bad piece becomes U+FFFD and the rest follows, and the
 * forms that write into an out parameter return false when they had to replace anything. The table
 * suites name each case through PrintTo and a name lambda, so a failure shows the case's label
 * rather than raw bytes.
 */
#include "foundation/ustring.h"

#include <gtest/gtest.h>

namespace {

// The three-byte UTF-8 form of U+FFFD; the wide-text tests below expect the same replacement as
// wchar_t(0xFFFD).
const std::string kFffd = "\xEF\xBF\xBD";

// --- UTF-8 repair -------------------------------------------------------------------------------------

struct RepairCase {
    // Label used as the gtest parameter name, so it must stay a valid identifier and unique within
    // the table.
    const char *name;
    std::string in;
    std::string expected;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const RepairCase &c, std::ostream *os)
{
    *os << c.name;
}

class MakeValidUtf8 : public testing::TestWithParam<RepairCase> {};

TEST_P(MakeValidUtf8, ReplacesEachIllFormedSubsequenceAndKeepsTheRest)
{
    const auto &c = GetParam();
    EXPECT_EQ(makeValidUtf8(c.in), c.expected);
    EXPECT_TRUE(isValidUtf8(makeValidUtf8(c.in)));
    // Ties validation to repair: input counts as valid exactly when repair leaves it unchanged, so
    // every case whose expected text equals its input also asserts that input is well-formed.
    EXPECT_EQ(isValidUtf8(c.in), c.in == c.expected);
}

// Overlong, surrogate and out-of-range forms lose every byte to its own replacement
// (overlongFourByte: four bytes, four U+FFFD). A valid prefix cut short gives one replacement for
// the whole prefix (truncatedAtEnd: E2 82 becomes a single U+FFFD). The embedded NUL case needs
// the length-taking string constructor, since a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, MakeValidUtf8,
    testing::Values(RepairCase{"ascii", "plain text", "plain text"}, RepairCase{"empty", "", ""},
                    RepairCase{"embeddedNul", std::string("a\0b", 3), std::string("a\0b", 3)},
                    RepairCase{"twoThreeFourByte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                    RepairCase{"overlongSlash",
                               "a\xC0\xAF"
                               "b",
                               "a" + kFffd + kFffd + "b"},
                    RepairCase{"overlongNul", "\xC0\x80", kFffd + kFffd},
                    RepairCase{"overlongThreeByte", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
                    RepairCase{"overlongFourByte", "\xF0\x80\x80\xAF", kFffd + kFffd + kFffd + kFffd},
                    RepairCase{"encodedSurrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                    RepairCase{"aboveMaximum", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
                    RepairCase{"strayContinuation", "x\x80y", "x" + kFffd + "y"},
                    RepairCase{"truncatedAtEnd", "ok\xE2\x82", "ok" + kFffd},
                    RepairCase{"truncatedInMiddle",
                               "\xE2\x82"
                               "z",
                               kFffd + "z"},
                    RepairCase{"latin1Byte", "caf\xE9 au lait", "caf" + kFffd + " au lait"},
                    RepairCase{"invalidLeads", "\xF8\xFF", kFffd + kFffd}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Utf8Length, CountsCharactersNotBytes)
{
    EXPECT_EQ(utf8Length("abc"), 3u);
    EXPECT_EQ(utf8Length("\xC3\xA9t\xC3\xA9"), 3u);
    EXPECT_EQ(utf8Length("\xF0\x9F\x98\x80"), 1u);
    // Length agrees with repair: C0 80 counts as two characters, just as repair turns it into two
    // replacements.
    EXPECT_EQ(utf8Length("a\xC0\x80"), 3u);
}

TEST(TruncateUtf8, CutsAtCharacterBoundariesOnly)
{
    const std::string text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"; // é € 😀 z
    EXPECT_EQ(truncateUtf8(text, 0), "");
    EXPECT_EQ(truncateUtf8(text, 1), "\xC3\xA9");
    EXPECT_EQ(truncateUtf8(text, 2), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(truncateUtf8(text, 3), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The text holds four characters, so a count of 4 or more returns it unchanged.
    EXPECT_EQ(truncateUtf8(text, 4), text);
    EXPECT_EQ(truncateUtf8(text, 100), text);
    // Truncation also repairs: the cut-short E2 82 counts as one character and comes out as
    // U+FFFD.
    EXPECT_EQ(truncateUtf8("a\xE2\x82"
                           "bc",
                           2),
              "a" + kFffd);
}

TEST(SanitizeUtf8, RepairsInPlaceAndReportsIt)
{
    std::string good = "fine";
    // true means the text was already valid and was left as it was; false reports that
    // replacements were made in place.
    EXPECT_TRUE(sanitizeUtf8(good));
    EXPECT_EQ(good, "fine");
    std::string bad = "bad\xFF";
    EXPECT_FALSE(sanitizeUtf8(bad));
    EXPECT_EQ(bad, "bad" + kFffd);
}

// --- wide text ------------------------------------------------------------------------------------------

TEST(Utf8ToWide, ConvertsEveryPlane)
{
    std::wstring out = L"old";
    EXPECT_TRUE(utf8ToWide("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", out));
    // U+1F600 is expected as one wide unit, so these tests assume a wchar_t wider than 16 bits.
    EXPECT_EQ(out, (std::wstring{L'A', wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600)}));
}

TEST(Utf8ToWide, IllFormedInputIsReplacedNotCutOff)
{
    std::wstring out;
    // The false result flags the replacement, yet the text after the stray byte still converts.
    EXPECT_FALSE(utf8ToWide("\x80"
                            "abc",
                            out));
    EXPECT_EQ(out, (std::wstring{wchar_t(0xFFFD), L'a', L'b', L'c'}));
    // A lead byte with no continuation at the end becomes one replacement.
    EXPECT_FALSE(utf8ToWide("A\xC3", out));
    EXPECT_EQ(out, (std::wstring{L'A', wchar_t(0xFFFD)}));
    // The one-argument form returns the converted text directly and gives the same replacements,
    // here one per byte of the overlong pair.
    EXPECT_EQ(utf8ToWide("\xC0\xAF"
                         "x"),
              (std::wstring{wchar_t(0xFFFD), wchar_t(0xFFFD), L'x'}));
}

TEST(WideToUtf8, EncodesAndRoundTrips)
{
    const std::wstring wide{wchar_t(0xE9), L'-', wchar_t(0x1F600)};
    std::string out = "old";
    EXPECT_TRUE(wideToUtf8(wide, out));
    EXPECT_EQ(out, "\xC3\xA9-\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8ToWide(out), wide);
}

TEST(WideToUtf8, JoinsSurrogatePairsAndReplacesLoneSurrogates)
{
    // A high and a low surrogate in a row are joined into one four-byte character instead of being
    // encoded separately.
    EXPECT_EQ(wideToUtf8(std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}), "\xF0\x9F\x98\x80");
    std::string out;
    // A high surrogate followed by a non-surrogate, a trailing lone low surrogate, and a value
    // past U+10FFFF each give one replacement, and the out-parameter form returns false.
    EXPECT_FALSE(wideToUtf8(std::wstring{wchar_t(0xD83D), L'A'}, out));
    EXPECT_EQ(out, kFffd + "A");
    EXPECT_FALSE(wideToUtf8(std::wstring{L'A', wchar_t(0xDC00)}, out));
    EXPECT_EQ(out, "A" + kFffd);
    EXPECT_FALSE(wideToUtf8(std::wstring{wchar_t(0x110000)}, out));
    EXPECT_EQ(out, kFffd);
}

TEST(AnsiText, IsUtf8HereAndAlwaysValid)
{
    // On this platform the ANSI helpers read and write UTF-8 and repair whatever they pass on.
    EXPECT_EQ(toAnsiString(std::wstring{wchar_t(0xE9)}), "\xC3\xA9");
    EXPECT_EQ(toAnsiString(std::string_view("ok\xFF")), "ok" + kFffd);
    EXPECT_EQ(fromAnsiString("\xC3\xA9\xFE"), "\xC3\xA9" + kFffd);
    EXPECT_EQ(toWideString(nullptr), L"");
    EXPECT_EQ(toWideString(L"x"), L"x");
}

// --- UTF-16 little-endian --------------------------------------------------------------------------------

TEST(Utf16, LittleEndianBytesWhateverTheMachine)
{
    const std::string bytes = utf8ToUtf16LeBytes("A\xC3\xA9\xF0\x9F\x98\x80");
    // Each UTF-16 unit is written low byte first: 'A' as 41 00, U+00E9 as E9 00, and U+1F600 as
    // the surrogate pair D83D DE00, stored as 3D D8 00 DE.
    EXPECT_EQ(bytes, std::string("A\0\xE9\0\x3D\xD8\x00\xDE", 8));
    EXPECT_EQ(utf16LeBytesToUtf8(bytes), "A\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(Utf16, LoneSurrogatesAndOddBytesBecomeReplacements)
{
    std::string out;
    EXPECT_FALSE(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}, out));
    EXPECT_EQ(out, "a" + kFffd + "b");
    // Three bytes hold one whole unit and a lone trailing byte; the lone byte becomes a
    // replacement.
    EXPECT_EQ(utf16LeBytesToUtf8(std::string("a\0b", 3)), "a" + kFffd);
    EXPECT_EQ(utf8ToUtf16("\xFF"), std::u16string(1, char16_t(0xFFFD)));
}

// --- named character sets ---------------------------------------------------------------------------------

struct CharsetCase {
    const char *name;
    // Charset name passed as given; the table mixes upper and lower case to show that names match
    // regardless of case.
    const char *charset;
    std::string in;
    std::string expected;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const CharsetCase &c, std::ostream *os)
{
    *os << c.name;
}

class CharsetConvert : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetConvert, GivesValidUtf8)
{
    const auto &c = GetParam();
    // Pre-filled so the check shows that a successful conversion replaces the output.
    std::string out = "previous";
    // ASSERT ends the case on failure, since the output checks mean nothing then.
    ASSERT_TRUE(UString::convert(c.in, out, c.charset));
    EXPECT_EQ(out, c.expected);
    EXPECT_TRUE(isValidUtf8(out));
}

// UTF-8 as a source still repairs, and UTF-16LE input gets the same lone-surrogate and
// odd-trailing-byte replacements as the direct UTF-16 helpers.
INSTANTIATE_TEST_SUITE_P(
    Table, CharsetConvert,
    testing::Values(
        // "Привет" in windows-1251
        CharsetCase{"windows1251", "windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2",
                    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        CharsetCase{"cp1251UpperCase", "CP1251", "\xC0", "\xD0\x90"},
        // "Ąžuolas" in windows-1257 (Lithuanian)
        CharsetCase{"windows1257", "windows-1257", "\xC0\xFEuolas", "\xC4\x84\xC5\xBEuolas"},
        CharsetCase{"latin1", "ISO-8859-1",
                    "caf\xE9 \xA3"
                    "5",
                    "caf\xC3\xA9 \xC2\xA3"
                    "5"},
        CharsetCase{"latin1AllBytesMap", "iso-8859-1", "\xFF\x80", "\xC3\xBF\xC2\x80"},
        // 0x98 has no character in windows-1251: it becomes U+FFFD and the text goes on
        CharsetCase{"invalidByteInMiddle", "windows-1251", "a\x98\xC0z", "a" + kFffd + "\xD0\x90z"},
        CharsetCase{"utf8Repaired", "UTF-8", "ok\xC0\x80!", "ok" + kFffd + kFffd + "!"},
        CharsetCase{"utf8Lowercase", "utf-8", "\xC3\xA9", "\xC3\xA9"},
        CharsetCase{"utf16leTextAndLoneSurrogate", "UTF-16LE", std::string("h\0\x00\xD8i\0", 6),
                    "h" + kFffd + "i"},
        CharsetCase{"truncatedMultibyteAtEnd", "UTF-16LE", std::string("h\0i", 3), "h" + kFffd},
        CharsetCase{"shiftJis", "Shift_JIS", "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},
        CharsetCase{"emptyText", "windows-1251", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CharsetConvert, LongTextGoesThroughWhole)
{
    const std::string in(100000, '\xE0'); // "а" in windows-1251
    std::string out;
    ASSERT_TRUE(UString::convert(in, out, "windows-1251"));
    // Each input byte maps to a two-byte UTF-8 letter: 100000 bytes in give 200000 bytes and
    // 100000 characters out.
    EXPECT_EQ(out.size(), 200000u);
    EXPECT_EQ(utf8Length(out), 100000u);
}

TEST(CharsetConvert, UnknownNamesFailAndLeaveTheOutputAlone)
{
    // Unknown, empty, carrying a '//' suffix, containing a blank, or non-ASCII: each name is
    // refused, leaves the output untouched and is not reported as known.
    for (const char *name : {"no-such-charset", "", "UTF-8//IGNORE", "ASCII//TRANSLIT", "x y", "\xC3\xA9"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(UString::convert("text", out, name)) << name;
        EXPECT_EQ(out, "unchanged") << name;
        EXPECT_FALSE(UString::isKnownCharset(name)) << name;
    }
    EXPECT_TRUE(UString::isKnownCharset("windows-1257"));
}

// --- markup -----------------------------------------------------------------------------------------------

TEST(StripMarkupTags, TagsBecomeAtMostOneBlank)
{
    // Each run of adjacent tags becomes one blank, with none at the start or end of the text
    // ("<p>x</p>" gives "x"), and multibyte characters next to tags stay whole.
    struct {
        std::string in, expected;
    } cases[] = {
        {"<b>Hello</b>world", "Hello world"},
        {"a<br><br>b", "a b"},
        {"<p>x</p>", "x"},
        {"a >more text", "a "},
        {"\xC3\xA9<b>\xC3\xA9</b>", "\xC3\xA9 \xC3\xA9"},
        {"no tags", "no tags"},
        {"", ""},
    };
    for (auto &c : cases) {
        // Works on a copy, since stripMarkupTags changes its argument in place.
        std::string s = c.in;
        stripMarkupTags(s);
        EXPECT_EQ(s, c.expected) << c.in;
    }
}

} // namespace
