#pragma once
// The dialogs' own texts: captions, labels, control ids and the messages the dialogs show next to a
// field they refuse. Texts that the string table already holds (questions, unit names, progress texts)
// are loaded from there by id. Labels keep their "&" mnemonics. The texts are English, marked for the
// catalogue; the dialogs translate them as they show them.

#include "foundation/translation.h"

// A dialog's resource id and its caption.
struct DialogResource {
    int id;
    const char *caption;
};

// Buttons shared by the dialogs.
// The dialogs' help command; their "?" buttons carry wxID_HELP, as window ids end below 32767.
inline constexpr int kIdHelp = 57670;
inline constexpr const char *kTextHelpButton = "?";
// The "?" button's tip.
inline constexpr const char *kTextHelpTip = N_("Help");
inline constexpr const char *kTextClose = N_("Close");

// The progress window; its caption "Please Wait" is the string table's.
inline constexpr int kDlgProgress = 203;
inline constexpr int kIdProgressText = 1007;
inline constexpr int kIdProgressBar = 1019;

// The database error; its caption is the string table's.
inline constexpr int kDlgZdbException = 259;
inline constexpr const char *kTextDatabaseOperationFailed = N_("Database operation failed.");
inline constexpr int kIdZdbFile = 1100;
inline constexpr int kIdZdbLine = 1101;
inline constexpr int kIdZdbCode = 1103;
inline constexpr int kIdZdbFunction = 1106;
inline constexpr int kIdZdbMessage = 1108;
inline constexpr const char *kTextZdbFile = N_("File:");
inline constexpr const char *kTextZdbLine = N_("Line:");
inline constexpr const char *kTextZdbCode = N_("Error code:");
inline constexpr const char *kTextZdbFunction = N_("Function:");
inline constexpr const char *kTextZdbMessage = N_("Message:");

// The deletion confirmations.
inline constexpr DialogResource kDlgConfirmChannelDeletion{231, N_("Confirm Channel Deletion")};
inline constexpr DialogResource kDlgConfirmFolderDeletion{229, N_("Confirm Folder Deletion")};
inline constexpr int kIdQuestionIcon = 2000;
inline constexpr int kIdQuestionText = 1037;
inline constexpr int kIdDoNotAsk = 1038;
inline constexpr int kIdAlsoDeleteChannels = 1039;
inline constexpr int kIdAlsoDeleteFromLibrary = 1040;
inline constexpr const char *kTextDoNotAsk = N_("&Do not ask me any more");
inline constexpr const char *kTextAlsoDeleteChannels = N_("&Also delete all enclosed channels from library");
inline constexpr const char *kTextAlsoDeleteFromLibrary = N_("&Also delete from library");
inline constexpr const char *kTextDeleteButton = N_("Delete");

inline constexpr DialogResource kDlgNewLibDir{164, N_("Add Library Folder")};
inline constexpr int kIdNewFolderName = 1009;
inline constexpr int kIdAddToSelected = 1034;
inline constexpr const char *kTextFolderName = N_("Folder name:");
inline constexpr const char *kTextAddToSelectedFolder = N_("&Add to selected folder");

inline constexpr DialogResource kDlgPrefs{172, N_("Preferences")};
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
inline constexpr const char *kTextConfirmations = N_("Confirmations");
inline constexpr const char *kTextChannelDeletion = N_("&Channel deletion");
inline constexpr const char *kTextFolderDeletion = N_("&Folder deletion");
inline constexpr const char *kTextImageCache = N_("Image cache");
inline constexpr const char *kTextSize = N_("Size:");
inline constexpr const char *kTextClear = N_("C&lear");
inline constexpr const char *kTextProxySettings = N_("Proxy settings");
inline constexpr const char *kTextUseProxy = N_("&Use proxy");
inline constexpr const char *kTextUrl = N_("URL:");
inline constexpr const char *kTextProxyHint = N_("[<user>[:<password>]@]<URL>[:<port>]");
inline constexpr const char *kTextType = N_("Type:");
inline constexpr const char *kTextHttp = N_("&HTTP");
inline constexpr const char *kTextSocks5 = N_("&SOCKS5");
inline constexpr const char *kTextChannelDisplay = N_("Channel display");
inline constexpr const char *kTextFont = N_("Font:");
inline constexpr const char *kTextHiliteNewItems = N_("Highlight &new items");
// What a screen reader calls the fields that have no label of their own in front of them.
inline constexpr const char *kTextProxyAddressName = N_("Proxy URL");
inline constexpr const char *kTextFontName = N_("Font");
inline constexpr const char *kTextFontSizeName = N_("Font size");
inline constexpr const char *kTextHiliteColourName = N_("Highlight colour");
inline constexpr const char *kTextTray = N_("Tray");
inline constexpr const char *kTextMinimiseToTray = N_("&Minimise to tray");
inline constexpr const char *kTextDatabase = N_("Database");
inline constexpr const char *kTextCompact = N_("Com&pact");
inline constexpr const char *kTextProtocols = N_("Protocols");
inline constexpr const char *kTextMakeDefaultHandler =
    N_("Make Zandrel the default handler for these protocols:");
inline constexpr const char *kTextFeedProtocol = N_("f&eed:");
inline constexpr const char *kTextRssProtocol = N_("rss:");
// Shown beside "Minimise to tray" when the desktop shows no tray icons.
inline constexpr const char *kTextNoTray = N_("The desktop shows no tray icons.");
// Shown beside Compact while a refresh runs.
inline constexpr const char *kTextCompactAfterRefresh = N_("Available when the refresh has finished.");
// The result of a protocol registration; %s is the scheme with its colon ("feed:").
inline constexpr const char *kTextProtocolRegistered = N_("%s links now open in Zandrel.");
inline constexpr const char *kTextProtocolNotRegistered = N_("%s links could not be handed to Zandrel.");
inline constexpr const char *kTextPrefsNotSaved =
    N_("The preferences could not be saved. Nothing was changed; try again or cancel.");

inline constexpr DialogResource kDlgSchedule{242, N_("Schedule")};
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
inline constexpr const char *kTextWhatToRefresh = N_("What to refresh");
inline constexpr const char *kTextEntireLibrary = N_("Entire &library");
inline constexpr const char *kTextSpecificFolder = N_("Specific &folder:");
inline constexpr const char *kTextSelectedFolder = N_("Selected f&older:");
inline constexpr const char *kTextWhenToRefresh = N_("When to refresh");
inline constexpr const char *kTextOnceOn = N_("Onc&e on:");
inline constexpr const char *kTextAt = N_("at:");
inline constexpr const char *kTextOnceEvery = N_("Once e&very:");
inline constexpr const char *kTextContinuously = N_("&Continuously, waiting");
inline constexpr const char *kTextSecondsBetweenChannels = N_("s between channels");
inline constexpr const char *kTextScheduleNotSaved =
    N_("The schedule could not be saved; try again or cancel.");
// Shown in place of a stored folder's name when the folder is gone.
inline constexpr const char *kTextFolderGone = N_("(folder no longer exists)");

// Messages shown next to a refused field; the dialog stays open.
inline constexpr const char *kTextControlCharacters =
    N_("Line breaks and control characters are not allowed.");
inline constexpr const char *kTextTooLong = N_("At most %u characters.");
inline constexpr const char *kTextProxyAddressNeeded =
    N_("Enter the proxy's address, or untick \"Use proxy\".");
inline constexpr const char *kTextProxyAddressBad =
    N_("Not a proxy address: a host without blanks and a port from 1 to 65535, as the form above shows.");
inline constexpr const char *kTextFontSizeBad = N_("Enter a size such as 12pt, 16px, 1.2em, 110% or medium.");
inline constexpr const char *kTextWholeNumber = N_("Enter a whole number from %d to %d.");
inline constexpr const char *kTextFolderNoLongerExists = N_("This folder no longer exists; choose another.");
