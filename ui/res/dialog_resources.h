#pragma once
// The dialogs' own texts: captions, labels, control ids and the messages the dialogs show next to a
// field they refuse. Texts that the string table already holds (questions, unit names, progress texts)
// are loaded from there by id. Labels keep their "&" mnemonics.

// A dialog's resource id and its caption.
struct DialogResource {
    int id;
    const char *caption;
};

// Buttons shared by the dialogs.
inline constexpr int kIdHelp = 57670;
inline constexpr const char *kTextHelpButton = "?";
inline constexpr const char *kTextClose = "Close";

// The progress window; its caption "Please Wait" is the string table's.
inline constexpr int kDlgProgress = 203;
inline constexpr int kIdProgressText = 1007;
inline constexpr int kIdProgressBar = 1019;

// The database error; its caption is the string table's.
inline constexpr int kDlgZdbException = 259;
inline constexpr const char *kTextDatabaseOperationFailed = "Database operation failed.";
inline constexpr int kIdZdbFile = 1100;
inline constexpr int kIdZdbLine = 1101;
inline constexpr int kIdZdbCode = 1103;
inline constexpr int kIdZdbFunction = 1106;
inline constexpr int kIdZdbMessage = 1108;
inline constexpr const char *kTextZdbFile = "File:";
inline constexpr const char *kTextZdbLine = "Line:";
inline constexpr const char *kTextZdbCode = "Error code:";
inline constexpr const char *kTextZdbFunction = "Function:";
inline constexpr const char *kTextZdbMessage = "Message:";

// The deletion confirmations.
inline constexpr DialogResource kDlgConfirmChannelDeletion{231, "Confirm Channel Deletion"};
inline constexpr DialogResource kDlgConfirmFolderDeletion{229, "Confirm Folder Deletion"};
inline constexpr int kIdQuestionIcon = 2000;
inline constexpr int kIdQuestionText = 1037;
inline constexpr int kIdDoNotAsk = 1038;
inline constexpr int kIdAlsoDeleteChannels = 1039;
inline constexpr int kIdAlsoDeleteFromLibrary = 1040;
inline constexpr const char *kTextDoNotAsk = "&Do not ask me any more";
inline constexpr const char *kTextAlsoDeleteChannels = "&Also delete all enclosed channels from library";
inline constexpr const char *kTextAlsoDeleteFromLibrary = "&Also delete from library";
inline constexpr const char *kTextDeleteButton = "Delete";

inline constexpr DialogResource kDlgNewLibDir{164, "Add Library Folder"};
inline constexpr int kIdNewFolderName = 1009;
inline constexpr int kIdAddToSelected = 1034;
inline constexpr const char *kTextFolderName = "Folder name:";
inline constexpr const char *kTextAddToSelectedFolder = "&Add to selected folder";

inline constexpr DialogResource kDlgPrefs{172, "Preferences"};
inline constexpr int kIdConfirmChannelDeletion = 1010;
inline constexpr int kIdClearCache = 1011;
inline constexpr int kIdCacheSize = 1012;
inline constexpr int kIdConfirmFolderDeletion = 1014;
inline constexpr int kIdMinimiseToTray = 1041;
inline constexpr int kIdProxyUrl = 1050;
inline constexpr int kIdProxyHttp = 1051;
inline constexpr int kIdProxySocks5 = 1053;
inline constexpr int kIdUseProxy = 1055;
inline constexpr int kIdProxyUrlLabel = 1056;
inline constexpr int kIdProxyTypeLabel = 1057;
inline constexpr int kIdProxyHint = 1058;
inline constexpr int kIdFont = 1081;
inline constexpr int kIdHiliteNewItems = 1102;
inline constexpr int kIdFontSize = 1103;
inline constexpr int kIdCompact = 1104;
inline constexpr int kIdHiliteColour = 1105;
inline constexpr int kIdDatabaseSize = 1106;
inline constexpr int kIdRegisterFeed = 1108;
inline constexpr int kIdRegisterRss = 1109;
inline constexpr const char *kTextConfirmations = "Confirmations";
inline constexpr const char *kTextChannelDeletion = "&Channel deletion";
inline constexpr const char *kTextFolderDeletion = "&Folder deletion";
inline constexpr const char *kTextImageCache = "Image cache";
inline constexpr const char *kTextSize = "Size:";
inline constexpr const char *kTextClear = "C&lear";
inline constexpr const char *kTextProxySettings = "Proxy settings";
inline constexpr const char *kTextUseProxy = "&Use proxy";
inline constexpr const char *kTextUrl = "URL:";
inline constexpr const char *kTextProxyHint = "[<user>[:<password>]@]<URL>[:<port>]";
inline constexpr const char *kTextType = "Type:";
inline constexpr const char *kTextHttp = "&HTTP";
inline constexpr const char *kTextSocks5 = "&SOCKS5";
inline constexpr const char *kTextChannelDisplay = "Channel display";
inline constexpr const char *kTextFont = "Font:";
inline constexpr const char *kTextHiliteNewItems = "Highlight &new items";
inline constexpr const char *kTextTray = "Tray";
inline constexpr const char *kTextMinimiseToTray = "&Minimise to tray";
inline constexpr const char *kTextDatabase = "Database";
inline constexpr const char *kTextCompact = "Com&pact";
inline constexpr const char *kTextProtocols = "Protocols";
inline constexpr const char *kTextMakeDefaultHandler =
    "Make Zandrel the default handler for these protocols:";
inline constexpr const char *kTextFeedProtocol = "f&eed:";
inline constexpr const char *kTextRssProtocol = "rss:";
// Shown beside "Minimise to tray" when the desktop shows no tray icons.
inline constexpr const char *kTextNoTray = "The desktop shows no tray icons.";
// Shown beside Compact while a refresh runs.
inline constexpr const char *kTextCompactAfterRefresh = "Available when the refresh has finished.";
// The result of a protocol registration; %s is the scheme with its colon ("feed:").
inline constexpr const char *kTextProtocolRegistered = "%s links now open in Zandrel.";
inline constexpr const char *kTextProtocolNotRegistered = "%s links could not be handed to Zandrel.";
inline constexpr const char *kTextPrefsNotSaved =
    "The preferences could not be saved. Nothing was changed; try again or cancel.";

inline constexpr DialogResource kDlgSchedule{242, "Schedule"};
inline constexpr int kIdEntireLibrary = 1059;
inline constexpr int kIdSpecificFolder = 1060;
inline constexpr int kIdSpecificFolderName = 1061;
inline constexpr int kIdSelectedFolder = 1062;
inline constexpr int kIdSelectedFolderName = 1064;
inline constexpr int kIdOnceOn = 1066;
inline constexpr int kIdOnceEvery = 1069;
inline constexpr int kIdEveryUnit = 1071;
inline constexpr int kIdOnceDate = 1076;
inline constexpr int kIdOnceTime = 1077;
inline constexpr int kIdEveryTime = 1078;
inline constexpr int kIdEveryCount = 1079;
inline constexpr int kIdEverySpin = 1080;
inline constexpr int kIdContinuously = 1086;
inline constexpr int kIdPause = 1087;
inline constexpr const char *kTextWhatToRefresh = "What to refresh";
inline constexpr const char *kTextEntireLibrary = "Entire &library";
inline constexpr const char *kTextSpecificFolder = "Specific &folder:";
inline constexpr const char *kTextSelectedFolder = "Selected f&older:";
inline constexpr const char *kTextWhenToRefresh = "When to refresh";
inline constexpr const char *kTextOnceOn = "Onc&e on:";
inline constexpr const char *kTextAt = "at:";
inline constexpr const char *kTextOnceEvery = "Once e&very:";
inline constexpr const char *kTextContinuously = "&Continuously, waiting";
inline constexpr const char *kTextSecondsBetweenChannels = "s between channels";
inline constexpr const char *kTextScheduleNotSaved = "The schedule could not be saved; try again or cancel.";
// Shown in place of a stored folder's name when the folder is gone.
inline constexpr const char *kTextFolderGone = "(folder no longer exists)";

// Messages shown next to a refused field; the dialog stays open.
inline constexpr const char *kTextControlCharacters = "Line breaks and control characters are not allowed.";
inline constexpr const char *kTextTooLong = "At most %u characters.";
inline constexpr const char *kTextProxyAddressNeeded = "Enter the proxy's address, or untick \"Use proxy\".";
inline constexpr const char *kTextProxyAddressBad =
    "Not a proxy address: a host without blanks and a port from 1 to 65535, as the form above shows.";
inline constexpr const char *kTextFontSizeBad = "Enter a size such as 12pt, 16px, 1.2em, 110% or medium.";
inline constexpr const char *kTextWholeNumber = "Enter a whole number from %d to %d.";
inline constexpr const char *kTextFolderNoLongerExists = "This folder no longer exists; choose another.";
