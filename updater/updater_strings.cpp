#include "updater/updater_strings.h"

#include "foundation/string_table.h"

#include <array>

namespace updater {
namespace {

// Sorted by id.
constexpr auto kEntries = std::to_array<StringTable::Entry>({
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
    {kStrPackageManaged, "Zandrel was installed by your system's package manager, so its updates come "
                         "from there: update it with your software centre or your package manager (for "
                         "example \"apt upgrade\"). Nothing was changed."},
    {kStrAppName, "Dovudev/UD"},
});
constexpr StringTable kTable(kEntries);
static_assert(kTable.isSorted());

} // namespace

std::string loadString(int id)
{
    return kTable.load(id);
}

} // namespace updater
