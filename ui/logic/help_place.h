#pragma once
// Which page of the help document answers a request for help: F1 in the main window (its own page),
// a click in context-help mode (Shift+F1) on a part of the window (that part's page), and F1 or "?" on a
// page of "Add New Channel" (the page in front).

// The parts of the main window a context-help click can land on, and the ticker.
enum class HelpPlace { mainWindow, libraryTree, channelList, headlinePage, channelBanner, ticker };

// The help document's page (a file name of foundation/help_topics.h) of a part of the main window.
const char *helpPageOf(HelpPlace place);

// The page of "Add New Channel" for its page number: 0 URL, 1 File, 2 Folder (another number: URL).
const char *importDialogHelpPage(unsigned page);
