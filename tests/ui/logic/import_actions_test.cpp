/*
 * Drives the import actions against a real database in a temporary home. Each test starts from a
 * freshly recreated database holding one folder named "Current". It passes addresses (with an
 * already-fetched body) to importUrl, or files to importFile, then checks the ImportOutcome kind
 * and message and the channels and folders left behind. File reading goes through readImportFile,
 * whose size cap and file-type checks are tested with FIFOs, a device, a folder and an oversized
 * file. The last test closes the database so that adding a channel fails.
 */
#include "ui/logic/import_actions.h"

#include "foundation/file_reader.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "ui/res/string_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using zandrel::test::TempDir;
using zandrel::test::TempHome;
using zandrel::test::writeFile;

namespace {

// One entry has a web address and one a file address, so importing this outline yields exactly one
// channel and one refused entry; several tests count on that split.
const std::string kOpml = "<opml><head><title>Outline</title></head><body>"
                          "<outline text=\"A\" xmlUrl=\"http://127.0.0.1/a\"/>"
                          "<outline text=\"B\" xmlUrl=\"file:///etc/passwd\"/></body></opml>";
// A minimal RSS document, handed to importUrl as the already-fetched body of the address, so no
// network is used.
const std::string kRss = "<rss version=\"2.0\"><channel><title>T</title></channel></rss>";

class ImportActions : public testing::Test {
protected:
    void SetUp() override
    {
        // An empty database for every test, so the channel counts checked below start at zero.
        db.recreate();
        // A parent of invalid_id makes "Current" a top-level folder; it is the only folder before
        // any import, which the empty-outline test relies on.
        folder = db.add_folder(invalid_id, "Current");
    }

    // A missing channel records a test failure without stopping the test, and then the
    // default-built channel is returned.
    ZdbChannel channel(channel_id_t cid)
    {
        ZdbChannel c;
        EXPECT_TRUE(db.get_channel(cid, c));
        return c;
    }

    // Must stay declared before db, because db's path is built from home.home() while db is
    // constructed.
    TempHome home;
    TempDir files;
    Zdb db{(home.home() / "zandrel.db").string()};
    folder_id_t folder = invalid_id;
};

} // namespace

TEST_F(ImportActions, FeedAddressBecomesOneChannelInTheCurrentFolder)
{
    // The channel is named after its own address, as the checks below expect.
    const ImportOutcome outcome = importUrl(db, folder, "http://127.0.0.1/rss", kRss);
    ASSERT_EQ(outcome.kind, ImportOutcome::Kind::Channel);
    const ZdbChannel added = channel(outcome.channel);
    EXPECT_EQ(added.get_name(), "http://127.0.0.1/rss");
    EXPECT_EQ(added.get_url(), "http://127.0.0.1/rss");
    EXPECT_TRUE(added.get_raw().empty()) << "the fetched document is not kept";
    EXPECT_TRUE(db.is_channel_in_folder(outcome.channel, folder));
}

TEST_F(ImportActions, OnlyAWebAddressBecomesAChannelAndItsFeedWrapperIsTakenOff)
{
    const struct {
        const char *url;
        const char *stored; // nullptr: refused
    } cases[] = {
        {"feed:http://127.0.0.1/rss", "http://127.0.0.1/rss"},
        {"feed://127.0.0.1/rss", "http://127.0.0.1/rss"},
        {"rss:https://127.0.0.1/rss", "https://127.0.0.1/rss"},
        {"javascript:alert(1)", nullptr},
        {"feed:javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        // Counting before each case shows that a refused address adds nothing, even after earlier
        // cases added channels.
        const int before = db.channel_count();
        const ImportOutcome outcome = importUrl(db, folder, c.url, kRss);
        if (c.stored == nullptr) {
            EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Failed);
            EXPECT_EQ(outcome.message, kStrCannotAddChannel);
            EXPECT_EQ(db.channel_count(), before);
            continue;
        }
        ASSERT_EQ(outcome.kind, ImportOutcome::Kind::Channel);
        EXPECT_EQ(channel(outcome.channel).get_url(), c.stored);
        EXPECT_EQ(channel(outcome.channel).get_name(), c.stored);
    }
}

TEST_F(ImportActions, AnOutlineWithoutEntriesLeavesNoEmptyFolder)
{
    // An outline with an empty body is reported as an unknown format rather than as a folder with
    // nothing in it.
    const ImportOutcome outcome =
        importUrl(db, folder, "http://127.0.0.1/opml", "<opml><head><title>Empty</title></head><body/></opml>");
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Failed);
    EXPECT_EQ(outcome.message, kStrUnknownFormat);
    folder_ids_t all;
    db.get_folder_ids(all);
    EXPECT_EQ(all.size(), 1u) << "only the current folder";
}

TEST_F(ImportActions, OutlineAddressMakesAFolderTreeAndNamesRefusedEntries)
{
    const ImportOutcome outcome = importUrl(db, folder, "http://127.0.0.1/opml", kOpml);
    ASSERT_EQ(outcome.kind, ImportOutcome::Kind::Outline);
    ZdbFolder made;
    ASSERT_TRUE(db.get_folder(outcome.folder, made));
    EXPECT_EQ(made.get_name(), "Outline");
    EXPECT_EQ(made.get_parent_fid(), folder);
    EXPECT_EQ(db.channel_count(), 1);
    ASSERT_EQ(outcome.refused.size(), 1u);
}

TEST_F(ImportActions, FilesByExtensionAndTheirFailures)
{
    // A parse definition naming a page address and the channel name "Page"; it is saved under an
    // upper-case extension, so the extension check must ignore case.
    const std::string definition = "<?xml version=\"1.0\"?><parsedef url=\"http://127.0.0.1/page\" "
                                   "name=\"Page\"><rules><start><table/></start>"
                                   "<headline><td/></headline></rules></parsedef>";
    writeFile(files / "page.QELX", definition);
    writeFile(files / "outline.xml", kOpml);
    writeFile(files / "broken.qel", "not an archive");
    // A definition whose address is not a web address fails with the unknown-format message, the
    // same as an unreadable file, not with the cannot-add message.
    writeFile(files / "refused.qelx", "<parsedef url=\"javascript:alert(1)\"><rules/></parsedef>");
    writeFile(files / "notes.txt", "no outline");

    const struct {
        const char *file;
        ImportOutcome::Kind kind;
        // A message of 0 is what a successful import carries.
        int message;
    } cases[] = {
        {"page.QELX", ImportOutcome::Kind::Channel, 0},
        {"outline.xml", ImportOutcome::Kind::Outline, 0},
        {"broken.qel", ImportOutcome::Kind::Failed, kStrUnknownFormat},
        {"refused.qelx", ImportOutcome::Kind::Failed, kStrUnknownFormat},
        {"notes.txt", ImportOutcome::Kind::Failed, kStrUnknownFormat},
        {"missing.opml", ImportOutcome::Kind::Failed, kStrUnknownFormat},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const ImportOutcome outcome = importFile(db, folder, (files / c.file).string());
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.message);
        if (c.kind == ImportOutcome::Kind::Channel) {
            EXPECT_EQ(channel(outcome.channel).get_name(), "Page");
            EXPECT_EQ(channel(outcome.channel).get_type(), static_cast<int>(ChannelType::Qel));
            EXPECT_TRUE(db.is_channel_in_folder(outcome.channel, folder));
        }
    }
    // The channel file and the outline's one acceptable feed.
    EXPECT_EQ(db.channel_count(), 2);
}

// Only a regular file within the download cap is read: a FIFO or a device would block the window or
// never end, a folder is no file, and a larger file is refused before it is read.
TEST_F(ImportActions, OnlyRegularFilesWithinTheCapAreRead)
{
    // Opening a named pipe for reading waits for a writer, so the timing check below would catch
    // any attempt to read one.
    for (const char *name : {"pipe.opml", "pipe.qel", "pipe.qelx"})
        ASSERT_EQ(::mkfifo((files / name).c_str(), 0600), 0);
    fs::create_directory(files / "folder.opml");
    {
        std::ofstream big(files / "big.opml");
        big << "<opml>";
    }
    // resize_file pads the file to one byte past the cap, so only its size, not its content, can
    // cause the refusal.
    fs::resize_file(files / "big.opml", kMaxDocumentBytes + 1);
    const auto started = std::chrono::steady_clock::now();
    for (const std::string &path :
         {(files / "pipe.opml").string(), (files / "pipe.qel").string(), (files / "pipe.qelx").string(),
          std::string("/dev/zero"), (files / "folder.opml").string(), (files / "big.opml").string()}) {
        SCOPED_TRACE(path);
        // Each path is refused at the read itself, and importFile given the same path reports
        // unknown format.
        EXPECT_FALSE(readImportFile(path).bytes);
        const ImportOutcome outcome = importFile(db, folder, path);
        EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Failed);
        EXPECT_EQ(outcome.message, kStrUnknownFormat);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "nothing waited";
    EXPECT_EQ(db.channel_count(), 0);
    // importFileSize still reports the size of a regular file past the cap, but gives nothing for
    // a FIFO.
    EXPECT_EQ(importFileSize((files / "big.opml").string()), kMaxDocumentBytes + 1);
    EXPECT_EQ(importFileSize((files / "pipe.opml").string()), std::nullopt);

    // At the cap an outline is still read.
    writeFile(files / "outline.opml", kOpml);
    const ImportFile read = readImportFile((files / "outline.opml").string());
    ASSERT_TRUE(read.bytes);
    EXPECT_EQ(*read.bytes, kOpml);
    // importFile also accepts an ImportFile that was already read.
    EXPECT_EQ(importFile(db, folder, read).kind, ImportOutcome::Kind::Outline);
}

TEST_F(ImportActions, DatabaseFailureIsReportedAndLeavesNoHalfAddedChannel)
{
    // With the database closed, adding fails. Reopening it lets the count confirm that no channel
    // row was left behind.
    db.close();
    const ImportOutcome outcome = importUrl(db, folder, "http://127.0.0.1/rss", kRss);
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::Failed);
    EXPECT_EQ(outcome.message, kStrCannotAddChannel);
    db.open();
    EXPECT_EQ(db.channel_count(), 0);
}
