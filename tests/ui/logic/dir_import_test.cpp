/*
 * Tests DirImport, which scans a folder tree for channel files and imports each into a library
 * folder that mirrors the tree under a chosen top name. The scan counts files, reports progress
 * and lists the folders it skipped. The import takes that scan, the database and the top name. It
 * stores each file's channel with its folder link, reports progress per file and collects the
 * files that failed. Both stages accept a stop callback checked between files, and
 * folderImportFailureText builds the message from a scan and a result.
 */
#include "ui/logic/dir_import.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using zandrel::test::TempDir;
using zandrel::test::TempHome;
using zandrel::test::writeFile;

namespace fs = std::filesystem;

namespace {

// Builds a minimal channel definition with the given name and source address; its very large
// history value exercises the capped conversion checked later.
std::string definition(const std::string &name, const std::string &url = "http://127.0.0.1/page")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<parsedef url=\"" + url + "\" name=\"" + name +
           "\" history=\"99999999999999\"><rules><start><table/></start><headline><td/></headline></rules>"
           "</parsedef>\n";
}

class DirImportTest : public testing::Test {
protected:
    // Each test starts from an empty, freshly created database.
    void SetUp() override { db.recreate(); }

    // Library folder path ("Top/a/b") of every folder, by id.
    std::map<folder_id_t, std::string> folderPaths()
    {
        std::map<folder_id_t, std::string> paths;
        folder_ids_t ids;
        db.get_folder_ids(ids);
        // Parents have lower ids: they were made first.
        for (folder_id_t fid : ids) {
            ZdbFolder folder;
            db.get_folder(fid, folder);
            // A folder whose parent is not in the map, such as the top folder, gets its bare name
            // as its path.
            const auto parent = paths.find(folder.get_parent_fid());
            paths[fid] = (parent == paths.end() ? "" : parent->second + "/") + folder.get_name();
        }
        return paths;
    }

    // "folder path: channel name" for every channel link.
    std::vector<std::string> placedChannels()
    {
        std::vector<std::string> placed;
        // Folders are walked in ascending id order from the map, and the lines are sorted
        // afterwards so the comparison does not depend on that order.
        for (const auto &[fid, path] : folderPaths()) {
            channel_ids_t cids;
            db.get_channels(fid, cids);
            for (channel_id_t cid : cids) {
                ZdbChannel channel;
                db.get_channel(cid, channel);
                placed.push_back(path + ": " + channel.get_name());
            }
        }
        std::sort(placed.begin(), placed.end());
        return placed;
    }

    TempHome home;
    TempDir tree;
    Zdb db{(home.home() / "zandrel.db").string()};
};

} // namespace

TEST_F(DirImportTest, MirrorsTheTreeAndImportsEveryChannelFileIntoItsPlace)
{
    // Only names ending in .qel or .qelx in any case, with a name before the extension, count;
    // .qel.txt, hidden files, a bare ".qelx" and anything in a hidden folder are passed over,
    // leaving c.qelx and top.QELX.
    writeFile(tree / "a/b/c.qel.txt", "not a channel");
    writeFile(tree / "a/b/c.qelx", definition("C"));
    writeFile(tree / "top.QELX", definition("Upper"));
    writeFile(tree / ".hidden.qelx", definition("Hidden"));
    writeFile(tree / ".qelx", definition("Only extension"));
    writeFile(tree / ".git/x.qelx", definition("In hidden folder"));
    // An empty directory still becomes a library folder, as the expected folder paths show.
    fs::create_directories(tree / "empty");

    std::vector<std::size_t> found;
    // The scan callback gets the running number of files found after each one.
    const DirImportScan scan = DirImport::scan(tree.path(), [&](std::size_t n) { found.push_back(n); });
    EXPECT_EQ(scan.fileCount, 2u);
    EXPECT_EQ(found, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(scan.skippedFolders.empty());

    std::vector<std::size_t> steps;
    // The import callback gets each file's path and the number of files done so far.
    const DirImportResult result = DirImport::import(
        db, scan, "News", [&](const fs::path &, std::size_t done) { steps.push_back(done); });
    EXPECT_EQ(result.imported, 2u);
    EXPECT_TRUE(result.failedFiles.empty());
    EXPECT_EQ(steps, (std::vector<std::size_t>{1, 2}));

    // Files in the scanned root go straight into the top folder "News"; deeper files go into
    // matching subfolders.
    EXPECT_EQ(placedChannels(), (std::vector<std::string>{"News/a/b: C", "News: Upper"}));
    std::vector<std::string> folders;
    for (const auto &[fid, path] : folderPaths())
        folders.push_back(path);
    std::sort(folders.begin(), folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{"News", "News/a", "News/a/b", "News/empty"}));

    // The history of a channel file is read with a checked conversion and capped.
    channel_ids_t all;
    db.get_all_channels(all);
    for (channel_id_t cid : all) {
        ZdbChannel channel;
        db.get_channel(cid, channel);
        // The stored keep time is 36500 days in seconds, because the definition's history is far
        // larger and is capped.
        EXPECT_EQ(channel.get_keep(), 36500LL * 86400);
    }
}

TEST_F(DirImportTest, DamagedAndRefusedFilesAreLoggedAndSkippedAndTheRestGoOn)
{
    writeFile(tree / "1-good.qelx", definition("Good one"));
    // Three kinds of failure follow: a damaged .qel file, an XML file cut short, and a definition
    // whose address uses the file scheme; failedFiles lists them in scan order.
    writeFile(tree / "2-damaged.qel", "PK\x03\x04 this is no zip archive");
    writeFile(tree / "3-broken.qelx", "<parsedef url=\"http://127.0.0.1/\"><rules>");
    writeFile(tree / "4-refused.qelx", definition("Refused", "file:///etc/passwd"));
    writeFile(tree / "5-good.qelx", definition("Good two"));

    const DirImportScan scan = DirImport::scan(tree.path());
    ASSERT_EQ(scan.fileCount, 5u);
    std::size_t lastStep = 0;
    const DirImportResult result =
        DirImport::import(db, scan, "Top", [&](const fs::path &, std::size_t done) { lastStep = done; });
    // Failed files count as steps too, so progress reaches all five.
    EXPECT_EQ(lastStep, 5u); // the progress reaches the end
    EXPECT_EQ(result.imported, 2u);
    ASSERT_EQ(result.failedFiles.size(), 3u);
    EXPECT_NE(result.failedFiles[0].find("2-damaged.qel"), std::string::npos);
    EXPECT_NE(result.failedFiles[1].find("3-broken.qelx"), std::string::npos);
    EXPECT_NE(result.failedFiles[2].find("4-refused.qelx"), std::string::npos);
    EXPECT_EQ(placedChannels(), (std::vector<std::string>{"Top: Good one", "Top: Good two"}));
    // Nothing half-made is left of the failed files.
    EXPECT_EQ(db.channel_count(), 2);

    // The message names them by their place in the chosen folder, the first few and how many more.
    EXPECT_EQ(folderImportFailureText(scan, result),
              "3 of 5 channel file(s) could not be imported:\n    2-damaged.qel\n    3-broken.qelx\n"
              "    4-refused.qelx");
    // The optional last argument limits how many names are listed; the rest are summed up as "and
    // N more".
    EXPECT_EQ(folderImportFailureText(scan, result, 1),
              "3 of 5 channel file(s) could not be imported:\n    2-damaged.qel\n    and 2 more");
}

TEST(DirImportFailureText, AFileOutsideTheChosenFolderKeepsItsWholePath)
{
    DirImportScan scan;
    // Failures inside the scan root are shown relative to it; the second file lies outside the
    // root.
    scan.root.path = "/home/u/Channels";
    scan.fileCount = 2;
    DirImportResult result;
    result.failedFiles = {"/home/u/Channels/sub/a.qel", "/elsewhere/b.qel"};
    EXPECT_EQ(folderImportFailureText(scan, result),
              "2 of 2 channel file(s) could not be imported:\n    sub/a.qel\n    /elsewhere/b.qel");
}

// The program closes during an import: the walk ends between two files, each file imported whole (its
// channel and its link into the folder) or not at all, and the scan stops likewise.
TEST_F(DirImportTest, AStopEndsTheWalkBetweenTwoFiles)
{
    for (int i = 0; i < 6; ++i)
        writeFile(tree / ("f" + std::to_string(i) + ".qelx"), definition("C" + std::to_string(i)));
    writeFile(tree / "sub/g.qelx", definition("G"));

    std::size_t seen = 0;
    const DirImportScan partial = DirImport::scan(
        tree.path(), [&](std::size_t n) { seen = n; }, [&] { return seen >= 2; });
    EXPECT_TRUE(partial.stopped);
    EXPECT_EQ(partial.fileCount, 2u);

    const DirImportScan scan = DirImport::scan(tree.path());
    ASSERT_EQ(scan.fileCount, 7u);
    std::size_t done = 0;
    const DirImportResult result = DirImport::import(
        db, scan, "Top", [&](const fs::path &, std::size_t n) { done = n; }, [&] { return done >= 3; });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.imported, 3u);
    EXPECT_EQ(placedChannels(), (std::vector<std::string>{"Top: C0", "Top: C1", "Top: C2"}));
    EXPECT_EQ(db.channel_count(), 3) << "every channel stored is linked into its folder";
    EXPECT_EQ(folderPaths().size(), 1u) << "no folder is made after the stop";
}

TEST_F(DirImportTest, SymlinkLoopsAreNotFollowedAndDepthIsCapped)
{
    writeFile(tree / "a/one.qelx", definition("One"));
    // Neither directory link is followed, otherwise one.qelx would be found again through alias or
    // loop; the count of 2 is one.qelx plus linked.qelx.
    fs::create_directory_symlink(tree.path(), tree / "a/loop");
    fs::create_directory_symlink(tree / "a", tree / "alias");
    // A link to a channel file is read like the file.
    fs::create_symlink(tree / "a/one.qelx", tree / "linked.qelx");

    fs::path deep = tree / "deep";
    // kMaxDepth + 3 levels puts the file past the cap, and the scan reports one skipped folder
    // saying it is too deep instead of reading it.
    for (int i = 0; i < DirImport::kMaxDepth + 3; ++i)
        deep /= "d";
    writeFile(deep / "too-deep.qelx", definition("Too deep"));

    const DirImportScan scan = DirImport::scan(tree.path());
    EXPECT_EQ(scan.fileCount, 2u);
    ASSERT_EQ(scan.skippedFolders.size(), 1u);
    EXPECT_NE(scan.skippedFolders[0].find("too deep"), std::string::npos);
}

namespace {

struct ScanCounts {
    std::size_t files = 0;
    std::vector<std::string> skipped;
};

// Root reads every folder whatever its mode, so as root the scan runs in a child process that has
// become the unprivileged user "nobody"; it sends back what it found.
std::optional<ScanCounts> scanAsUnprivilegedUser(const fs::path &root)
{
    // A user that is not root already meets permission checks, so the scan runs in this process.
    if (geteuid() != 0) {
        const DirImportScan scan = DirImport::scan(root);
        return ScanCounts{scan.fileCount, scan.skippedFolders};
    }
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // The group is changed before the user, because once setuid gives up root the process may
        // no longer change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        const DirImportScan scan = DirImport::scan(root);
        // The child sends the file count on the first line and each skipped-folder message on its
        // own line after it.
        std::string out = std::to_string(scan.fileCount) + "\n";
        for (const std::string &line : scan.skippedFolders)
            out += line + "\n";
        const bool written = write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        // The forked child leaves with _exit so the test framework's exit handlers and destructors
        // do not run twice; codes 2 and 3 tell the parent that the switch or the write failed.
        _exit(written ? 0 : 3);
    }
    // The parent closes its write end first, otherwise read would never see end of file after the
    // child exits.
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // An abnormal end or a nonzero code gives no result, which the test reports as a failed
    // assertion.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    ScanCounts counts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        // The first line is the file count; every later line is one skipped folder.
        if (start == 0)
            counts.files = std::stoul(line);
        else
            counts.skipped.push_back(line);
    }
    return counts;
}

} // namespace

TEST_F(DirImportTest, UnreadableFolderIsSkippedAndReported)
{
    writeFile(tree / "open/a.qelx", definition("A"));
    writeFile(tree / "closed/b.qelx", definition("B"));
    // Makes the tree, the open folder and its file readable and searchable by others, so the
    // unprivileged child can reach them.
    for (const fs::path &p : {tree.path(), tree / "open", tree / "open/a.qelx"})
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    // Removing every permission makes closed unreadable; they are restored right after the scan,
    // before any assertion can end the test.
    fs::permissions(tree / "closed", fs::perms::none);
    const std::optional<ScanCounts> counts = scanAsUnprivilegedUser(tree.path());
    fs::permissions(tree / "closed", fs::perms::owner_all);
    ASSERT_TRUE(counts) << "the scan could not run as an unprivileged user";
    EXPECT_EQ(counts->files, 1u);
    ASSERT_EQ(counts->skipped.size(), 1u);
    EXPECT_NE(counts->skipped[0].find("closed"), std::string::npos);
}

TEST_F(DirImportTest, EmptyOrMissingTreeFindsNothing)
{
    DirImportScan scan = DirImport::scan(tree.path());
    EXPECT_EQ(scan.fileCount, 0u);
    EXPECT_TRUE(scan.skippedFolders.empty());

    // A missing root yields no files and one skipped entry for the root itself.
    scan = DirImport::scan(tree / "missing");
    EXPECT_EQ(scan.fileCount, 0u);
    EXPECT_EQ(scan.skippedFolders.size(), 1u);
}

TEST(DirImportFiles, ChannelFileExtensions)
{
    const struct {
        const char *name;
        bool channel;
    } cases[] = {{"a.qel", true},  {"a.QEL", true}, {"a.QelX", true}, {"a.qelx.bak", false},
                 {"a.xml", false}, {".qel", false}, {"qel", false},   {".a.qel", false}};
    for (const auto &c : cases)
        EXPECT_EQ(DirImport::isChannelFile(c.name), c.channel) << c.name;
}
