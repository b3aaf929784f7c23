/*
 * Checks the resource lookups behind the menus, tool bars, HTML pages and status bar. It covers
 * string texts and command tips and prompts by id, the placeholders each HTML template must carry,
 * menu entries by menu id, and each tool bar's command sequence with icons and tips. Each lookup
 * is also probed with an id it does not hold, which must give an empty result rather than fail.
 */
#include "ui/res/frame_menu.h"
#include "ui/res/html_resources.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"
#include "ui/res/svg_resources.h"
#include "ui/res/tool_bar_resources.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StringTable, TextsByIdAndCommandPrompts)
{
    EXPECT_EQ(loadString(kStrLock), "Lock ");
    EXPECT_EQ(loadString(kStrUnlock), "Unlock ");
    EXPECT_EQ(loadString(kStrStateUpToDate), "Up to date");
    EXPECT_EQ(loadString(kStrLoadingLibrary), "Loading library...");
    // The queue pane text is checked only by its length, 43 characters.
    EXPECT_EQ(loadString(kStrQueuePane).size(), 43u);
    // Ids that hold no string, small or large, give an empty string.
    EXPECT_EQ(loadString(1), "");
    EXPECT_EQ(loadString(99999), "");
    EXPECT_EQ(loadCommandTip(32816), "Refresh Channel");
    EXPECT_EQ(loadCommandPrompt(32816), "Refresh the channel shown");
    // kStrLock holds a text but no tip, so a tip lookup does not fall back to the plain string of
    // the same id.
    EXPECT_EQ(loadCommandTip(kStrLock), "");
}

// The status bar shows the prompt of the highlighted menu item; an item without one would blank it.
TEST(StringTable, EveryMenuBarCommandHasAPrompt)
{
    // Separators carry no command and are skipped; a failure names the menu and the item so the
    // missing prompt can be found.
    for (const MenuBarEntry &menu : mainMenuBar())
        for (const MenuEntry &item : menu.items)
            if (!item.isSeparator())
                EXPECT_FALSE(loadCommandPrompt(item.command).empty()) << menu.title << " " << item.label;
}

TEST(HtmlResources, TemplatesCarryTheirPlaceholders)
{
    const std::string page = loadHtmlResource(kHtmlHeadlinePage);
    for (const char *placeholder : {"%font%", "%fontsize%", "%itemhilitecolor%", "%body%", "%pagetitle%"})
        EXPECT_NE(page.find(placeholder), std::string::npos) << placeholder;
    const std::string item = loadHtmlResource(kHtmlHeadlineItem);
    for (const char *placeholder : {"%iid%", "%title%", "%subtitle%", "%unvisited%", "%new%", "%locktext%",
                                    "%time%", "%url_enc%", "%url%"})
        EXPECT_NE(item.find(placeholder), std::string::npos) << placeholder;
    // An id with no HTML resource gives an empty page.
    EXPECT_EQ(loadHtmlResource(134), "");
}

TEST(MenuResources, HeadlineMenus)
{
    ASSERT_EQ(findMenuResource(kMenuItem).size(), 1u);
    EXPECT_EQ(findMenuResource(kMenuItem)[0].command, 32820);
    EXPECT_EQ(findMenuResource(kMenuItem)[0].label, "Copy &Link");
    ASSERT_EQ(findMenuResource(kMenuChannelHtml).size(), 3u);
    // The middle one of the three entries is a separator.
    EXPECT_TRUE(findMenuResource(kMenuChannelHtml)[1].isSeparator());
    EXPECT_TRUE(findMenuResource(0).empty());
}

TEST(ToolBarResources, EveryButtonHasAnIconAndATip)
{
    // Each bar lists its expected commands in order, with 0 where a separator stands; separators
    // need neither an icon nor a tip.
    const struct {
        int id;
        std::vector<int> commands;
    } bars[] = {
        {kToolBarMain, {32797, 0, 32812}},
        {kToolBarLibrary, {32792, 32776}},
        {kToolBarChannelList, {32788, 32776}},
        {kToolBarHeadlines, {32816, 32854, 32815, 32856}},
    };
    for (const auto &bar : bars) {
        const auto entries = findToolBarResource(bar.id);
        // ASSERT rather than EXPECT, because the loop below indexes bar.commands by the entries'
        // positions and needs the sizes to match.
        ASSERT_EQ(entries.size(), bar.commands.size()) << bar.id;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].command, bar.commands[i]) << bar.id << " #" << i;
            if (entries[i].isSeparator())
                continue;
            EXPECT_FALSE(loadSvgResource(entries[i].icon).empty()) << entries[i].icon;
            EXPECT_FALSE(loadCommandTip(entries[i].command).empty()) << entries[i].command;
        }
    }
    // Tool bar id 0 is unknown and gives no entries.
    EXPECT_TRUE(findToolBarResource(0).empty());
}

} // namespace
