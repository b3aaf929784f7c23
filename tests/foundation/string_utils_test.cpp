/*
 * Tests matchWildcard, collapseWhitespace and hasVisibleText. matchWildcard is checked against a
 * table of star, question mark, set and escape rules, for comparing bytes as signed values, for
 * finishing quickly on long texts, and against ReferenceMatcher, a slow recursive matcher, over
 * every pattern and text up to four characters and over random patterns built from pieces. Each
 * comparison runs the reference in both of its readings, and both must agree with matchWildcard.
 */
#include "foundation/string_utils.h"

#include <random>

#include <gtest/gtest.h>

namespace {

TEST(MatchWildcard, Table)
{
    struct Case {
        const char *pattern;
        const char *text;
        bool matches;
    };
    // A reversed range such as z-a is read as a-z, while an empty or unclosed set, a range missing
    // its upper end and a lone trailing backslash make the pattern faulty, so nothing matches;
    // inside a set a backslash takes "]" and "-" literally.
    const Case cases[] = {
        {"*.xml", "feed.xml", true},
        {"*.xml", "feed.xml2", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"[!a-c]x", "dx", true},
        {"[!a-c]x", "bx", false},
        {"[^a-c]x", "bx", false},
        {"[z-a]", "m", true},
        {"[a-z]", "M", false},
        {"[]", "]", false},
        {"[!]", "a", false},
        {"[abc", "a", false},
        {"[a-]", "a", false},
        {"[\\]]", "]", true},
        {"[\\-a]", "-", true},
        {"[a\\-z]", "-", true},
        {"[a\\-z]", "b", false},
        {"[a-\\z]", "q", true},
        {"\\*", "*", true},
        {"\\*", "x", false},
        {"a\\", "a", false},
        {"*\\?", "why?", true},
        {"*\\", "x", false},
        {"", "", true},
        {"", "a", false},
        {"*", "", true},
        {"*", "anything", true},
        {"a*", "a", true},
        {"a**", "a", false}, // only a rest of exactly "*" matches the end of the text
        {"**", "", false},
        {"a**", "ab", true},
        {"*?", "", false},
        {"*?", "a", true},
        {"?*", "a", true},
        {"*a*b", "xxaxxb", true},
        {"*a*b", "xxbxxa", false},
        {"*ab", "aab", true},
        {"*[0-9]", "abc7", true},
        {"*[0-9]x", "a1b2x", true},
        {"abc", "abd", false},
        {"ABC", "abc", false},
        {"*chan*", "my channel list", true},
        {"a\0b", "a", true}, // a NUL ends the pattern
        // A fault in a set is found only as far as the set is read, and ends the search at once.
        {"[aa-]", "a", true},
        {"[aa-]", "b", false},
        {"*[aa-]", "a", true},
        {"*[aa-]", "ba", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchWildcard(c.pattern, c.text), c.matches)
            << "'" << c.pattern << "' vs '" << c.text << "'";
}

TEST(MatchWildcard, ComparesBytesAsSignedValues)
{
    // As signed bytes 0xE9 is below "a", so the range [\xE9-a] holds the digits and capitals too.
    EXPECT_TRUE(matchWildcard("[\xE9-a]", "5"));
    EXPECT_TRUE(matchWildcard("[\xE9-a]", "\xF0"));
    EXPECT_FALSE(matchWildcard("[\xE9-a]", "b"));
    // Multi-byte UTF-8 in a literal part is compared byte by byte.
    EXPECT_TRUE(matchWildcard("caf\xC3\xA9*", "caf\xC3\xA9 au lait"));
}

TEST(MatchWildcard, PathologicalPatternsFinishQuickly)
{
    // With many stars and a text of 10000 bytes, retrying every star at every position would take
    // far too long; each call must return quickly with the right answer.
    const std::string as(10000, 'a');
    EXPECT_FALSE(matchWildcard("*a*a*a*a*a*a*b", as));
    EXPECT_TRUE(matchWildcard("*a*a*a*a*a*a*b", as + "b"));
    EXPECT_FALSE(matchWildcard("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*c", as + "b"));
    EXPECT_FALSE(matchWildcard("*?*?*?*?*?*?*?*?*?*b", as));
    EXPECT_TRUE(matchWildcard("*[ab]*[ab]*[ab]*[ab]*[ab]*[ab]*[ab]*", as));
    EXPECT_FALSE(matchWildcard("*aaaaaaaaaaaaaaaaaaaaaaaaab", as));
}

// The matcher's rules written out the direct way: one recursive attempt per text position after a star.
// Exponential at worst, fine for short texts, and the yardstick the linear matcher must agree with.
// With stopOnEndOfText clear, an attempt that runs out of text does not end the search (the rules may be
// read either way; both readings must give the same answers).
class ReferenceMatcher {
public:
    // Every result but Valid says why an attempt failed; afterStar uses that to decide whether to
    // try the next text position or stop.
    enum Result { Valid, EndOfPattern, EndOfText, RangeMismatch, LiteralMismatch, BadPattern };

    explicit ReferenceMatcher(bool stopOnEndOfText) : stopOnEndOfText_(stopOnEndOfText) {}

    Result match(const char *p, const char *t) const
    {
        // Pattern and text move on together one character per step; a set or an escape also moves
        // p further inside the step.
        for (; *p != '\0'; ++p, ++t) {
            // Out of text: only a single trailing star can still match, which is why "a**" fails
            // on "a".
            if (*t == '\0')
                return p[0] == '*' && p[1] == '\0' ? Valid : EndOfText;
            switch (*p) {
            case '?':
                break;
            case '*':
                // The answer from afterStar is final for this attempt.
                return afterStar(p, t);
            case '[':
                // On Valid, set has left p on the closing "]", so the loop's ++p steps past it.
                if (const Result r = set(p, *t); r != Valid)
                    return r;
                break;
            case '\\':
                // An escape at the very end of the pattern is a fault, not a literal backslash.
                if (*++p == '\0')
                    return BadPattern;
                [[fallthrough]];
            default:
                if (*p != *t)
                    return LiteralMismatch;
            }
        }
        // The pattern is used up, so it matches only if the text is used up too.
        return *t == '\0' ? Valid : EndOfPattern;
    }

private:
    // On Valid, p is left on the set's "]".
    static Result set(const char *&p, char textChar)
    {
        // Comparing as signed makes bytes from 0x80 up sort below ASCII, as the signed-byte test
        // expects.
        const auto c = static_cast<signed char>(textChar);
        ++p;
        const bool invert = *p == '!' || *p == '^';
        if (invert)
            ++p;
        // An empty set, "[]" or "[!]", is a fault.
        if (*p == ']')
            return BadPattern;
        bool member = false;
        // The loop stops at the first range that holds the character, so a fault later in the set
        // is not seen: "[aa-]" matches "a" but is a fault for "b".
        while (!member && *p != ']') {
            signed char lo = *p == '\\' ? *++p : *p;
            if (lo == '\0')
                return BadPattern;
            signed char hi = lo;
            // A "-" after a character starts a range whose upper end may be escaped but may not be
            // "]" or the end of the pattern, so "[a-]" is a fault.
            if (*++p == '-') {
                hi = *++p;
                if (hi == '\0' || hi == ']')
                    return BadPattern;
                if (hi == '\\' && (hi = *++p) == '\0')
                    return BadPattern;
                ++p;
            }
            if (lo > hi)
                std::swap(lo, hi);
            member = c >= lo && c <= hi;
        }
        // A plain set fails when the character is no member; an inverted one fails when it is.
        if (member == invert)
            return RangeMismatch;
        // The rest of the set is only skipped to its "]", failing on the end of the pattern or a
        // dangling escape.
        for (; *p != ']'; ++p) {
            if (*p == '\0' || (*p == '\\' && *++p == '\0'))
                return BadPattern;
        }
        return Valid;
    }

    Result afterStar(const char *p, const char *t) const
    {
        // A run of stars and question marks collapses: each "?" takes one text character and the
        // stars add nothing.
        for (; *p == '*' || *p == '?'; ++p) {
            if (*p == '?' && *t++ == '\0')
                return EndOfText;
        }
        if (*p == '\0')
            return Valid;
        // next is the character the rest must start with, an escaped one taken literally;
        // positions where the text differs are skipped without a recursive call, unless the rest
        // starts with a set.
        char next = *p;
        if (next == '\\' && (next = p[1]) == '\0')
            return BadPattern;
        for (;; ++t) {
            if (*t == '\0')
                return EndOfText;
            if (*t != next && next != '[')
                continue;
            const Result r = match(p, t);
            // Valid and BadPattern end the search; EndOfText ends it only when stopOnEndOfText_ is
            // set, otherwise later positions are still tried.
            if (r == Valid || r == BadPattern || (r == EndOfText && stopOnEndOfText_))
                return r;
        }
    }

    bool stopOnEndOfText_;
};

std::string randomText(std::mt19937 &random, std::string_view alphabet, std::size_t maxLength)
{
    // Lengths run from 0 to maxLength inclusive, each character drawn evenly from alphabet;
    // alphabet must not be empty, or size() - 1 wraps.
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s(length(random), ' ');
    for (char &c : s)
        c = alphabet[pick(random)];
    return s;
}

void expectAgreement(const std::string &pattern, const std::string &text)
{
    // Both readings of the reference must give the answer matchWildcard gives.
    for (const bool stop : {true, false}) {
        const bool expected =
            ReferenceMatcher(stop).match(pattern.c_str(), text.c_str()) == ReferenceMatcher::Valid;
        ASSERT_EQ(matchWildcard(pattern, text), expected)
            << "'" << pattern << "' vs '" << text << "'" << (stop ? "" : " (search goes on past the end)");
    }
}

TEST(MatchWildcard, AgreesWithTheDirectRulesOnEveryShortPattern)
{
    constexpr std::string_view patternChars = "ab*?[]!-\\";
    constexpr std::string_view textChars = "ab-]";
    // The list grows one length at a time: [begin, end) holds the previous length's strings and
    // each gets every character appended, so 4 characters give 1 + 4 + 16 + 64 + 256 = 341 texts.
    std::vector<std::string> texts{""};
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : textChars)
                texts.push_back(texts[i] + c);
        }
        begin = end;
    }
    std::vector<std::string> patterns{""};
    // With 9 pattern characters this builds 1 + 9 + 81 + 729 + 6561 = 7381 patterns, each checked
    // against all 341 texts in both readings.
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = patterns.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : patternChars)
                patterns.push_back(patterns[i] + c);
        }
        begin = end;
    }
    for (const std::string &pattern : patterns) {
        for (const std::string &text : texts)
            expectAgreement(pattern, text);
    }
}

TEST(MatchWildcard, AgreesWithTheDirectRulesOnRandomPatterns)
{
    // Patterns put together from pieces, so that sets, faulty sets and escapes come up often.
    const std::vector<std::string> pieces{"a", "b",  "c",     "*",    "*",     "?",     "[",    "]",  "!",
                                          "-", "\\", "[a-c]", "[!b]", "[ab-]", "[c-a]", "[\\]", "[a", "\\*"};
    // A fixed seed gives the same patterns on every run, so a failure can be repeated.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pieceCount(0, 6);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string pattern;
        for (std::size_t n = pieceCount(random); n > 0; --n)
            pattern += pieces[pick(random)];
        // The text alphabet doubles a and b to make matches likelier and holds "-", "]" and "*" so
        // that pattern characters also occur as text.
        const std::string text = randomText(random, "aabbc-]*", 10);
        expectAgreement(pattern, text);
    }
}

TEST(CollapseWhitespace, JoinsWordsWithSingleBlanks)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // Runs of spaces, tabs, carriage returns and line feeds become one blank and both ends are
    // trimmed; vertical tab and form feed stay as they are.
    const Case cases[] = {
        {"\tBreaking  news \n", "Breaking news"},
        {"one\r\ntwo\t\tthree", "one two three"},
        {"", ""},
        {" \t\r\n ", ""},
        {"word", "word"},
        {"keeps\vform\ffeeds", "keeps\vform\ffeeds"},
        {"caf\xC3\xA9  cr\xC3\xA8me", "caf\xC3\xA9 cr\xC3\xA8me"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(collapseWhitespace(c.text), c.expected) << "'" << c.text << "'";
}

TEST(HasVisibleText, WhiteSpaceAndNoBreakSpacesAreNotVisible)
{
    struct Case {
        std::string text;
        bool visible;
    };
    // A no-break space counts as invisible both as the single byte 0xA0 and as its UTF-8 pair.
    const Case cases[] = {
        {"", false},
        {" \t\n\v\f\r", false},
        {" \xA0 \xA0", false},
        {"\xC2\xA0\xC2\xA0 ", false},
        {" x ", true},
        {"\xC2\xA9", true}, // ©
        // Bytes that read as white space when taken as negative numbers and made positive
        {"\xF7", true},
        {"\xE0\xA4\x85", true}, // Devanagari letter a
        {"\xF6\xF5\xF4\xF3", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasVisibleText(c.text), c.visible) << "'" << c.text << "'";
}

} // namespace
