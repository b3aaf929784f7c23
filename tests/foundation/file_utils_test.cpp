/*
 * Checks the path helpers and folder routines: composing paths as strings, testing extensions
 * without regard to case, finding the path beside the running program, creating folder chains,
 * removing or clearing trees of empty folders, preparing a work folder and sizing regular files.
 * The folder routines return 0 on success and -1 when something remains or stands in the way. Each
 * test builds its tree in a fresh TempDir.
 */
#include "foundation/file_utils.h"

#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;
namespace fs = std::filesystem;

namespace {

TEST(PathUtils, ComposesPaths)
{
    EXPECT_EQ(addTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(addTrailingSlash("/a/b/"), "/a/b/");
    EXPECT_EQ(addTrailingSlash("/"), "/");
    // An empty path has no last character to inspect and throws.
    EXPECT_THROW(addTrailingSlash(""), std::out_of_range);

    struct Case {
        const char *path, *name, *sibling, *fileName;
    };
    // makeSiblingPath replaces whatever follows the last slash and fileNameOf returns it. A
    // trailing slash gives an empty name, so the sibling is simply appended. A path with no slash,
    // or an empty one, gives the bare name.
    const Case cases[] = {
        {"/opt/zandrel/zandrel3", "updater", "/opt/zandrel/updater", "zandrel3"},
        {"/opt/zandrel/", "updater", "/opt/zandrel/updater", ""},
        {"zandrel3", "updater", "updater", "zandrel3"},
        {"rel/dir/file.tar.gz", "x.ini", "rel/dir/x.ini", "file.tar.gz"},
        {"/file", "x", "/x", "file"},
        {"", "x", "x", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(makeSiblingPath(c.path, c.name), c.sibling) << c.path;
        EXPECT_EQ(fileNameOf(c.path), c.fileName) << c.path;
    }
}

TEST(PathUtils, ComparesExtensionsIgnoringCase)
{
    struct Case {
        const char *path, *extension;
        bool has;
    };
    // Only the file name's last dot-suffix counts, and it includes the dot. So ".tar.gz", a dot in
    // a folder name, and "qel" without its dot all fail. An empty extension matches a name that
    // has none, and a name made only of a dot-suffix counts.
    const Case cases[] = {
        {"/a/feed.QEL", ".qel", true},     {"/a/feed.qelx", ".qel", false}, {"feed.tar.gz", ".gz", true},
        {"feed.tar.gz", ".tar.gz", false}, {"/a.b/feed", ".b", false},      {"/a/feed", "", true},
        {"/a/.qel", ".qel", true},         {"/a/feed.", ".", true},         {"/a/feed.qel", "qel", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hasExtension(c.path, c.extension), c.has) << c.path << " " << c.extension;
}

TEST(PathUtils, ModulePathIsBesideTheRunningProgram)
{
    const std::string path = makeModulePath("updater");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "updater");
    // The helper is built on the Linux /proc/self/exe link; canonical resolves it so that links in
    // the path don't spoil the comparison.
    EXPECT_EQ(fs::path(path).parent_path(), fs::canonical("/proc/self/exe").parent_path());
}

TEST(CreateDirectories, MakesEveryMissingFolder)
{
    TempDir dir;
    const std::string file = (dir / "a/b/c.txt").string();
    // With false, the last part is taken as a file name: the folders up to it are made, and the
    // file isn't.
    EXPECT_EQ(createDirectories(file, false), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));
    EXPECT_FALSE(fs::exists(dir / "a/b/c.txt"));

    // With true, the last part is made as a folder too.
    EXPECT_EQ(createDirectories(file, true), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c.txt"));

    // Existing folders, doubled and trailing separators
    EXPECT_EQ(createDirectories(file, true), 0);
    // Repeated and trailing separators are tolerated.
    EXPECT_EQ(createDirectories((dir / "a//b///d/").string(), true), 0);
    EXPECT_TRUE(fs::is_directory(dir / "a/b/d"));
}

TEST(CreateDirectories, FailsWhereAFileStandsInTheWay)
{
    TempDir dir;
    writeFile(dir / "a/file", "x");
    // A regular file in the way fails, whether it sits below, at, or above the last part.
    EXPECT_EQ(createDirectories((dir / "a/file/sub").string(), true), -1);
    EXPECT_EQ(createDirectories((dir / "a/file").string(), true), -1);
    EXPECT_EQ(createDirectories((dir / "a/file/x.txt").string(), false), -1);
    // A bare name taken as a file has no folder part, so there is nothing to make and the call
    // succeeds.
    EXPECT_EQ(createDirectories("relative-name-only", false), 0);
}

TEST(RemoveFolderTree, RemovesEmptyFoldersButNeverFiles)
{
    TempDir dir;
    fs::create_directories(dir / "top/empty1/deeper");
    fs::create_directories(dir / "top/empty2");
    writeFile(dir / "top/kept.txt", "x");

    // The call gives -1 because kept.txt keeps top alive, yet every empty branch goes, including
    // the nested one inside empty1.
    EXPECT_EQ(removeFolderTree((dir / "top").string()), -1);
    EXPECT_FALSE(fs::exists(dir / "top/empty1"));
    EXPECT_FALSE(fs::exists(dir / "top/empty2"));
    EXPECT_EQ(readFile(dir / "top/kept.txt"), "x");

    fs::remove(dir / "top/kept.txt");
    // A trailing slash is accepted, and once top is gone, asking again fails.
    EXPECT_EQ(removeFolderTree((dir / "top/").string()), 0);
    EXPECT_FALSE(fs::exists(dir / "top"));
    EXPECT_EQ(removeFolderTree((dir / "top").string()), -1);
}

TEST(RemoveFolderTree, LeavesDotFoldersAndLinkedFoldersAlone)
{
    TempDir dir;
    fs::create_directories(dir / "top/.hidden");
    fs::create_directories(dir / "elsewhere/inner");
    fs::create_directory_symlink(dir / "elsewhere", dir / "top/link");

    // The result is -1 because top still holds the dot folder and the link. The link isn't
    // followed, so the folder it points to keeps its content.
    EXPECT_EQ(removeFolderTree((dir / "top").string()), -1);
    EXPECT_TRUE(fs::is_directory(dir / "top/.hidden"));
    EXPECT_TRUE(fs::is_directory(dir / "elsewhere/inner"));
}

TEST(ClearFolderTree, RemovesEmptySubfoldersAndReportsWhetherTheFolderIsGone)
{
    TempDir dir;
    fs::create_directories(dir / "t/a/b");
    writeFile(dir / "t/a/file", "x");
    fs::create_directories(dir / "t/c");

    // The result stays -1 while a file keeps t, but the empty subfolders are still removed.
    EXPECT_EQ(clearFolderTree((dir / "t").string(), true), -1);
    EXPECT_TRUE(fs::exists(dir / "t/a/file"));
    EXPECT_FALSE(fs::exists(dir / "t/a/b"));
    EXPECT_FALSE(fs::exists(dir / "t/c"));

    fs::remove(dir / "t/a/file");
    // Once nothing is left, the call returns 0 and t itself is gone.
    EXPECT_EQ(clearFolderTree((dir / "t").string(), true), 0);
    EXPECT_FALSE(fs::exists(dir / "t"));
}

TEST(PrepareDirectory, CreatesOrClearsTheFolder)
{
    TempDir dir;
    const std::string folder = (dir / "tmp/work").string();

    // A missing chain of folders is created.
    EXPECT_EQ(prepareDirectory(folder, 1, true), 0);
    EXPECT_TRUE(fs::is_directory(folder));

    fs::create_directories(dir / "tmp/work/old/older");
    writeFile(dir / "tmp/work/left.txt", "x");
    // On an existing folder, empty subfolders are cleared and files are kept, still returning 0.
    EXPECT_EQ(prepareDirectory(folder, 1, true), 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_FALSE(fs::exists(dir / "tmp/work/old"));
    EXPECT_TRUE(fs::exists(dir / "tmp/work/left.txt"));

    fs::remove(dir / "tmp/work/left.txt");
    // With 0, the emptied folder itself is removed.
    EXPECT_EQ(prepareDirectory(folder, 0, true), 0);
    EXPECT_FALSE(fs::exists(folder));
}

TEST(GetFileSize, SizesRegularFilesOnly)
{
    TempDir dir;
    writeFile(dir / "f", std::string(12345, 'x'));
    writeFile(dir / "empty", "");
    EXPECT_EQ(getFileSize((dir / "f").string()), 12345u);
    EXPECT_EQ(getFileSize((dir / "empty").string()), 0u);
    // A missing path and a directory both give nullopt, which is distinct from the 0 of an empty
    // file.
    EXPECT_EQ(getFileSize((dir / "missing").string()), std::nullopt);
    EXPECT_EQ(getFileSize(dir.path().string()), std::nullopt);
}

} // namespace
