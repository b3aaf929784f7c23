/*
 * Defines the context menus as constant arrays and finds one by its resource id. Each menu is an
 * array of MenuEntry, and kMenus pairs every menu id with its array. findMenuResource hands that
 * table to findResourceList, which returns the entries as a span that stays valid for the whole
 * run.
 */
#include "ui/res/menu_resources.h"

#include "ui/res/command_ids.h"

#include "foundation/translation.h"
#include "ui/res/resource_list.h"

#include <array>

namespace {

constexpr auto kChannel = std::to_array<MenuEntry>({
    {kCmdOpenChannel, N_("&Open\tEnter")},
    {kCmdEditCopy, N_("&Copy\tCtrl+C")},
    {kCmdCopyChannelLink, N_("Copy &Link")},
    {kCmdRefreshChannel, N_("&Refresh")},
    {kCmdEditDelete, N_("&Delete\tDel")},
    kMenuSeparator,
    {kCmdChannelProperties, N_("&Properties\tAlt+Enter")},
});
constexpr auto kChannels = std::to_array<MenuEntry>({
    {kCmdEditCopy, N_("&Copy\tCtrl+C")},
    {kCmdEditDelete, N_("&Delete\tDel")},
});
// Holds the same two commands as kChannel's Copy Link and Properties, but their labels carry no
// key texts.
constexpr auto kChannelHtml = std::to_array<MenuEntry>({
    {kCmdCopyChannelLink, N_("Copy &Link")},
    kMenuSeparator,
    {kCmdChannelProperties, N_("&Properties")},
});
constexpr auto kItem = std::to_array<MenuEntry>({
    {kCmdCopyItemLink, N_("Copy &Link")},
});
constexpr auto kChannelEmpty = std::to_array<MenuEntry>({
    {kCmdEditPaste, N_("&Paste\tCtrl+V")},
});
constexpr auto kFolder = std::to_array<MenuEntry>({
    {kCmdNewFolder, N_("&New Folder...")},
    {kCmdRenameFolder, N_("&Rename")},
    {kCmdEditDelete, N_("&Delete")},
    kMenuSeparator,
    {kCmdFolderRefresh, N_("Re&fresh")},
    {kCmdFolderClear, N_("&Clear")},
});
constexpr auto kSysTray = std::to_array<MenuEntry>({
    {kCmdShowApp, N_("&Show Zandrel")},
    kMenuSeparator,
    {kCmdAppExit, N_("E&xit\tAlt+F4")},
});
constexpr auto kMiniTicker = std::to_array<MenuEntry>({
    {kCmdCloseTicker, N_("&Close")},
});

// Each id belongs here once. The search returns the first list whose id matches, and an id left
// out makes findMenuResource return an empty span.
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

// Searches the eight lists in order, comparing ids.
std::span<const MenuEntry> findMenuResource(int id)
{
    return findResourceList(kMenus, id);
}
