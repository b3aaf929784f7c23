/*
 * Checks the Clipboard wrapper against the system clipboard. Its constructor opens the clipboard
 * and its destructor closes it, so a second instance made while one lives throws
 * std::runtime_error with "Cannot open clipboard". Texts with query characters, multibyte UTF-8, a
 * newline and a tab must come back byte for byte, and an empty clipboard makes getText return
 * false without touching its output.
 */
#include "foundation/zk/clipboard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <wx/clipbrd.h>

namespace zandrel {
namespace {

class ClipboardText : public testing::TestWithParam<std::string> {};

TEST_P(ClipboardText, RoundTripsThroughTheSystemClipboard)
{
    {
        Clipboard clipboard;
        ASSERT_TRUE(clipboard.setText(GetParam()));
    }
    std::string read = "unchanged";
    Clipboard clipboard;
    ASSERT_TRUE(clipboard.getText(read));
    EXPECT_EQ(read, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, ClipboardText,
                         testing::Values(std::string("https://example.org/feed.xml?a=1&b=2"),
                                         std::string("Gr\xC3\xBC\xC3\x9F"
                                                     "e \xE2\x9C\x93 \xF0\x9F\x93\xB0 feed"),
                                         std::string("two\nlines\twith tab")));

TEST(Clipboard, SecondOpenWhileOpenThrows)
{
    Clipboard first;
    try {
        Clipboard second;
        FAIL() << "the clipboard is already open";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Cannot open clipboard");
    }
}

TEST(Clipboard, ClosesOnDestructionSoItCanBeOpenedAgain)
{
    {
        Clipboard once;
    }
    EXPECT_NO_THROW(Clipboard again);
}

TEST(Clipboard, EmptyClipboardLeavesOutputUnchanged)
{
    Clipboard clipboard;
    // The clipboard is emptied through wxWidgets while the wrapper holds it open.
    wxTheClipboard->Clear();
    std::string read = "unchanged";
    EXPECT_FALSE(clipboard.getText(read));
    EXPECT_EQ(read, "unchanged");
}

} // namespace
} // namespace zandrel
