#include "ui/res/frame_menu.h"

#include "ui/res/command_ids.h"

#include <array>

namespace {

constexpr auto kFile = std::to_array<MenuEntry>({
    {kCmdNewChannel, "&New Channel...\tCtrl+N"},
    {kCmdNewFolder, "New &Folder...\tShift+Ctrl+N"},
    kMenuSeparator,
    {kCmdAppExit, "E&xit\tAlt+F4"},
});
constexpr auto kEdit = std::to_array<MenuEntry>({
    {kCmdEditCopy, "&Copy\tCtrl+C"},
    {kCmdEditPaste, "&Paste\tCtrl+V"},
    {kCmdEditDelete, "&Delete\tDel"},
    kMenuSeparator,
    {kCmdPreferences, "Pre&ferences...\tCtrl+,"},
});
constexpr auto kView = std::to_array<MenuEntry>({
    {kCmdViewToolbar, "&Toolbar"},
    {kCmdViewStatusBar, "&Status Bar"},
    {kCmdTicker, "Tic&ker\tCtrl+T"},
});
constexpr auto kControls = std::to_array<MenuEntry>({
    {kCmdRefresh, "&Refresh\tF5"},
    {kCmdRefreshChannel, "Refresh &Channel\tShift+F5"},
    {kCmdStartSchedule, "S&tart Schedule\tCtrl+F5"},
    {kCmdStop, "&Stop\tEsc"},
    kMenuSeparator,
    {kCmdEditSchedule, "&Edit Schedule..."},
    kMenuSeparator,
    {kCmdClearChannel, "Clear C&hannel\tCtrl+Shift+A"},
    {kCmdClearLibrary, "Cle&ar Library\tAlt+Ctrl+Shift+A"},
});
constexpr auto kHelp = std::to_array<MenuEntry>({
    {kCmdUpdate, "&Update"},
    kMenuSeparator,
    {kCmdAppAbout, "&About Zandrel..."},
    {kCmdHomePage, "&Home Page"},
});

constexpr auto kMenuBar = std::to_array<MenuBarEntry>({
    {"&File", kFile},
    {"&Edit", kEdit},
    {"&View", kView},
    {"&Controls", kControls},
    {"&Help", kHelp},
});

constexpr auto kAccelerators = std::to_array<AcceleratorEntry>({
    {kAccelCtrl | kAccelShift, 'A', kCmdClearChannel},
    {kAccelShift, kKeyF5, kCmdRefreshChannel},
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
