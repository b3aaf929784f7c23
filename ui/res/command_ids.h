#pragma once
// Command ids of the main program's menus, accelerators, tool bars and context menus. The numbers are
// the program's own and stay fixed: menus, tool bars and posted commands refer to them.

// Frame and views.
inline constexpr int kCmdRefresh = 32776;
inline constexpr int kCmdNoOp = 32781;
inline constexpr int kCmdNewChannel = 32788;
inline constexpr int kCmdPreferences = 32789;
inline constexpr int kCmdNewFolder = 32792;
inline constexpr int kCmdStop = 32797;
inline constexpr int kCmdClearLibrary = 32801;
inline constexpr int kCmdSaveLibrary = 32807;
inline constexpr int kCmdUpdate = 32812;
inline constexpr int kCmdChannelProperties = 32813;
inline constexpr int kCmdOpenChannel = 32814;
inline constexpr int kCmdDeleteChannel = 32815;
inline constexpr int kCmdRefreshChannel = 32816;
inline constexpr int kCmdCopyChannelLink = 32818;
inline constexpr int kCmdCopyItemLink = 32820;
inline constexpr int kCmdRenameFolder = 32831;
inline constexpr int kCmdShowApp = 32834;
inline constexpr int kCmdFolderRefresh = 32835;
inline constexpr int kCmdFolderClear = 32836;
inline constexpr int kCmdStartSchedule = 32840;
inline constexpr int kCmdEditSchedule = 32843;
inline constexpr int kCmdClearChannel = 32854;
inline constexpr int kCmdChannelMenu = 32856;
inline constexpr int kCmdCloseTicker = 32865;
inline constexpr int kCmdTicker = 32866;
inline constexpr int kCmdHomePage = 32868;
inline constexpr int kCmdImportXmlLibrary = 32873;

// The standard commands the framework numbers itself.
inline constexpr int kCmdEditDelete = 57632;
inline constexpr int kCmdEditCopy = 57634;
inline constexpr int kCmdEditCut = 57635;
inline constexpr int kCmdEditPaste = 57637;
inline constexpr int kCmdEditUndo = 57643;
inline constexpr int kCmdAppAbout = 57664;
inline constexpr int kCmdAppExit = 57665;
inline constexpr int kCmdHelpIndex = 57666;
inline constexpr int kCmdHelpFinder = 57667;
inline constexpr int kCmdContextHelp = 57669;
inline constexpr int kCmdHelp = 57670;
inline constexpr int kCmdDefaultHelp = 57671;
inline constexpr int kCmdNextPane = 57680;
inline constexpr int kCmdPrevPane = 57681;
inline constexpr int kCmdViewToolbar = 59392;
inline constexpr int kCmdViewStatusBar = 59393;

// The headline control's window id inside its pane.
inline constexpr int kHeadlineControlId = 101;
