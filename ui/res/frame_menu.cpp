/*
 * Defines the main window's drop-down menus, menu bar and key table as constant arrays, and hands
 * out the bar and the keys as spans through mainMenuBar and mainAccelerators. The arrays are
 * constexpr at namespace scope, so the spans stay valid for the whole run.
 */
#include "ui/res/frame_menu.h"

#include "ui/res/command_ids.h"

#include "foundation/translation.h"

#include <array>

namespace {

// The "\t" part of a label is only the key text shown beside the entry; the key that works is the
// matching row of kAccelerators. Changing a shortcut means editing both, for example Ctrl+N here
// and {kAccelCtrl, 'N', kCmdNewChannel} below.
constexpr auto kFile = std::to_array<MenuEntry>({
    {kCmdNewChannel, N_("&New Channel...\tCtrl+N")},
    {kCmdNewFolder, N_("New &Folder...\tShift+Ctrl+N")},
    kMenuSeparator,
    {kCmdAppExit, N_("E&xit\tAlt+F4")},
});
constexpr auto kEdit = std::to_array<MenuEntry>({
    {kCmdEditCopy, N_("&Copy\tCtrl+C")},
    {kCmdEditPaste, N_("&Paste\tCtrl+V")},
    {kCmdEditDelete, N_("&Delete\tDel")},
    kMenuSeparator,
    {kCmdPreferences, N_("Pre&ferences...\tCtrl+,")},
});
constexpr auto kView = std::to_array<MenuEntry>({
    {kCmdViewToolbar, N_("&Toolbar")},
    {kCmdViewStatusBar, N_("&Status Bar")},
    {kCmdTicker, N_("Tic&ker\tCtrl+T")},
});
constexpr auto kControls = std::to_array<MenuEntry>({
    {kCmdRefresh, N_("&Refresh\tF5")},
    {kCmdRefreshChannel, N_("Refresh &Channel\tShift+F5")},
    {kCmdStartSchedule, N_("S&tart Schedule\tCtrl+F5")},
    {kCmdStop, N_("&Stop\tEsc")},
    kMenuSeparator,
    {kCmdEditSchedule, N_("&Edit Schedule...")},
    kMenuSeparator,
    {kCmdClearChannel, N_("Clear C&hannel\tCtrl+Shift+A")},
    {kCmdClearLibrary, N_("Cle&ar Library\tAlt+Ctrl+Shift+A")},
});
constexpr auto kHelp = std::to_array<MenuEntry>({
    {kCmdHelpIndex, N_("&Help Topics")},
    kMenuSeparator,
    {kCmdUpdate, N_("&Update")},
    kMenuSeparator,
    {kCmdAppAbout, N_("&About Zandrel...")},
    {kCmdHomePage, N_("&Home Page")},
});

// The menus appear on the bar in this order, and each title is paired with a span over one of the
// arrays above.
constexpr auto kMenuBar = std::to_array<MenuBarEntry>({
    {N_("&File"), kFile},
    {N_("&Edit"), kEdit},
    {N_("&View"), kView},
    {N_("&Controls"), kControls},
    {N_("&Help"), kHelp},
});

// Modifiers are OR-ed flags, so Alt+Ctrl+Shift+A is 1 | 4 | 2 = 7 with the key 'A'. Several rows
// may lead to one command: Ctrl+C and Ctrl+Insert both copy, and Ctrl+W and Ctrl+Q both exit.
constexpr auto kAccelerators = std::to_array<AcceleratorEntry>({
    {kAccelCtrl | kAccelShift, 'A', kCmdClearChannel},
    {kAccelShift, kKeyF5, kCmdRefreshChannel},
    {kAccelShift, kKeyF1, kCmdContextHelp},
    {kAccelCtrl | kAccelAlt | kAccelShift, 'A', kCmdClearLibrary},
    {kAccelCtrl, kKeyF5, kCmdStartSchedule},
    {0, kKeyEscape, kCmdStop},
    {0, kKeyF5, kCmdRefresh},
    {kAccelCtrl, 'C', kCmdEditCopy},
    {kAccelCtrl, kKeyInsert, kCmdEditCopy},
    {kAccelShift, kKeyDelete, kCmdEditCut},
    {kAccelCtrl, 'X', kCmdEditCut},
    {kAccelCtrl, 'V', kCmdEditPaste},
    {kAccelShift, kKeyInsert, kCmdEditPaste},
    {kAccelCtrl, kKeyComma, kCmdPreferences},
    {kAccelAlt, kKeyBack, kCmdEditUndo},
    {kAccelCtrl, 'Z', kCmdEditUndo},
    {kAccelCtrl, 'S', kCmdSaveLibrary},
    {0, kKeyF1, kCmdHelp},
    {kAccelCtrl, 'N', kCmdNewChannel},
    {kAccelCtrl | kAccelShift, 'N', kCmdNewFolder},
    {0, kKeyF6, kCmdNextPane},
    {kAccelShift, kKeyF6, kCmdPrevPane},
    {kAccelCtrl, 'T', kCmdTicker},
    {kAccelCtrl, 'W', kCmdAppExit},
    {kAccelCtrl, 'Q', kCmdAppExit},
});

} // namespace

std::span<const MenuBarEntry> mainMenuBar()
{
    return kMenuBar;
}

std::span<const AcceleratorEntry> mainAccelerators()
{
    return kAccelerators;
}
