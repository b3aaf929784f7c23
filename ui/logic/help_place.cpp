/*
 * Picks the help page for a part of the main window, or for a page number of the import dialog,
 * with two plain switches.
 */
#include "ui/logic/help_place.h"

#include "foundation/help_topics.h"

const char *helpPageOf(HelpPlace place)
{
    switch (place) {
    case HelpPlace::libraryTree:
        return help_page::kLibraryTree;
    case HelpPlace::channelList:
        return help_page::kChannelList;
    case HelpPlace::headlinePage:
        return help_page::kHeadlinePage;
    case HelpPlace::channelBanner:
        return help_page::kChannelBanner;
    case HelpPlace::ticker:
        return help_page::kTicker;
    case HelpPlace::mainWindow:
        break;
    }
    return help_page::kMainWindow;
}

const char *importDialogHelpPage(unsigned page)
{
    switch (page) {
    case 1:
        return help_page::kAddFile;
    case 2:
        return help_page::kAddFolder;
    // Page 0 and any number above 2 both give the address page.
    default:
        return help_page::kAddUrl;
    }
}
