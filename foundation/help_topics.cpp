/*
 * Holds the fixed table of help pages and answers lookups on it. Each entry gives a resource help
 * context, a file name and a title marked for the catalogue. Lookups by context, by file name and
 * by link are linear scans that return pointers into the static table, so the pointers stay valid
 * for the whole run. Titles are translated only when a window title is built, and the help folder
 * is found through dataFolder using the ZANDREL_HELPDIR variable.
 */
#include "foundation/help_topics.h"

#include "foundation/translation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <system_error>

namespace {

using namespace help_page;

// For example, the main window's id 125 gives 0x20000 + 125 = 0x2007D.
constexpr std::uint32_t dialogContext(std::uint32_t resource)
{
    return kHelpContextBase + resource;
}

// The resource ids are those of the windows: the main window 125, Add Library Folder 164, Preferences 172,
// Channel Properties 211, the three pages of Add New Channel 218, 222 and 225, Confirm Folder Deletion 229,
// Confirm Channel Deletion 231, Edit Channel Data 237, Schedule 242, and the updater's dialog 102.
constexpr auto kTopics = std::to_array<HelpTopic>({
    {0, kContents, N_("Contents")},
    {dialogContext(125), kMainWindow, N_("The main window")},
    {0, kLibraryTree, N_("The library")},
    {0, kChannelList, N_("The channel list")},
    {0, kHeadlinePage, N_("The headline page")},
    {0, kChannelBanner, N_("The channel banner")},
    {dialogContext(172), kPreferences, N_("Preferences")},
    {dialogContext(242), kSchedule, N_("Schedule")},
    {dialogContext(211), kChannelProperties, N_("Channel Properties")},
    {dialogContext(237), kEditChannelData, N_("Edit Channel Data")},
    {dialogContext(218), kAddUrl, N_("Add New Channel: Add URL")},
    {dialogContext(222), kAddFile, N_("Add New Channel: Add File")},
    {dialogContext(225), kAddFolder, N_("Add New Channel: Add Folder")},
    {dialogContext(231), kConfirmChannelDeletion, N_("Confirm Channel Deletion")},
    {dialogContext(229), kConfirmFolderDeletion, N_("Confirm Folder Deletion")},
    {dialogContext(164), kAddLibraryFolder, N_("Add Library Folder")},
    {0, kTicker, N_("The ticker")},
    {0, kFolderImport, N_("Importing a folder of channel files")},
    {dialogContext(102), kUpdater, N_("The updater")},
});

} // namespace

std::span<const HelpTopic> helpTopics()
{
    return kTopics;
}

const HelpTopic *helpTopicForContext(std::uint32_t context)
{
    // Several pages have context 0, meaning no dialog names them. Without this check a request for
    // 0 would return the contents page, the first entry with 0.
    if (context == 0)
        return nullptr;
    const auto found = std::find_if(kTopics.begin(), kTopics.end(),
                                    [&](const HelpTopic &t) { return t.context == context; });
    return found == kTopics.end() ? nullptr : &*found;
}

const HelpTopic *helpTopicForPage(std::string_view page)
{
    // The comparison is exact and case-sensitive, so "Index.html" finds nothing.
    const auto found =
        std::find_if(kTopics.begin(), kTopics.end(), [&](const HelpTopic &t) { return page == t.page; });
    return found == kTopics.end() ? nullptr : &*found;
}

std::string helpWindowTitle(const HelpTopic &topic)
{
    // The title and the suffix are translated separately and then joined; in English this gives
    // "Preferences - Zandrel Help".
    return translate(topic.title) + " - " + translate(N_("Zandrel Help"));
}

std::filesystem::path helpFolder(const std::filesystem::path &programFolder,
                                 const std::filesystem::path &relativeFolder,
                                 const std::filesystem::path &installedFolder)
{
    // Passes the variable name together with the three folders; the choice among them is made in
    // dataFolder.
    return dataFolder("ZANDREL_HELPDIR", programFolder, relativeFolder, installedFolder);
}

const HelpTopic *helpLinkTarget(std::string_view link)
{
    // Only the bare file names of the table: no scheme, no folder, no way out of the document.
    const std::string_view page = link.substr(0, link.find('#'));
    if (page.empty() || page.find_first_of("/\\:") != std::string_view::npos)
        return nullptr;
    return helpTopicForPage(page);
}

bool isHelpWebLink(std::string_view link)
{
    auto startsWithNoCase = [&](std::string_view prefix) {
        return link.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), link.begin(),
                          [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
    };
    return startsWithNoCase("http://") || startsWithNoCase("https://");
}
