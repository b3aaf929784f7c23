#pragma once
// The help document of both programs: one HTML page per help context (the main window and its panes, each
// dialog and each page of "Add New Channel", the ticker, the folder import, the updater), installed in one
// folder. The table names each page's file and its title; the titles are marked for the catalogue and
// translated where they are shown. A dialog's context is the resource help base 0x20000 plus its
// resource id, as the dialogs' "?" buttons and F1 ask for it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

inline constexpr std::uint32_t kHelpContextBase = 0x20000;

struct HelpTopic {
    // The resource help context (0x20000 + resource id), or 0 for a page no dialog names by number.
    std::uint32_t context;
    // The page's file name inside the help folder.
    const char *page;
    // English title, marked for the catalogue.
    const char *title;
};

// Page names the programs open directly.
namespace help_page {
inline constexpr const char *kContents = "index.html";
inline constexpr const char *kMainWindow = "main-window.html";
inline constexpr const char *kLibraryTree = "library-tree.html";
inline constexpr const char *kChannelList = "channel-list.html";
inline constexpr const char *kHeadlinePage = "headline-page.html";
inline constexpr const char *kChannelBanner = "channel-banner.html";
inline constexpr const char *kPreferences = "preferences.html";
inline constexpr const char *kSchedule = "schedule.html";
inline constexpr const char *kChannelProperties = "channel-properties.html";
inline constexpr const char *kEditChannelData = "edit-channel-data.html";
inline constexpr const char *kAddUrl = "add-url.html";
inline constexpr const char *kAddFile = "add-file.html";
inline constexpr const char *kAddFolder = "add-folder.html";
inline constexpr const char *kConfirmChannelDeletion = "confirm-channel-deletion.html";
inline constexpr const char *kConfirmFolderDeletion = "confirm-folder-deletion.html";
inline constexpr const char *kAddLibraryFolder = "add-library-folder.html";
inline constexpr const char *kTicker = "ticker.html";
inline constexpr const char *kFolderImport = "folder-import.html";
inline constexpr const char *kUpdater = "updater.html";
} // namespace help_page

// Every page of the document, the contents first.
std::span<const HelpTopic> helpTopics();

// The page of a resource help context; null when no page has it.
const HelpTopic *helpTopicForContext(std::uint32_t context);
// The page of a file name; null when the document has no such page.
const HelpTopic *helpTopicForPage(std::string_view page);

// The window title of the help viewer on a page: "<title> - Zandrel Help", translated.
std::string helpWindowTitle(const HelpTopic &topic);

// Where the document is: the folder $ZANDREL_HELPDIR names; else the installed help folder as seen from
// the program's folder (bin/../share/zandrel/help, which the build tree holds too), where it is there;
// else `installedFolder`.
std::filesystem::path helpFolder(const std::filesystem::path &programFolder,
                                 const std::filesystem::path &relativeFolder,
                                 const std::filesystem::path &installedFolder);

// The page of the document that a link leads to: a relative link to one of the table's
// pages (an "#anchor" after it is dropped). Anything else (another scheme, an absolute path, a way out
// of the folder, a file the table does not name) is no page of the document.
const HelpTopic *helpLinkTarget(std::string_view link);

// Whether a link leaves the document for the user's browser: http and https only.
bool isHelpWebLink(std::string_view link);
