/*
 * Tests the data folder: initDataFolder works out the Zandrel folder under the data home, makes it
 * 0700 when missing, keeps an existing one with its mode, and holds the result until it is called
 * again. makeDataFilePath joins names onto that held folder. When creation fails, both calls throw
 * DataFolderError instead of using a bare file name.
 */
#include "foundation/data_folder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace zandrel {
namespace {

using test::TempHome;

// Answers only the permission bits, or all ones when stat fails, so that a missing path never
// matches an expected mode.
unsigned modeOf(const std::filesystem::path &path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0xFFFFFFFF;
    return info.st_mode & 07777;
}

TEST(DataFolder, CreatesPrivateFolderAndPutsFilesInIt)
{
    TempHome home;
    const auto expected = home.dataHome() / "Zandrel";

    EXPECT_EQ(initDataFolder(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected));
    EXPECT_EQ(modeOf(expected), 0700u);
    EXPECT_EQ(makeDataFilePath("zandrel.db"), expected / "zandrel.db");
    EXPECT_EQ(makeDataFilePath("imagecache"), expected / "imagecache");
}

TEST(DataFolder, ExistingFolderIsUsedAsItIs)
{
    TempHome home;
    const auto existing = home.dataHome() / "Zandrel";
    std::filesystem::create_directories(existing);
    ::chmod(existing.c_str(), 0750);
    test::writeFile(existing / "zandrel.ini", "[Options]\n");

    EXPECT_EQ(initDataFolder(), existing);
    EXPECT_EQ(modeOf(existing), 0750u);
    EXPECT_EQ(test::readFile(makeDataFilePath("zandrel.ini")), "[Options]\n");
}

TEST(DataFolder, FolderIsWorkedOutOnceUntilInitAgain)
{
    TempHome first;
    initDataFolder();
    const auto kept = makeDataFilePath("zandrel.db");
    // A second home changes the environment, but the file path still follows the first folder
    // until initDataFolder runs again.
    TempHome second;
    EXPECT_EQ(makeDataFilePath("zandrel.db"), kept) << "the environment is read at start-up only";
    EXPECT_EQ(initDataFolder(), second.dataHome() / "Zandrel");
}

TEST(DataFolder, FailureNamesFolderAndNeverFallsBackToCurrentFolder)
{
    TempHome home;
    test::writeFile(home.home() / "plain-file", "x");
    // XDG_DATA_HOME points under a regular file, so creating the folder must fail with "Not a
    // directory".
    const auto wanted = home.home() / "plain-file" / "share" / "Zandrel";
    ::setenv("XDG_DATA_HOME", (home.home() / "plain-file" / "share").c_str(), 1);

    try {
        initDataFolder();
        FAIL() << "a data folder under a file cannot be made";
    } catch (const DataFolderError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create the data folder '" + wanted.string() + "': Not a directory");
    }
    // Later users of the folder get the failure too, never a bare file name.
    EXPECT_THROW(makeDataFilePath("zandrel.db"), DataFolderError);
}

} // namespace
} // namespace zandrel
