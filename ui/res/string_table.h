#pragma once
// The main program's string table: every user-facing text by its numeric id, as the views and dialogs
// load them. Texts are UTF-8; formats keep their printf conversions ("%lu", "%s"), filled with
// {fmt}'s sprintf. Command ids (ui/res/command_ids.h) double as the ids of their prompt strings, whose
// text is the status bar prompt, a line break, then the tool tip.
#include <string>

// Ids of the texts, named after what they say.
inline constexpr int kStrSocketsFailed = 101;
inline constexpr int kStrOutOfMemory = 104;
inline constexpr int kStrDeleteChannelFromLibrary = 110;
inline constexpr int kStrLibrary = 114;
inline constexpr int kStrColumnName = 118;
inline constexpr int kStrLastUpdated = 120;
inline constexpr int kStrAppTitle = 125;
inline constexpr int kStrQueuedChannels = 126;
inline constexpr int kStrScheduleFailed = 127;
inline constexpr int kStrTypeRss = 128;
inline constexpr int kStrTypeUnknown = 131;
inline constexpr int kStrDeleteSelectedFromLibrary = 132;
inline constexpr int kStrNotSet = 133;
inline constexpr int kStrDeleteChannelFromFolder = 135;
inline constexpr int kStrFatalError = 136;
inline constexpr int kStrDeleteSelectedFromFolder = 138;
inline constexpr int kStrStateIdle = 141;
inline constexpr int kStrStateUpdating = 142;
inline constexpr int kStrStateError = 143;
inline constexpr int kStrStateUpToDate = 148;
// The product's home page: the Home Page command and the mini ticker's "..." fillers open it.
inline constexpr int kStrHomePage = 154;
inline constexpr int kStrTypeRdf = 160;
inline constexpr int kStrTypeAtom = 161;
inline constexpr int kStrQueuePane = 171;
inline constexpr int kStrLock = 173;
inline constexpr int kStrUnreadItems = 174;
inline constexpr int kStrNoUnreadItems = 175;
inline constexpr int kStrUnlock = 177;
inline constexpr int kStrUnreadItem = 178;
inline constexpr int kStrDatabaseExists = 180;
inline constexpr int kStrCannotLaunchUpdater = 182;
inline constexpr int kStrPleaseWaitDots = 188;
inline constexpr int kStrImportFilter = 189;
inline constexpr int kStrUpgradingData = 191;
inline constexpr int kStrClearLibraryQuestion = 193;
inline constexpr int kStrUnknownFormat = 194;
inline constexpr int kStrCannotAddChannel = 196;
inline constexpr int kStrTypeQel = 197;
inline constexpr int kStrAddToFolder = 200;
inline constexpr int kStrDeleteFolder = 202;
inline constexpr int kStrPleaseWait = 203;
inline constexpr int kStrChooseChannelFolder = 204;
inline constexpr int kStrSelectChannelDirectory = 206;
inline constexpr int kStrScanningFolders = 208;
inline constexpr int kStrNothingToImport = 210;
inline constexpr int kStrTipUpdating = 212;
inline constexpr int kStrTipUpdatingUnread = 215;
inline constexpr int kStrTipIdle = 219;
inline constexpr int kStrTipUnread = 223;
inline constexpr int kStrCaptionChannels = 226;
inline constexpr int kStrCaptionLibrary = 230;
inline constexpr int kStrCaptionHeadlines = 232;
inline constexpr int kStrOpmlOutlineName = 234;
inline constexpr int kStrOpmlOutline = 235;
inline constexpr int kStrContentNotRecognised = 236;
inline constexpr int kStrRssFeed = 238;
inline constexpr int kStrRdfFeed = 240;
inline constexpr int kStrAtomFeed = 241;
inline constexpr int kStrDay = 243;
inline constexpr int kStrWorkingDay = 245;
inline constexpr int kStrHour = 246;
inline constexpr int kStrRefreshIn = 252;
inline constexpr int kStrTimeSpanFormat = 253;
inline constexpr int kStrDatabaseException = 259;
inline constexpr int kStrSchedulePane = 301;
inline constexpr int kStrCountsPane = 302;
inline constexpr int kStrCounts = 303;
inline constexpr int kStrReady = 305;
inline constexpr int kStrGettingDocument = 306;
inline constexpr int kStrGettingDocumentProgress = 307;
inline constexpr int kStrReadyToImport = 308;
inline constexpr int kStrImportNotPossible = 309;
inline constexpr int kStrWaiting = 310;
inline constexpr int kStrNoValidUrl = 311;
// Texts of the channel and import dialogs that say why something was refused or failed.
inline constexpr int kStrDownloadFailed = 340;
inline constexpr int kStrKeepDaysRange = 341;
inline constexpr int kStrAddressNotWeb = 342;
inline constexpr int kStrDefinitionNotLoaded = 343;
inline constexpr int kStrFolderImportFailures = 344;
inline constexpr int kStrFolderImportSkipped = 345;
inline constexpr int kStrFolderImportMore = 347;
// A later start found the running instance but got no answer from it.
inline constexpr int kStrInstanceNoAnswer = 350;
// A refresh in which channels failed, and why one failed.
inline constexpr int kStrChannelFailed = 351;
inline constexpr int kStrChannelsFailed = 352;
inline constexpr int kStrChannelFailedLog = 353;
inline constexpr int kStrFailHttpStatus = 354;
inline constexpr int kStrFailNoAnswer = 355;
inline constexpr int kStrFailTimedOut = 356;
inline constexpr int kStrFailTooLarge = 357;
inline constexpr int kStrFailRefused = 358;
inline constexpr int kStrFailNotAFeed = 359;
inline constexpr int kStrFailEarlier = 360;
// An argument whose bytes do not read in the locale's character set: the argument shown escaped (%s), the
// character set (%s).
inline constexpr int kStrArgumentUnreadable = 361;
// The desktop's keyring did not answer when asked for the key of the stored passwords.
inline constexpr int kStrKeyringSilent = 375;
// The import dialog's address page while it waits for a document (seconds, bytes so far), and after the
// user stopped the wait.
inline constexpr int kStrGettingDocumentElapsed = 370;
inline constexpr int kStrDocumentStopped = 371;
// A time field refused a digit: the range of the part.
inline constexpr int kStrHoursRange = 372;
inline constexpr int kStrMinutesRange = 373;
inline constexpr int kStrSecondsRange = 374;
inline constexpr int kStrLoadingLibrary = 59145;

// The text with that id in the user's language (the English text where the catalogue has none); empty
// when the table has none.
std::string loadString(int id);

// The status bar prompt (before the line break) and the tool tip (after it) of a command's string; the
// tip is empty when the string has no line break.
std::string loadCommandPrompt(int commandId);
std::string loadCommandTip(int commandId);
