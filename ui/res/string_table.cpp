/*
 * Keeps the main program's numbered texts in one constant table, sorted by id, and hands them out
 * translated. String ids and command ids share this table, and a command's text holds its status
 * bar prompt and its tool tip joined by a line break. loadString does the lookup and the
 * translation. loadCommandPrompt and loadCommandTip both start from loadString and cut its result
 * at the first line break, so every text is translated before it is split.
 */
#include "ui/res/string_table.h"

#include "ui/res/command_ids.h"

#include "foundation/string_table.h"
#include "foundation/translation.h"

#include <array>

namespace {

// Sorted by id. The texts a user reads are marked for the catalogue; the home page's address, the status
// bar's blank placeholders, the time span's format and the log line are not.
constexpr auto kEntries = std::to_array<StringTable::Entry>({
    {kStrSocketsFailed, N_("The network library (libcurl) could not be initialised.")},
    {kStrOutOfMemory, N_("Out of memory.")},
    {kStrDeleteChannelFromLibrary, N_("Do you want to delete channel \"%s\" from the library?")},
    {kStrLibrary, N_("Library")},
    {kStrColumnName, N_("Name")},
    {kStrLastUpdated, N_("Last updated")},
    {kStrAppTitle, N_("Zandrel")},
    {kStrQueuedChannels, N_("Queued %lu channel(s)")},
    {kStrScheduleFailed, N_("Schedule cannot be started due to an error.")},
    {kStrTypeRss, N_("RSS")},
    {kStrTypeUnknown, N_("???")},
    {kStrDeleteSelectedFromLibrary, N_("Do you want to delete the selected channels from the library?")},
    {kStrNotSet, N_("(not set)")},
    {kStrDeleteChannelFromFolder, N_("Do you want to delete channel \"%s\" from folder \"%s\"?")},
    // The %s is the support contact address, a setting of the program.
    {kStrFatalError, N_("Zandrel has experienced an unrecoverable error and needs to close. If this happens "
                        "regularly, please contact %s for help. Sorry for the inconvenience.")},
    {kStrDeleteSelectedFromFolder, N_("Do you want to delete the selected channels from folder \"%s\"?")},
    {kStrStateIdle, N_("Idle")},
    {kStrStateUpdating, N_("Updating")},
    {kStrStateError, N_("Error")},
    {kStrStateUpToDate, N_("Up to date")},
    {kStrHomePage, "https://zandrel.example.org/"},
    {kStrTypeRdf, N_("RDF")},
    {kStrTypeAtom, N_("Atom")},
    // Status bar placeholders: their length sizes the panes.
    {kStrQueuePane, "                                           "},
    {kStrLock, N_("Lock ")},
    {kStrUnreadItems, N_("%lu unread items")},
    {kStrNoUnreadItems, N_("No unread items")},
    {kStrUnlock, N_("Unlock ")},
    {kStrUnreadItem, N_("%lu unread item")},
    {kStrDatabaseExists, N_("Database exists. Overwrite?")},
    {kStrCannotLaunchUpdater, N_("Cannot launch updater application")},
    {kStrPleaseWaitDots, N_("Please wait...")},
    {kStrImportFilter,
     N_("All Supported Files|*.qel;*.qelx;*.opml;*.xml|Zandrel Channels (*.qel)|*.qel|Zandrel "
        "XML Channels (*.qelx)|*.qelx|OPML Files (*.opml)|*.opml|XML Files (*.xml)|*.xml|All "
        "Files (*.*)|*.*||")},
    {kStrUpgradingData, N_("Upgrading data...")},
    {kStrClearLibraryQuestion,
     N_("Do you really want to delete all items from all channels, preserving locked items only?")},
    {kStrUnknownFormat, N_("Unable to import file because the format is unknown.")},
    {kStrCannotAddChannel, N_("Unable to add new channel to the library")},
    {kStrTypeQel, N_("QEL")},
    {kStrAddToFolder, N_("&Add to \"%s\"")},
    {kStrDeleteFolder, N_("Do you want to delete folder \"%s\" from the library?")},
    {kStrPleaseWait, N_("Please Wait")},
    {kStrChooseChannelFolder, N_("Choose Channel Folder")},
    {kStrSelectChannelDirectory, N_("Select a directory containing channel files")},
    {kStrScanningFolders, N_("Scanning folders, found %u channel(s)...")},
    {kStrNothingToImport, N_("Nothing to import.")},
    {kStrTipUpdating, N_("Updating - %s")},
    {kStrTipUpdatingUnread, N_("Updating - %s - %lu Unread")},
    {kStrTipIdle, "%s"},
    {kStrTipUnread, N_("%s - %lu Unread")},
    {kStrCaptionChannels, N_("Channels")},
    {kStrCaptionLibrary, N_("Library")},
    {kStrCaptionHeadlines, N_("Headlines")},
    {kStrOpmlOutlineName, N_("OPML outline \"%s\"")},
    {kStrOpmlOutline, N_("OPML outline")},
    {kStrContentNotRecognised, N_("Content not recognised")},
    {kStrRssFeed, N_("RSS Feed")},
    {kStrRdfFeed, N_("RDF Feed")},
    {kStrAtomFeed, N_("Atom Feed")},
    {kStrDay, N_("Day")},
    {kStrWorkingDay, N_("Working day")},
    {kStrHour, N_("Hour")},
    {kStrRefreshIn, N_("Refresh in %s")},
    {kStrTimeSpanFormat, "%D.%H:%M:%S"},
    {kStrDatabaseException, N_("Zandrel Database Exception")},
    {kStrSchedulePane, "                                           "},
    {kStrCountsPane, N_("Channels: 00000, unread items: 0000000")},
    {kStrCounts, N_("Channels: %lu, unread items: %lu")},
    {kStrReady, N_("Ready")},
    {kStrGettingDocument, N_("Getting the document")},
    {kStrGettingDocumentProgress, N_("Getting the document (%lu of %lu b)")},
    {kStrReadyToImport, N_("Ready to import")},
    {kStrImportNotPossible, N_("Importing is not possible")},
    {kStrWaiting, N_("Waiting...")},
    {kStrNoValidUrl, N_("No valid URL entered")},
    {kStrDownloadFailed, N_("The document could not be downloaded")},
    {kStrKeepDaysRange, N_("Enter a whole number of days from 1 to 36500.")},
    {kStrAddressNotWeb, N_("Enter an http or https address.")},
    {kStrDefinitionNotLoaded, N_("The channel definition cannot be read.")},
    {kStrFolderImportFailures, N_("%u of %u channel file(s) could not be imported:")},
    {kStrFolderImportSkipped, N_("%u folder(s) could not be read and were skipped.")},
    {kStrFolderImportMore, N_("and %u more")},
    {kStrInstanceNoAnswer,
     N_("Another Zandrel is running but does not answer. End it and start Zandrel again.")},
    {kStrChannelFailed, N_("%d channel failed")},
    {kStrChannelsFailed, N_("%d channels failed")},
    {kStrChannelFailedLog, "Channel \"%s\" (%s) not updated: %s"},
    {kStrFailHttpStatus, N_("The server answered %ld")},
    {kStrFailNoAnswer, N_("No answer from the server")},
    {kStrFailTimedOut, N_("The server took too long to answer")},
    {kStrFailTooLarge, N_("The document is larger than the program takes")},
    {kStrFailRefused,
     N_("The address was refused (not http or https, too many redirections, or a host that is not allowed)")},
    {kStrFailNotAFeed, N_("The document is not a readable feed (broken XML, or no feed at all)")},
    {kStrFailEarlier, N_("The last refresh failed")},
    {kStrArgumentUnreadable,
     N_("The name \"%s\" given on the command line cannot be read in this system's character "
        "set (%s) and was ignored. Set a UTF-8 locale (for example LANG=en_US.UTF-8) or "
        "rename the file.")},
    {kStrGettingDocumentElapsed, N_("Getting the document (%u s, %llu bytes so far)")},
    {kStrDocumentStopped, N_("Stopped")},
    {kStrHoursRange, N_("Hours go from 00 to 23.")},
    {kStrMinutesRange, N_("Minutes go from 00 to 59.")},
    {kStrSecondsRange, N_("Seconds go from 00 to 59.")},
    {kStrKeyringSilent,
     N_("The keyring did not answer, so the passwords it protects cannot be read now. Channels that need "
        "one may fail to refresh until Zandrel is started again with the keyring unlocked.")},
    // Command prompts: status bar text, line break, tool tip.
    {kCmdRefresh, N_("Refresh the channels of the library or of the selected folder\nRefresh")},
    {kCmdNewChannel, N_("Add a new channel to the library\nNew Channel")},
    {kCmdPreferences, N_("Change the preferences\nPreferences")},
    {kCmdNewFolder, N_("Add a new folder to the library\nNew Folder")},
    {kCmdStop, N_("Stop the refresh or the schedule\nStop")},
    {kCmdClearLibrary, N_("Delete the unlocked items of every channel\nClear Library")},
    {kCmdUpdate, N_("Look for updates of the program\nUpdate")},
    {kCmdChannelProperties, N_("Show the properties of the channel\nProperties")},
    {kCmdDeleteChannel, N_("Delete the channel shown\nDelete Channel")},
    {kCmdRefreshChannel, N_("Refresh the channel shown\nRefresh Channel")},
    {kCmdCopyChannelLink, N_("Copy the address of the channel\nCopy Link")},
    {kCmdCopyItemLink, N_("Copy the address of the item\nCopy Link")},
    {kCmdStartSchedule, N_("Start refreshing the channels on the schedule\nStart Schedule")},
    {kCmdEditSchedule, N_("Change the schedule\nEdit Schedule")},
    {kCmdClearChannel, N_("Delete the unlocked items of the channel shown\nClear Channel")},
    {kCmdChannelMenu, N_("Show the channel menu\nChannel Menu")},
    {kCmdTicker, N_("Show or hide the ticker\nTicker")},
    {kCmdHomePage, N_("Open the home page of the program\nHome Page")},
    {kCmdEditDelete, N_("Delete the selection\nDelete")},
    {kCmdEditCopy, N_("Copy the selection to the clipboard\nCopy")},
    {kCmdEditPaste, N_("Paste the channels on the clipboard\nPaste")},
    {kCmdAppAbout, N_("Show information about the program\nAbout")},
    {kCmdAppExit, N_("Close the program\nExit")},
    {kCmdHelpIndex, N_("Show the help topics\nHelp Topics")},
    {kStrLoadingLibrary, N_("Loading library...")},
    {kCmdViewToolbar, N_("Show or hide the tool bar\nToolbar")},
    {kCmdViewStatusBar, N_("Show or hide the status bar\nStatus Bar")},
});
// Built at compile time over kEntries, so the order check below runs during the build. A new text
// goes where its id's value puts it among the others, not at the end of the list.
constexpr StringTable kTable(kEntries);
// Stops the build when kEntries is not in id order, so an entry added in the wrong place is caught
// when compiling.
static_assert(kTable.isSorted());

} // namespace

// Returns the text of a string id or a command id in the current language; the table's English
// text is what gets handed to translate. Texts not marked for the catalogue, such as the time span
// format and the blank status bar placeholders, go through translate as well.
std::string loadString(int id)
{
    // c_str points into the temporary that load returns, and that temporary lives only until the
    // end of this statement, so the pointer must not be kept beyond it.
    return translate(kTable.load(id).c_str());
}

// The status bar text of a command: everything before the first line break. For kCmdStop, "Stop
// the refresh or the schedule\nStop" gives "Stop the refresh or the schedule".
std::string loadCommandPrompt(int commandId)
{
    // The text is already translated here, so the translation's own line break decides the split.
    // A translation that drops it turns the whole text into the prompt.
    const std::string text = loadString(commandId);
    // Without a line break, find returns npos and substr(0, npos) keeps the whole text; kStrReady,
    // for example, gives "Ready".
    return text.substr(0, text.find('\n'));
}

// The tool tip of a command: everything after the first line break. For kCmdStop this is "Stop". A
// string id with no line break, such as kStrReady, gives an empty tip.
std::string loadCommandTip(int commandId)
{
    const std::string text = loadString(commandId);
    // Only the first line break counts; a second one would stay inside the tip.
    const auto lineBreak = text.find('\n');
    // lineBreak + 1 is at most the text's length, so substr is valid even when the text ends with
    // the line break; in that case the tip is empty.
    return lineBreak == std::string::npos ? std::string() : text.substr(lineBreak + 1);
}
