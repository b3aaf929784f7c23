#include "ui/res/string_table.h"

#include "ui/res/command_ids.h"

#include "foundation/string_table.h"

#include <array>

namespace {

// Sorted by id.
constexpr auto kEntries = std::to_array<StringTable::Entry>({
    {kStrSocketsFailed, "Windows sockets initialization failed."},
    {kStrOutOfMemory, "Out of memory."},
    {kStrDeleteChannelFromLibrary, "Do you want to delete channel \"%s\" from the library?"},
    {kStrLibrary, "Library"},
    {kStrColumnName, "Name"},
    {kStrLastUpdated, "Last updated"},
    {kStrAppTitle, "Zandrel"},
    {kStrQueuedChannels, "Queued %lu channel(s)"},
    {kStrScheduleFailed, "Schedule cannot be started due to an error."},
    {kStrTypeRss, "RSS"},
    {kStrTypeUnknown, "???"},
    {kStrDeleteSelectedFromLibrary, "Do you want to delete the selected channels from the library?"},
    {kStrNotSet, "(not set)"},
    {kStrDeleteChannelFromFolder, "Do you want to delete channel \"%s\" from folder \"%s\"?"},
    // The %s is the support contact address, a setting of the program.
    {kStrFatalError, "Zandrel has experienced an unrecoverable error and needs to close. If this happens "
                     "regularly, please contact %s for help. Sorry for the inconvenience."},
    {kStrDeleteSelectedFromFolder, "Do you want to delete the selected channels from folder \"%s\"?"},
    {kStrStateIdle, "Idle"},
    {kStrStateUpdating, "Updating"},
    {kStrStateError, "Error"},
    {kStrStateUpToDate, "Up to date"},
    {kStrHomePage, "https://zandrel.example.org/"},
    {kStrTypeRdf, "RDF"},
    {kStrTypeAtom, "Atom"},
    // Status bar placeholders: their length sizes the panes.
    {kStrQueuePane, "                                           "},
    {kStrLock, "Lock "},
    {kStrUnreadItems, "%lu unread items"},
    {kStrNoUnreadItems, "No unread items"},
    {kStrUnlock, "Unlock "},
    {kStrUnreadItem, "%lu unread item"},
    {kStrDatabaseExists, "Database exists. Overwrite?"},
    {kStrCannotLaunchUpdater, "Cannot launch updater application"},
    {kStrPleaseWaitDots, "Please wait..."},
    {kStrImportFilter, "All Supported Files|*.qel;*.qelx;*.opml;*.xml|Zandrel Channels (*.qel)|*.qel|Zandrel "
                       "XML Channels (*.qelx)|*.qelx|OPML Files (*.opml)|*.opml|XML Files (*.xml)|*.xml|All "
                       "Files (*.*)|*.*||"},
    {kStrUpgradingData, "Upgrading data..."},
    {kStrClearLibraryQuestion,
     "Do you really want to delete all items from all channels, preserving locked items only?"},
    {kStrUnknownFormat, "Unable to import file because the format is unknown."},
    {kStrCannotAddChannel, "Unable to add new channel to the library"},
    {kStrTypeQel, "QEL"},
    {kStrAddToFolder, "&Add to \"%s\""},
    {kStrDeleteFolder, "Do you want to delete folder \"%s\" from the library?"},
    {kStrPleaseWait, "Please Wait"},
    {kStrChooseChannelFolder, "Choose Channel Folder"},
    {kStrSelectChannelDirectory, "Select a directory containing channel files"},
    {kStrScanningFolders, "Scanning folders, found %u channel(s)..."},
    {kStrNothingToImport, "Nothing to import."},
    {kStrTipUpdating, "Updating - %s"},
    {kStrTipUpdatingUnread, "Updating - %s - %lu Unread"},
    {kStrTipIdle, "%s"},
    {kStrTipUnread, "%s - %lu Unread"},
    {kStrCaptionChannels, "Channels"},
    {kStrCaptionLibrary, "Library"},
    {kStrCaptionHeadlines, "Headlines"},
    {kStrOpmlOutlineName, "OPML outline \"%s\""},
    {kStrOpmlOutline, "OPML outline"},
    {kStrContentNotRecognised, "Content not recognised"},
    {kStrRssFeed, "RSS Feed"},
    {kStrRdfFeed, "RDF Feed"},
    {kStrAtomFeed, "Atom Feed"},
    {kStrDay, "Day"},
    {kStrWorkingDay, "Working day"},
    {kStrHour, "Hour"},
    {kStrRefreshIn, "Refresh in %s"},
    {kStrTimeSpanFormat, "%D.%H:%M:%S"},
    {kStrDatabaseException, "Zandrel Database Exception"},
    {kStrSchedulePane, "                                           "},
    {kStrCountsPane, "Channels: 00000, unread items: 0000000"},
    {kStrCounts, "Channels: %lu, unread items: %lu"},
    {kStrReady, "Ready"},
    {kStrGettingDocument, "Getting the document"},
    {kStrGettingDocumentProgress, "Getting the document (%lu of %lu b)"},
    {kStrReadyToImport, "Ready to import"},
    {kStrImportNotPossible, "Importing is not possible"},
    {kStrWaiting, "Waiting..."},
    {kStrNoValidUrl, "No valid URL entered"},
    {kStrDownloadFailed, "The document could not be downloaded"},
    {kStrKeepDaysRange, "Enter a whole number of days from 1 to 36500."},
    {kStrAddressNotWeb, "Enter an http or https address."},
    {kStrDefinitionNotLoaded, "The channel definition cannot be read."},
    {kStrFolderImportFailures, "%u of %u channel file(s) could not be imported:"},
    {kStrFolderImportSkipped, "%u folder(s) could not be read and were skipped."},
    {kStrFolderImportMore, "and %u more"},
    {kStrInstanceNoAnswer, "Another Zandrel is running but does not answer. End it and start Zandrel again."},
    {kStrChannelFailed, "%d channel failed"},
    {kStrChannelsFailed, "%d channels failed"},
    {kStrChannelFailedLog, "Channel \"%s\" (%s) not updated: %s"},
    {kStrFailHttpStatus, "The server answered %ld"},
    {kStrFailNoAnswer, "No answer from the server"},
    {kStrFailTimedOut, "The server took too long to answer"},
    {kStrFailTooLarge, "The document is larger than the program takes"},
    {kStrFailRefused,
     "The address was refused (not http or https, too many redirections, or a host that is not allowed)"},
    {kStrFailNotAFeed, "The document is not a readable feed (broken XML, or no feed at all)"},
    {kStrFailEarlier, "The last refresh failed"},
    {kStrArgumentUnreadable,
     "The name \"%s\" given on the command line cannot be read in this system's character "
     "set (%s) and was ignored. Set a UTF-8 locale (for example LANG=en_US.UTF-8) or "
     "rename the file."},
    // Command prompts: status bar text, line break, tool tip.
    {kCmdRefresh, "Refresh the channels of the library or of the selected folder\nRefresh"},
    {kCmdNewChannel, "Add a new channel to the library\nNew Channel"},
    {kCmdPreferences, "Change the preferences\nPreferences"},
    {kCmdNewFolder, "Add a new folder to the library\nNew Folder"},
    {kCmdStop, "Stop the refresh or the schedule\nStop"},
    {kCmdUpdate, "Look for updates of the program\nUpdate"},
    {kCmdChannelProperties, "Show the properties of the channel\nProperties"},
    {kCmdDeleteChannel, "Delete the channel shown\nDelete Channel"},
    {kCmdRefreshChannel, "Refresh the channel shown\nRefresh Channel"},
    {kCmdCopyChannelLink, "Copy the address of the channel\nCopy Link"},
    {kCmdCopyItemLink, "Copy the address of the item\nCopy Link"},
    {kCmdClearChannel, "Delete the unlocked items of the channel shown\nClear Channel"},
    {kCmdChannelMenu, "Show the channel menu\nChannel Menu"},
    {kStrLoadingLibrary, "Loading library..."},
});
constexpr StringTable kTable(kEntries);
static_assert(kTable.isSorted());

} // namespace

std::string loadString(int id)
{
    return kTable.load(id);
}

std::string loadCommandPrompt(int commandId)
{
    const std::string text = loadString(commandId);
    return text.substr(0, text.find('\n'));
}

std::string loadCommandTip(int commandId)
{
    const std::string text = loadString(commandId);
    const auto lineBreak = text.find('\n');
    return lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1);
}
