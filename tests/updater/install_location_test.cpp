// Which installations the updater leaves to the package manager.
#include "updater/install_location.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace updater {
namespace {

TEST(InstallLocation, FoldersUnderUsrBelongToThePackageManagerButNotUsrLocal)
{
    // "/usr/local/../bin" is expected to count as package-managed, so the ".." is resolved first:
    // the path is /usr/bin, not a folder under /usr/local.
    for (const char *folder :
         {"/usr/bin", "/usr/bin/", "/usr/games", "/usr/lib/zandrel3", "/usr/local/../bin"})
        EXPECT_TRUE(isPackageManaged(folder)) << folder;
    zandrel::test::TempDir own;
    EXPECT_FALSE(isPackageManaged(own.path())) << "a folder of the user's own";
}

TEST(InstallLocation, AFolderTheUserCannotWriteBelongsToSomeoneElse)
{
    zandrel::test::TempDir own;
    // A folder that does not exist counts as package-managed.
    EXPECT_TRUE(isPackageManaged(own / "missing")) << "nothing to write into";
    // Root may write to "/", so this check runs only for other users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(isPackageManaged("/")) << "the root folder is not an ordinary user's";
    }
}

} // namespace
} // namespace updater
