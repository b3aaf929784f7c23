// Opening an item from the headline page with the mouse: the desktop's opener is started for its address.
// When no browser can be started the user is told and the item stays unvisited; once one can, the item
// is opened and marked visited (its link turns from blue to magenta).
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/library_neighbours.h"
#include "tests/support/shown_channel_library.h"

#include <cstdlib>
#include <fstream>

namespace zandrel::test {
namespace {

constexpr const char *kAddress = "http://127.0.0.1:9/story-one";
// The colours of an item's "More..." link: unvisited, visited.
constexpr unsigned kBlue = 0x0000ff;

class OpenItemInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        makeShownChannelLibrary(databaseFile(), "Daily", "http://127.0.0.1:9/feed",
                                {{"Story one", "What happened.", kAddress, 1170000000}});
    }

    // Both openers of the desktop (xdg-open, then gio) as scripts in the program's PATH.
    void installOpeners(const std::string &body)
    {
        for (const char *name : {"xdg-open", "gio"}) {
            const std::filesystem::path script = home_.home() / "bin" / name;
            std::ofstream(script) << "#!/bin/sh\n" << body;
            std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        }
    }

    bool visited()
    {
        return scalar(databaseFile(),
                      std::string("SELECT visited FROM items WHERE url = '") + kAddress + "'") == 1;
    }

    // The first pixel of the colour in the left part of the headline page (where the item's "More..."
    // link is), searched row by row.
    std::optional<ScreenPoint> findColour(unsigned colour)
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *page = s.find("control", {{"class", "wxWebViewWebKit"}});
        if (page == nullptr)
            return std::nullopt;
        const ScreenRect area = page->rect();
        for (int top = area.y; top < area.y + std::min(area.height, 200); ++top)
            for (int left = area.x; left < area.x + std::min(area.width, 80); left += 2)
                if (nearColour(x().pixel({left, top}), colour))
                    return ScreenPoint{left, top};
        return std::nullopt;
    }

    std::optional<ScreenPoint> waitForColour(unsigned colour)
    {
        for (int i = 0; i < 50; ++i) {
            if (std::optional<ScreenPoint> found = findColour(colour))
                return found;
            XSession::settle(200ms);
        }
        ADD_FAILURE() << "no pixel of colour " << std::hex << colour << " in the headline page";
        screenshot("no-colour");
        return std::nullopt;
    }
};

TEST_F(OpenItemInput, WithoutABrowserTheUserIsToldAndTheItemStaysUnvisitedThenItOpens)
{
    installOpeners("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    startProgram();
    const std::optional<ScreenPoint> link = waitForColour(kBlue);
    ASSERT_TRUE(link);
    screenshot("page");

    x().click(*link);
    const SnapshotRecord message = waitForMessage("no web browser");
    screenshot("not-opened");
    EXPECT_EQ(message.text("title"), "Zandrel");
    EXPECT_FALSE(visited());
    x().key("Return");
    waitUntil(
        [](const WindowSnapshot &s) {
            return s.find("window", {{"modal", "1"}}) == nullptr;
        },
        "the message closed");
    EXPECT_TRUE(findColour(kBlue)) << "the link still looks unvisited";
    EXPECT_FALSE(visited());

    // A desktop that can open links: the address reaches it and the item is visited.
    installOpeners("echo \"$@\" >> '" + openedAddresses().string() + "'\n");
    x().click(*link);
    // A visited link takes the visited colour (the theme's, where magenta does not read on the page).
    bool unvisitedGone = false;
    for (int i = 0; i < 50 && !unvisitedGone; ++i) {
        unvisitedGone = !findColour(kBlue).has_value();
        if (!unvisitedGone)
            XSession::settle(200ms);
    }
    ASSERT_TRUE(unvisitedGone) << "the link still looks unvisited";
    screenshot("opened");
    // The mark is stored off the window's thread, a moment after the page shows it.
    waitUntil([&](const WindowSnapshot &) { return visited(); }, "the item stored visited");
    std::ifstream opened(openedAddresses());
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, kAddress);
    EXPECT_EQ(snap().find("window", {{"modal", "1"}}), nullptr) << "nothing to tell";
}

} // namespace
} // namespace zandrel::test
