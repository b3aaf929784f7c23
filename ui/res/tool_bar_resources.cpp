/*
 * Each tool bar is a constant array of buttons, in the order they appear. A single table pairs
 * every array with its resource id, and findToolBarResource looks the id up in that table through
 * findResourceList.
 */
#include "ui/res/tool_bar_resources.h"

#include "ui/res/command_ids.h"
#include "ui/res/resource_list.h"

#include <array>

namespace {

// kToolBarSeparator has command 0, so it splits Stop from Update instead of making a third button.
constexpr auto kMain = std::to_array<ToolBarEntry>({
    {kCmdStop, "TOOLBAR_STOP"},
    kToolBarSeparator,
    {kCmdUpdate, "TOOLBAR_UPDATE"},
});
constexpr auto kLibrary = std::to_array<ToolBarEntry>({
    {kCmdNewFolder, "TOOLBAR_NEW_FOLDER"},
    {kCmdRefresh, "TOOLBAR_REFRESH"},
});
constexpr auto kChannelList = std::to_array<ToolBarEntry>({
    {kCmdNewChannel, "TOOLBAR_NEW_CHANNEL"},
    {kCmdRefresh, "TOOLBAR_REFRESH"},
});
constexpr auto kHeadlines = std::to_array<ToolBarEntry>({
    {kCmdRefreshChannel, "HEADLINE_REFRESH"},
    {kCmdClearChannel, "HEADLINE_CLEAR"},
    {kCmdDeleteChannel, "HEADLINE_DELETE"},
    {kCmdChannelMenu, "HEADLINE_MENU"},
});

// A new tool bar needs both its array above and a row here; an id left out of this table gets no
// buttons.
constexpr auto kToolBars = std::to_array<ResourceList<ToolBarEntry>>({
    {kToolBarMain, kMain},
    {kToolBarLibrary, kLibrary},
    {kToolBarChannelList, kChannelList},
    {kToolBarHeadlines, kHeadlines},
});

} // namespace

std::span<const ToolBarEntry> findToolBarResource(int id)
{
    return findResourceList(kToolBars, id);
}
