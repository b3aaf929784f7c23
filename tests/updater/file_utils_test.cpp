/*
 * Tests file helpers used by the updater. replaceFileAtomically writes the whole file with its
 * mode, and a failure leaves everything as it was, reporting the failed step. writeUniqueFile
 * never overwrites, and removeFolderTree removes folders only when empty. descriptionText turns
 * raw bytes into display text.
 */
#include "foundation/file_utils.h"
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/description_text.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

TEST(FileUtils, ReplaceFileAtomicallyWritesTheWholeFileWithItsMode)
{
    TempDir dir;
    test::writeFileWithMode(dir / "target", "old", 0600);
    // The result is true on success, and the new mode replaces the old one.
    ASSERT_TRUE(replaceFileAtomically(dir / "target", "new bytes", 0751));
    EXPECT_EQ(readFile(dir / "target"), "new bytes");
    EXPECT_EQ(test::modeOf(dir / "target"), 0751u);
    // Empty content still creates the file.
    ASSERT_TRUE(replaceFileAtomically(dir / "fresh", "", 0644));
    EXPECT_TRUE(fs::exists(dir / "fresh"));
    // Exactly two entries, target and fresh, so no temporary file is left by either replace.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
        << "no temporary file is left";
}

TEST(FileUtils, AFailedReplaceLeavesEverythingAsItWas)
{
    TempDir dir;
    // A folder holding a file sits at the target name, so it cannot be replaced by a file.
    writeFile(dir / "busy" / "inside", "x");
    const auto before = test::snapshotFolder(dir.path());
    struct Case {
        const char *name;
        fs::path target;
    };
    const Case cases[] = {
        {"target is a folder with files", dir / "busy"},
        {"folder missing", dir / "missing" / "file"},
    };
    for (const auto &c : cases) {
        const WriteResult result = replaceFileAtomically(c.target, "new", 0644);
        EXPECT_FALSE(result) << c.name;
        // Both cases fail at the Create step, before any bytes are written.
        EXPECT_EQ(result.failedStep, WriteStep::Create) << c.name;
        EXPECT_EQ(test::snapshotFolder(dir.path()), before) << c.name;
    }
}

TEST(FileUtils, AWriteThatFailsHalfwayLeavesTheOldFile)
{
    TempDir dir;
    test::writeFileWithMode(dir / "target", "old content", 0640);
    const auto before = test::snapshotFolder(dir.path());
    WriteResult result;
    {
        // FileSizeLimit caps the size of files written while it is in scope; 10000 bytes exceed
        // 4096, so writing fails partway. The scope ends before the snapshot is taken.
        test::FileSizeLimit limit(4096);
        result = replaceFileAtomically(dir / "target", std::string(10000, 'n'), 0644);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(result.failedStep, WriteStep::Write);
    EXPECT_EQ(test::snapshotFolder(dir.path()), before) << "old bytes, old mode, no temporary file";
}

TEST(FileUtils, UniqueFilesNeverOverwrite)
{
    TempDir dir;
    // The same prefix twice gives two distinct names, each holding its own bytes and the given
    // mode.
    const auto first = writeUniqueFile(dir.path(), "backup-", "one", 0640);
    const auto second = writeUniqueFile(dir.path(), "backup-", "two", 0640);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(readFile(*first), "one");
    EXPECT_EQ(readFile(*second), "two");
    EXPECT_EQ(test::modeOf(*first), 0640u);
    // A missing folder gives no result.
    EXPECT_FALSE(writeUniqueFile(dir / "missing", "backup-", "x", 0640));
}

TEST(FileUtils, FolderTreesLoseOnlyEmptyFolders)
{
    TempDir dir;
    fs::create_directories(dir / "work" / "a" / "b");
    fs::create_directories(dir / "work" / "c");
    writeFile(dir / "work" / "c" / "left-over", "x");
    // The file left in c keeps the tree, and the call returns -1; the file stays in place.
    EXPECT_EQ(removeFolderTree(dir / "work"), -1);
    EXPECT_TRUE(fs::exists(dir / "work" / "c" / "left-over"));

    fs::create_directories(dir / "new" / "deep");
    // A tree of empty folders is removed entirely and the call returns 0.
    EXPECT_EQ(removeFolderTree(dir / "new"), 0);
    EXPECT_FALSE(fs::exists(dir / "new"));
}

TEST(DescriptionText, MakesDisplayText)
{
    struct Case {
        const char *name;
        std::string bytes;
        std::string text;
    };
    // CRLF becomes LF while a lone CR is kept; byte 0x1A ends the text. Each invalid byte,
    // including a truncated C3 at the end and both bytes of the overlong C0 AF, becomes the UTF-8
    // replacement character EF BF BD.
    const Case cases[] = {
        {"line endings", "one\r\ntwo\nthree\r", "one\ntwo\nthree\r"},
        {"Ctrl-Z ends the text",
         std::string("text\x1A"
                     "after"),
         "text"},
        {"UTF-8 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"invalid bytes replaced",
         "a\xFF"
         "b\xC3",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"overlong form replaced", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(descriptionText(c.bytes), c.text) << c.name;
}

} // namespace
} // namespace updater
