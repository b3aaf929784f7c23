#include "ui/res/menu_resources.h"

#include "ui/res/command_ids.h"
#include "ui/res/resource_list.h"

#include <array>

namespace {

constexpr auto kChannel = std::to_array<MenuEntry>({
    {kCmdOpenChannel, "&Open\tEnter"},
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    {kCmdCopyChannelLink, "Copy &Link"},
    {kCmdRefreshChannel, "&Refresh"},
    {kCmdEditDelete, "&Delete\tDel"},
    kMenuSeparator,
    {kCmdChannelProperties, "&Properties\tAlt+Enter"},
});
constexpr auto kChannels = std::to_array<MenuEntry>({
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    {kCmdEditDelete, "&Delete\tDel"},
});
constexpr auto kChannelHtml = std::to_array<MenuEntry>({
    {kCmdCopyChannelLink, "Copy &Link"},
    kMenuSeparator,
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
    kMenuSeparator,
    {kCmdFolderRefresh, "Re&fresh"},
    {kCmdFolderClear, "&Clear"},
});
constexpr auto kSysTray = std::to_array<MenuEntry>({
    {kCmdShowApp, "&Show Zandrel"},
    kMenuSeparator,
    {kCmdAppExit, "E&xit\tAlt+F4"},
});
constexpr auto kMiniTicker = std::to_array<MenuEntry>({
    {kCmdCloseTicker, "&Close"},
});

constexpr auto kMenus = std::to_array<ResourceList<MenuEntry>>({
    {kMenuChannel, kChannel},
    {kMenuChannels, kChannels},
    {kMenuChannelHtml, kChannelHtml},
    {kMenuItem, kItem},
    {kMenuChannelEmpty, kChannelEmpty},
    {kMenuFolder, kFolder},
    {kMenuSysTray, kSysTray},
    {kMenuMiniTicker, kMiniTicker},
});

} // namespace

std::span<const MenuEntry> findMenuResource(int id)
{
    return findResourceList(kMenus, id);
}
