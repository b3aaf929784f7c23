// Channel Properties and the two windows it opens, driven by keys and clicks: Enter confirms and Esc
// cancels the properties; View Source shows long lines under a horizontal scroll bar and closes with
// Enter or Esc; the definition editor cancels with Esc and takes Enter as a line break.
#include "tests/ui/input/library_window_test.h"

namespace zandrel::test {
namespace {

constexpr int kIdTitle = 1023;
constexpr int kIdSourceText = 1301;
constexpr int kIdDefinitionText = 1043;

class ChannelPropertiesInput : public LibraryWindowTest {};

TEST_F(ChannelPropertiesInput, EnterConfirmsTheChangedTitleAndEscLeavesIt)
{
    startOnLibrary();
    for (const char *key : {"Escape", "Return"}) {
        SCOPED_TRACE(key);
        openChannelProperties(0);
        const std::optional<SnapshotRecord> title = controlWithId("Channel Properties", kIdTitle);
        ASSERT_TRUE(title.has_value());
        EXPECT_EQ(title->text("value"), "Daily");
        retype("Channel Properties", kIdTitle, "Morning");
        x().key(key);
        waitForWindowGone("Channel Properties");
    }
    waitUntil([&](const WindowSnapshot &) { return channelName(daily_) == "Morning"; }, "the title stored");
}

TEST_F(ChannelPropertiesInput, ViewSourceScrollsLongLinesSidewaysAndClosesWithEnterOrEsc)
{
    startOnLibrary();
    openChannelProperties(0);
    clickControl("Channel Properties", "View Source");
    waitForWindow("Daily");
    XSession::settle(500ms);
    std::optional<SnapshotRecord> text = controlWithId("Daily", kIdSourceText);
    ASSERT_TRUE(text.has_value());
    // A scroll bar the user sees, not one that shows only under the pointer.
    EXPECT_TRUE(text->flag("hscroll")) << text->describe();
    EXPECT_FALSE(text->flag("overlay")) << text->describe();
    EXPECT_EQ(text->number("hpos"), 0);
    screenshot("source");
    // A click near the right end of the bar, at the text box's bottom edge, scrolls the text sideways.
    const ScreenRect box = text->rect();
    x().click({box.x + box.width - 40, box.y + box.height - 5});
    waitUntil(
        [&](const WindowSnapshot &) {
            text = controlWithId("Daily", kIdSourceText);
            return text.has_value() && text->number("hpos") > 0;
        },
        "the text scrolled sideways");

    x().key("Return");
    waitForWindowGone("Daily");
    EXPECT_TRUE(snap().window("Channel Properties") != nullptr);
    clickControl("Channel Properties", "View Source");
    waitForWindow("Daily");
    x().key("Escape");
    waitForWindowGone("Daily");
    EXPECT_TRUE(snap().window("Channel Properties") != nullptr);
}

TEST_F(ChannelPropertiesInput, TheDefinitionEditorTakesEnterAsALineBreakAndCancelsWithEsc)
{
    startOnLibrary();
    openChannelProperties(1);
    clickControl("Channel Properties", "Edit Data...");
    waitForWindow("Edit Channel Data");
    clickId("Edit Channel Data", kIdDefinitionText);
    x().key("ctrl+End");
    x().key("Return");
    x().type("more");
    waitUntil(
        [&](const WindowSnapshot &) {
            const std::optional<SnapshotRecord> text = controlWithId("Edit Channel Data", kIdDefinitionText);
            return text.has_value() && text->text("value").ends_with(" more");
        },
        "a new line typed in the editor");
    EXPECT_TRUE(snap().window("Edit Channel Data") != nullptr);
    x().key("Escape");
    waitForWindowGone("Edit Channel Data");
    // Back in the properties, which Esc cancels too.
    x().key("Escape");
    waitForWindowGone("Channel Properties");
}

} // namespace
} // namespace zandrel::test
