/*
 * Checks FileReader, which loads a whole file into memory with one NUL byte appended, up to a size
 * cap the caller gives. size() counts that NUL and contents() leaves it out. When the reader
 * refuses a file, isValid is false, data is null, size is 0 and contents is empty.
 */
#include "foundation/file_reader.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/temp_home.h"

using zandrel::test::TempDir;
using zandrel::test::writeFile;

namespace {

TEST(FileReader, ReadsTheWholeFileWithATerminatingNul)
{
    TempDir dir;
    // The explicit length 21 keeps the embedded NUL and the 0xFF byte, so the test shows neither
    // of them stops the read.
    const std::string bytes("<opml>\0binary\xFF</opml>", 21);
    writeFile(dir / "a.opml", bytes);

    const FileReader reader((dir / "a.opml").string(), 1024);
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.size(), bytes.size() + 1);
    EXPECT_EQ(reader.contents(), bytes);
    EXPECT_EQ(reader.data()[bytes.size()], '\0');
    EXPECT_EQ(reader.path(), (dir / "a.opml").string());
}

TEST(FileReader, EmptyFileGivesOneNulByte)
{
    TempDir dir;
    writeFile(dir / "empty", "");
    // A cap of 0 still accepts an empty file, because the cap is measured against the file's
    // bytes.
    const FileReader reader((dir / "empty").string(), 0);
    ASSERT_TRUE(reader.isValid());
    EXPECT_EQ(reader.size(), 1u);
    EXPECT_EQ(reader.data()[0], '\0');
}

TEST(FileReader, RefusesFilesLargerThanTheCallersCap)
{
    TempDir dir;
    writeFile(dir / "f", std::string(100, 'x'));
    struct Case {
        std::uint64_t cap;
        bool valid;
    };
    // The cap is compared with the 100 file bytes, not the 101 with the NUL: 99 is refused, 100 is
    // accepted, and the largest cap raises no overflow.
    for (const Case c : {Case{99, false}, Case{100, true}, Case{UINT64_MAX, true}}) {
        const FileReader reader((dir / "f").string(), c.cap);
        EXPECT_EQ(reader.isValid(), c.valid) << "cap " << c.cap;
        EXPECT_EQ(reader.size(), c.valid ? 101u : 0u) << "cap " << c.cap;
    }
}

TEST(FileReader, AnythingButAReadableRegularFileLeavesItInvalid)
{
    TempDir dir;
    // The FIFO stands for a special file that exists but isn't regular.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // A missing path, a directory and a FIFO must each leave the reader invalid.
    for (const std::string &path :
         {(dir / "missing").string(), dir.path().string(), (dir / "fifo").string()}) {
        const FileReader reader(path, 1 << 20);
        EXPECT_FALSE(reader.isValid()) << path;
        EXPECT_EQ(reader.data(), nullptr) << path;
        EXPECT_EQ(reader.size(), 0u) << path;
        EXPECT_TRUE(reader.contents().empty()) << path;
    }
}

} // namespace
