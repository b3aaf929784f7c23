/*
 * Checks displayText, which turns arbitrary bytes into one line of valid UTF-8: line breaks and
 * tabs become blanks, the ends are trimmed, invalid bytes become U+FFFD and long text is cut with
 * an ellipsis.
 */
#include "ui/logic/display_text.h"

#include "foundation/ustring.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayText, OneValidLineCutWithoutSplittingACharacter)
{
    struct Case {
        const char *name;
        std::string text;
        // max counts characters, not bytes, and the ellipsis is one of them: "abcdefgh" with 5
        // keeps four letters plus "…", and four two-byte "é" with 3 keep two.
        std::size_t max;
        std::string want;
    } cases[] = {
        {"plain", "Channel", 512, "Channel"},
        {"line breaks and tabs become blanks, edges trimmed", "\n Top\tstory\r\n", 512, "Top story"},
        {"invalid bytes repaired",
         "a\xFF"
         "b",
         512,
         "a\xEF\xBF\xBD"
         "b"},
        {"cut with an ellipsis", "abcdefgh", 5, "abcd\xE2\x80\xA6"},
        {"a multi-byte character is never split", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3,
         "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
        {"only blanks", " \n\t ", 512, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(displayText(c.text, c.max), c.want);
    }
}

TEST(DisplayText, AHugeTitleIsCutToTheLimit)
{
    // One mebibyte of ASCII, cut by the default limit, must come out at exactly kMaxDisplayChars
    // characters.
    const std::string huge(1 << 20, 'x');
    const std::string shown = displayText(huge);
    EXPECT_EQ(utf8Length(shown), kMaxDisplayChars);
}

} // namespace
