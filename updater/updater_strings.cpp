/*
 * Holds the updater's texts as id and text pairs in a compile-time StringTable and serves them
 * through loadString. loadString looks a text up by id and passes it to translate, so the caller
 * gets it in the current language. N_ leaves each text untranslated in the table; translation
 * happens only at look-up. The ids come from updater_strings.h and need not run without gaps.
 */
#include "updater/updater_strings.h"

#include "foundation/string_table.h"
#include "foundation/translation.h"

#include <array>

namespace updater {
namespace {

// Sorted by id.
constexpr auto kEntries = std::to_array<StringTable::Entry>({
    {kStrAboutMenu, N_("&About Dovudev/UD...")},
    {kStrColumnName, N_("Name")},
    {kStrColumnVersion, N_("Version")},
    {kStrColumnSize, N_("Size")},
    {kStrLocalListNotFound, N_("Local list of software not found.")},
    {kStrCheckingDots, N_("Checking for updates...")},
    {kStrChecking, N_("Checking for updates")},
    {kStrPleaseWait, N_("Please wait.")},
    {kStrRemoteListNotFound, N_("Remote Bill of Materials not found.")},
    {kStrNoUpdates, N_("No updates found.")},
    {kStrUpdatesAvailable, N_("Updates are available for your software.")},
    {kStrNotReady, N_("If you are not ready to install now, you can check for updates again later.")},
    {kStrInstallOne, N_("Install %u item")},
    {kStrInstallMany, N_("Install %u items")},
    {kStrNoItems, N_("No items")},
    {kStrClose, N_("Close")},
    {kStrStop, N_("Stop")},
    {kStrDownloading, N_("Downloading, %u%% complete")},
    {kStrBackingUp, N_("Backing up files, %u%% complete")},
    {kStrUpdatingFiles, N_("Updating files, %u%% complete")},
    {kStrCleaningUp, N_("Cleaning up, %u%% complete")},
    {kStrFinishing, N_("Finishing, %u%% complete")},
    // The updater replaces a file by renaming its new version over it, which needs a folder it may
    // write to; the question names that folder.
    {kStrFolderNotWritable,
     N_("The package\n\n'%s'\n\ncannot be updated because the folder\n\n'%s'\n\nis not "
        "writable. Give yourself write access to it, then try again.")},
    {kStrUpdated, N_("The software was updated successfully.")},
    {kStrPartlyUpdated, N_("Some of the software failed to update.")},
    {kStrUpdateFailed, N_("Software update failed.")},
    {kStrAlreadyRunning, N_("An update is already running. Wait until it has finished, then try again.")},
    {kStrQuit, N_("Quit")},
    {kStrAboutTitle, N_("About Dovudev/UD")},
    {kStrCatalogueRefused, N_("The list of updates was refused.")},
    {kStrPackageManaged, N_("Zandrel was installed by your system's package manager, so its updates come "
                            "from there: update it with your software centre or your package manager (for "
                            "example \"apt upgrade\"). Nothing was changed.")},
    {kStrAppName, N_("Dovudev/UD")},
});
constexpr StringTable kTable(kEntries);
// A new entry must go where its id belongs; placed out of id order, it stops the build here.
static_assert(kTable.isSorted());

} // namespace

std::string loadString(int id)
{
    // Each call looks the id up and then translates the text it finds; nothing is cached here.
    return translate(kTable.load(id));
}

} // namespace updater
