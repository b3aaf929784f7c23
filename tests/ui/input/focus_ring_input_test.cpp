// Where the keyboard focus is, a user sees it, in the light, dark and high-contrast themes: the Tab key
// moved onto a link of the headline page, or onto the highlight colour button of Preferences, changes
// what is drawn there, and the change stands out from what was drawn before by 3:1 or more (what a focus
// indicator needs to be seen), on the highlight of new items as on the page.
#include "tests/ui/input/theme_params.h"
#include "tests/ui/input/three_channel_window_test.h"

#include "foundation/theme_colours.h"
#include "ui/res/dialog_resources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace zandrel::test {
namespace {

// What a focus indicator must reach against what lies under or beside it.
constexpr double kIndicatorContrast = 3.0;

struct Changes {
    int any = 0;      // pixels that differ at all
    int standOut = 0; // of those drawn over the background, the ones at 3:1 or more from it
};

// The pixels that changed; an indicator is judged where it lies on the background round what it marks
// (the colour most of the changed pixels had before), not where it crosses the text.
Changes changesBetween(const ScreenImage &before, const ScreenImage &after)
{
    Changes changes;
    if (before.width != after.width || before.height != after.height)
        return changes;
    std::map<unsigned, int> underChanges;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
        if (before.pixels[i] != after.pixels[i]) {
            ++changes.any;
            ++underChanges[before.pixels[i] & 0xffffffU];
        }
    if (underChanges.empty())
        return changes;
    const unsigned background =
        std::max_element(underChanges.begin(), underChanges.end(), [](const auto &a, const auto &b) {
            return a.second < b.second;
        })->first;
    for (std::size_t i = 0; i < before.pixels.size(); ++i)
        if (before.pixels[i] != after.pixels[i] && (before.pixels[i] & 0xffffffU) == background &&
            contrastRatio(Rgb::fromHex(background), Rgb::fromHex(after.pixels[i] & 0xffffffU)) >=
                kIndicatorContrast)
            ++changes.standOut;
    return changes;
}

class FocusRingInput : public ThreeChannelWindowTest, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        serveThreeChannels();
        startProgram({}, {{"GTK_THEME", GetParam()}});
    }

    // A picture of a part of the screen, named after the test and the step.
    void shoot(const std::string &step, ScreenRect area)
    {
        const std::filesystem::path file = screenshotPath(step);
        std::filesystem::create_directories(file.parent_path());
        x().screenshot(file, area);
    }
};

TEST_P(FocusRingInput, TheLinkTheTabKeyReachesInThePageShowsItsFocus)
{
    // Alpha's one item is new: its links lie on the highlight of new items.
    const SnapshotRecord page = showChannelPage("Alpha");
    const ScreenRect area{page.rect().x, page.rect().y, page.rect().width - 20, page.rect().height};
    // From the channel list the Tab key goes to the page, then to its first link: the first Tab that
    // changes what the page shows put the focus on a link.
    Changes changes;
    for (int press = 0; press < 4 && changes.any == 0; ++press) {
        waitForQuiet();
        const ScreenImage before = x().grab(area);
        shoot("page-before", area);
        x().key("Tab");
        XSession::settle(700ms);
        changes = changesBetween(before, x().grab(area));
    }
    shoot("page-link-focused", area);
    ASSERT_GT(changes.any, 0) << "no Tab changed the page: no link took the focus";
    // A ring two pixels wide round a word of a few letters: well over forty pixels.
    EXPECT_GE(changes.standOut, 40) << "the focused link's ring does not stand out (" << changes.any
                                    << " pixels changed)";
}

TEST_P(FocusRingInput, TheColourButtonOfPreferencesShowsItsFocus)
{
    x().key("ctrl+comma");
    waitForWindow("Preferences");
    waitForQuiet();
    const auto colourButton = [](const WindowSnapshot &s) -> const SnapshotRecord * {
        const SnapshotRecord *dialog = s.window("Preferences");
        return dialog != nullptr
                   ? s.findIn(*dialog, "control", {{"id", std::to_string(kIdHiliteColour)}, {"shown", "1"}})
                   : nullptr;
    };
    std::optional<SnapshotRecord> button;
    waitUntil(
        [&](const WindowSnapshot &s) {
            const SnapshotRecord *found = colourButton(s);
            if (found != nullptr)
                button = *found;
            return found != nullptr && !found->flag("focus");
        },
        "the highlight colour button shown without the focus");
    const ScreenRect area = button->rect();
    const ScreenImage before = x().grab(area);
    shoot("colour-button-before", area);
    // Tab by Tab to the button, as a user goes through the dialog.
    bool focused = false;
    for (int press = 0; press < 20 && !focused; ++press) {
        x().key("Tab");
        XSession::settle(300ms);
        focused = program().waitFor(
            [&](const WindowSnapshot &s) {
                const SnapshotRecord *found = colourButton(s);
                return found != nullptr && found->flag("focus");
            },
            500ms);
    }
    ASSERT_TRUE(focused) << "the Tab key never reached the colour button";
    XSession::settle(300ms);
    shoot("colour-button-focused", area);
    const Changes changes = changesBetween(before, x().grab(area));
    EXPECT_GE(changes.standOut, 20) << "the focused colour button looks as it did without the focus ("
                                    << changes.any << " pixels changed)";
    x().key("Escape");
    EXPECT_TRUE(waitForWindowGone("Preferences"));
}

INSTANTIATE_TEST_SUITE_P(Themes, FocusRingInput, checkedThemes(), themeParamName);

} // namespace
} // namespace zandrel::test
