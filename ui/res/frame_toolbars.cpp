/*
 * Maps each tool bar id to a constant array of its buttons, returned as a span that stays valid
 * for the whole run.
 */
#include "ui/res/frame_toolbars.h"

#include "ui/res/command_ids.h"

#include <array>

namespace {

constexpr auto kMain = std::to_array<ToolBarButton>({
    {kCmdStop, "STOP"},
    {0, {}},
    {kCmdUpdate, "UPDATE"},
});
constexpr auto kLibrary = std::to_array<ToolBarButton>({
    {kCmdNewFolder, "NEW_FOLDER"},
    {kCmdRefresh, "REFRESH"},
});
constexpr auto kChannels = std::to_array<ToolBarButton>({
    {kCmdNewChannel, "NEW_CHANNEL"},
    {kCmdRefresh, "REFRESH"},
});
constexpr auto kHeadlines = std::to_array<ToolBarButton>({
    {kCmdRefreshChannel, "HEADLINE_REFRESH"},
    {kCmdClearChannel, "HEADLINE_CLEAR"},
    {kCmdDeleteChannel, "HEADLINE_DELETE"},
    {kCmdChannelMenu, "HEADLINE_MENU"},
});

} // namespace

std::span<const ToolBarButton> findFrameToolBar(int id)
{
    switch (id) {
    case kToolBarMain:
        return kMain;
    case kToolBarLibrary:
        return kLibrary;
    case kToolBarChannels:
        return kChannels;
    case kToolBarHeadlines:
        return kHeadlines;
    // An unknown id yields an empty span, so the caller gets no buttons.
    default:
        return {};
    }
}
