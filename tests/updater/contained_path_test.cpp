/*
 * Tests ContainedPath, which acts on a path given relative to an install root, and
 * prepareWorkFolder. The fixture builds a root holding a linked folder, links to a file outside, a
 * dangling link and a pipe. One table runs replace, createNew, read, remove and status through
 * those links and out of the root, and each must fail. A snapshot of the outside folder shows
 * nothing there changed. Further tests check the same calls inside the root, and that links are
 * removed rather than followed.
 */
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/contained_path.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

// An install folder with links that lead out of it, and the folder they lead to.
class ContainedPathTest : public ::testing::Test {
protected:
    // Every test starts from this layout: outside/victim.txt, root/sub/file.txt, and root/plugins,
    // root/linked.txt and root/dangling.txt leading out of the root.
    ContainedPathTest()
    {
        writeFile(outside() / "victim.txt", "outside data");
        writeFile(root() / "sub" / "file.txt", "inside data");
        fs::create_directory_symlink("../outside", root() / "plugins");
        fs::create_symlink("../outside/victim.txt", root() / "linked.txt");
        // The dangling link points at a file that does not exist, so creating through it would
        // make outside/missing.txt; the check after the table looks for that.
        fs::create_symlink("../outside/missing.txt", root() / "dangling.txt");
        ::mkfifo((root() / "pipe").c_str(), 0600);
    }

    fs::path root() const { return dir_ / "root"; }
    fs::path outside() const { return dir_ / "outside"; }
    // Builds a ContainedPath of the root and a relative path without touching the disk; each case
    // acts through a fresh one.
    ContainedPath at(const std::string &relative) const { return ContainedPath(root(), relative); }

    TempDir dir_;
};

TEST_F(ContainedPathTest, NothingGoesThroughALinkOrOutOfTheRoot)
{
    struct Case {
        const char *name;
        // Each lambda adapts one call to this shape, so a single table can demand failure from all
        // of them.
        std::function<bool(const ContainedPath &)> operation; // true when it succeeded
        const char *relative;
    };
    auto replace = [](const ContainedPath &p) { return bool(p.replace("hostile", 0644)); };
    auto create = [](const ContainedPath &p) {
        std::error_code ec;
        // The last argument true lets createNew make missing folders, as the new/folders/file.bin
        // test below relies on.
        p.createNew(ec, 0600, true);
        return !ec;
    };
    auto read = [](const ContainedPath &p) {
        std::error_code ec;
        return p.read(ec).has_value();
    };
    // remove returns a value that is false on success, so the lambda negates it to keep true for
    // success.
    auto remove = [](const ContainedPath &p) { return !p.remove(); };
    auto status = [](const ContainedPath &p) {
        std::error_code ec;
        return p.status(ec).has_value();
    };
    // Paths that leave the root (.., absolute, empty, the root itself) are refused as well as
    // those through links.
    const Case cases[] = {
        {"replace through a linked folder", replace, "plugins/victim.txt"},
        {"replace deeper through a linked folder", replace, "plugins/new/victim.txt"},
        {"create through a linked folder", create, "plugins/new.txt"},
        {"create folders through a linked folder", create, "plugins/a/b.txt"},
        {"create over a link", create, "linked.txt"},
        {"create over a dangling link", create, "dangling.txt"},
        {"create over a file", create, "sub/file.txt"},
        {"read through a linked folder", read, "plugins/victim.txt"},
        {"read a link", read, "linked.txt"},
        {"read a folder", read, "sub"},
        {"read a pipe (without waiting for a writer)", read, "pipe"},
        {"remove through a linked folder", remove, "plugins/victim.txt"},
        {"status through a linked folder", status, "plugins/victim.txt"},
        {"climb out", replace, "../outside/victim.txt"},
        {"climb out inside", replace, "sub/../../outside/victim.txt"},
        {"absolute", replace, "/tmp/x"},
        {"empty", replace, ""},
        {"the root itself", replace, "."},
    };
    for (const auto &c : cases) {
        // Snapshotting around each case catches any file created, changed or removed outside,
        // whichever operation caused it.
        const auto before = test::snapshotFolder(outside());
        EXPECT_FALSE(c.operation(at(c.relative))) << c.name;
        EXPECT_EQ(test::snapshotFolder(outside()), before) << c.name;
    }
    EXPECT_FALSE(fs::exists(outside() / "missing.txt"));
    // The "create over a file" case must also leave the existing file inside the root untouched.
    EXPECT_EQ(readFile(root() / "sub" / "file.txt"), "inside data");
}

TEST_F(ContainedPathTest, ReplacingALinkReplacesTheLinkItself)
{
    // Replacing at a link swaps in a regular file with the given mode; the file the link pointed
    // to keeps its bytes.
    ASSERT_TRUE(at("linked.txt").replace("new bytes", 0640));
    EXPECT_FALSE(fs::is_symlink(root() / "linked.txt"));
    EXPECT_EQ(readFile(root() / "linked.txt"), "new bytes");
    EXPECT_EQ(test::modeOf(root() / "linked.txt"), 0640u);
    EXPECT_EQ(readFile(outside() / "victim.txt"), "outside data");

    // A false result here means success, and a path that was never there also counts as success.
    EXPECT_FALSE(at("linked.txt").remove());
    EXPECT_FALSE(at("dangling.txt").remove()) << "a link is removed, not what it points to";
    // symlink_status looks at the link itself, so this proves the dangling link is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "dangling.txt")));
    EXPECT_FALSE(at("never-there.txt").remove()) << "a missing file is no error";
}

TEST_F(ContainedPathTest, WorksInsideTheRoot)
{
    std::error_code ec;
    // createNew returns an open descriptor in a UniqueFd; close reports a failure as true.
    UniqueFd file = at("new/folders/file.bin").createNew(ec, 0600, true);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_EQ(::write(file.get(), "abc", 3), 3);
    EXPECT_FALSE(file.close());
    EXPECT_EQ(readFile(root() / "new/folders/file.bin"), "abc");
    EXPECT_EQ(test::modeOf(root() / "new/folders/file.bin"), 0600u);

    EXPECT_EQ(at("./sub/file.txt").read(ec).value_or("?"), "inside data");
    // The second argument of read is a size limit; "inside data" is 11 bytes, more than 5, so
    // nothing is returned.
    EXPECT_FALSE(at("sub/file.txt").read(ec, 5)) << "larger than the limit";
    ASSERT_TRUE(at("sub/file.txt").replace("replaced", 0755));
    EXPECT_EQ(readFile(root() / "sub/file.txt"), "replaced");
    EXPECT_EQ(test::modeOf(root() / "sub/file.txt"), 0755u);
    // withSuffix appends to the last name rather than replacing an extension.
    EXPECT_EQ(at("sub/file.txt").withSuffix(".1").path(), root() / "sub/file.txt.1");

    // Replacing leaves no temporary file behind, even when it fails.
    EXPECT_FALSE(at("missing-folder/file.txt").replace("x", 0644));
    // Only file.txt is left in sub after the replace there, so no temporary file stayed behind.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(root() / "sub"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"file.txt"});
}

TEST_F(ContainedPathTest, WorkingFoldersArePreparedWithoutFollowingLinks)
{
    // A link in place of the folder is removed; what it pointed to stays.
    fs::create_directory_symlink(outside(), root() / "updater.tmp");
    // The second argument true empties the folder; false, used below for the backup folder, keeps
    // its contents.
    ASSERT_TRUE(prepareWorkFolder(root() / "updater.tmp", true));
    // symlink_status, so the check sees a real folder where the link was rather than the folder it
    // led to.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(root() / "updater.tmp")));
    EXPECT_EQ(readFile(outside() / "victim.txt"), "outside data");

    // Emptying deletes files, folders and links inside, never what a link points to.
    writeFile(root() / "updater.tmp" / "old.dl_", "old download");
    writeFile(root() / "updater.tmp" / "deep" / "er" / "x", "x");
    fs::create_symlink(outside() / "victim.txt", root() / "updater.tmp" / "a.dl_");
    fs::create_directory_symlink(outside(), root() / "updater.tmp" / "folder");
    // Emptying removes the two links inside, not the file and folder they point to.
    ASSERT_TRUE(prepareWorkFolder(root() / "updater.tmp", true));
    EXPECT_TRUE(fs::is_empty(root() / "updater.tmp"));
    EXPECT_EQ(readFile(outside() / "victim.txt"), "outside data");

    // The backup folder keeps what is in it; a file in its place is removed.
    writeFile(root() / "updater.bak" / "backup-kept", "kept");
    ASSERT_TRUE(prepareWorkFolder(root() / "updater.bak", false));
    EXPECT_EQ(readFile(root() / "updater.bak" / "backup-kept"), "kept");
    writeFile(root() / "elsewhere.tmp", "a file with the folder's name");
    // A regular file occupying the folder's name is removed and a folder made in its place.
    ASSERT_TRUE(prepareWorkFolder(root() / "elsewhere.tmp", false));
    EXPECT_TRUE(fs::is_directory(root() / "elsewhere.tmp"));
}

} // namespace
} // namespace updater
