#include "ui/res/menu_resources.h"

#include "ui/res/command_ids.h"

#include <array>

namespace {

constexpr MenuEntry kSeparator{0, {}};

constexpr auto kChannel = std::to_array<MenuEntry>({
    {kCmdOpenChannel, "&Open\tEnter"},
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    {kCmdCopyChannelLink, "Copy &Link"},
    {kCmdRefreshChannel, "&Refresh"},
    {kCmdEditDelete, "&Delete\tDel"},
    kSeparator,
    {kCmdChannelProperties, "&Properties\tAlt+Enter"},
});
constexpr auto kChannels = std::to_array<MenuEntry>({
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    {kCmdEditDelete, "&Delete\tDel"},
});
constexpr auto kChannelHtml = std::to_array<MenuEntry>({
    {kCmdCopyChannelLink, "Copy &Link"},
    kSeparator,
    {kCmdChannelProperties, "&Properties"},
});
constexpr auto kItem = std::to_array<MenuEntry>({
    {kCmdCopyItemLink, "Copy &Link"},
});
constexpr auto kChannelEmpty = std::to_array<MenuEntry>({
    {kCmdEditPaste, "&Paste\tCtrl+V"},
});
constexpr auto kFolder = std::to_array<MenuEntry>({
    {kCmdNewFolder, "&New Folder..."},
    {kCmdRenameFolder, "&Rename"},
    {kCmdEditDelete, "&Delete"},
    kSeparator,
    {kCmdFolderRefresh, "Re&fresh"},
    {kCmdFolderClear, "&Clear"},
});
constexpr auto kSysTray = std::to_array<MenuEntry>({
    {kCmdShowApp, "&Show Zandrel"},
    kSeparator,
    {kCmdAppExit, "E&xit\tAlt+F4"},
});
constexpr auto kMiniTicker = std::to_array<MenuEntry>({
    {kCmdCloseTicker, "&Close"},
});

} // namespace

std::span<const MenuEntry> findMenuResource(int id)
{
    switch (id) {
    case kMenuChannel:
        return kChannel;
    case kMenuChannels:
        return kChannels;
    case kMenuChannelHtml:
        return kChannelHtml;
    case kMenuItem:
        return kItem;
    case kMenuChannelEmpty:
        return kChannelEmpty;
    case kMenuFolder:
        return kFolder;
    case kMenuSysTray:
        return kSysTray;
    case kMenuMiniTicker:
        return kMiniTicker;
    default:
        return {};
    }
}
