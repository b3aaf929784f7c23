#include "updater/updater_strings.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace updater {
namespace {

using Entry = std::pair<int, std::string_view>;

// Sorted by id; a test checks the order.
constexpr auto kTable = std::to_array<Entry>({
    {kStrAboutMenu, "&About Dovudev/UD..."},
    {kStrColumnName, "Name"},
    {kStrColumnVersion, "Version"},
    {kStrColumnSize, "Size"},
    {kStrLocalListNotFound, "Local list of software not found."},
    {kStrCheckingDots, "Checking for updates..."},
    {kStrChecking, "Checking for updates"},
    {kStrPleaseWait, "Please wait."},
    {kStrRemoteListNotFound, "Remote Bill of Materials not found."},
    {kStrNoUpdates, "No updates found."},
    {kStrUpdatesAvailable, "Updates are available for your software."},
    {kStrNotReady, "If you are not ready to install now, you can check for updates again later."},
    {kStrInstallOne, "Install %u item"},
    {kStrInstallMany, "Install %u items"},
    {kStrNoItems, "No items"},
    {kStrClose, "Close"},
    {kStrStop, "Stop"},
    {kStrDownloading, "Downloading, %u%% complete"},
    {kStrBackingUp, "Backing up files, %u%% complete"},
    {kStrUpdatingFiles, "Updating files, %u%% complete"},
    {kStrCleaningUp, "Cleaning up, %u%% complete"},
    {kStrFinishing, "Finishing, %u%% complete"},
    // The updater replaces a file by renaming its new version over it, which needs a folder it may
    // write to; the question names that folder.
    {kStrFolderNotWritable, "The package\n\n'%s'\n\ncannot be updated because the folder\n\n'%s'\n\nis not "
                            "writable. Give yourself write access to it, then try again."},
    {kStrUpdated, "The software was updated successfully."},
    {kStrPartlyUpdated, "Some of the software failed to update."},
    {kStrUpdateFailed, "Software update failed."},
    {kStrAlreadyRunning, "An update is already running. Wait until it has finished, then try again."},
    {kStrQuit, "Quit"},
    {kStrAboutTitle, "About Dovudev/UD"},
    {kStrCatalogueRefused, "The list of updates was refused."},
    {kStrAppName, "Dovudev/UD"},
});

static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const Entry &a, const Entry &b) { return a.first < b.first; }));

} // namespace

std::string loadString(int id)
{
    const auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                                     [](const Entry &entry, int wanted) { return entry.first < wanted; });
    if (it == kTable.end() || it->first != id)
        return {};
    return std::string(it->second);
}

} // namespace updater
