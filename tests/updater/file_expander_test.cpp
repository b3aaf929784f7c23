/*
 * Tests createFileExpander, which checks a signature over a source file's bytes, expands it and
 * installs the result over a target with a given mode. expand() returns -1 on success or the code
 * of the FileExpanderException thrown. The success test installs SZDD-compressed and plain data.
 * The failure table covers an unusable compression type, a missing source, a wrong or absent
 * signature, damaged data and a missing target folder. After each failure the folder must be
 * byte-for-byte as before.
 */
#include "tests/support/temp_home.h"
#include "tests/updater/szdd_encoder.h"
#include "tests/updater/updater_test_support.h"
#include "updater/file_expander.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

class FileExpanderTest : public ::testing::Test {
protected:
    // The target exists with "old" and mode 0600 before each test, so a failure can be seen to
    // leave it untouched.
    FileExpanderTest() { test::writeFileWithMode(dir_ / "target", "old", 0600); }

    // Expands source over target; the exception's code, or -1 when it succeeded.
    int expand(const fs::path &source, const fs::path &target, CompressionType compression,
               const std::string &signature)
    {
        try {
            // The key comes from the same test signer that signs the data, so only signatures it
            // made over the source bytes pass.
            const auto key = PublisherKey::fromBase64(signer_.publicKey());
            createFileExpander(source, target, compression, 0644, *key, signature)->expand();
            return -1;
        } catch (const FileExpanderException &error) {
            return error.code();
        }
    }

    TempDir dir_;
    test::TestSigner signer_;
};

TEST_F(FileExpanderTest, InstallsExpandedBytesWithTheGivenMode)
{
    const std::string packed = test::szddCompress("expanded program text, program text");
    writeFile(dir_ / "file_", packed);
    // The signature covers the packed bytes as stored in the source file, not the expanded text.
    ASSERT_EQ(expand(dir_ / "file_", dir_ / "target", CompressionLz, signer_.sign(packed)), -1);
    EXPECT_EQ(readFile(dir_ / "target"), "expanded program text, program text");
    EXPECT_EQ(test::modeOf(dir_ / "target"), 0644u);

    writeFile(dir_ / "plain_", "not packed");
    ASSERT_EQ(expand(dir_ / "plain_", dir_ / "target", CompressionLz, signer_.sign("not packed")), -1);
    // Source data without an SZDD header are installed unchanged under CompressionLz.
    EXPECT_EQ(readFile(dir_ / "target"), "not packed") << "data that are not SZDD are copied";
}

TEST_F(FileExpanderTest, EveryFailureLeavesTheTargetAsItWas)
{
    const std::string packed = test::szddCompress("expanded text");
    writeFile(dir_ / "file_", packed);
    // Cutting the last two bytes leaves a valid signature over the damaged data, so the failure
    // comes from expansion, reported as CopyFailed.
    const std::string damaged = packed.substr(0, packed.size() - 2);
    writeFile(dir_ / "damaged_", damaged);
    struct Case {
        const char *name;
        fs::path source;
        fs::path target;
        CompressionType compression;
        std::string signature;
        int code;
    };
    // Gzip and none give NoExpander, so only Lz data can be installed here.
    const Case cases[] = {
        {"gzip cannot be installed", dir_ / "file_", dir_ / "target", CompressionGzip, signer_.sign(packed),
         FileExpanderException::NoExpander},
        {"uncompressed cannot be installed", dir_ / "file_", dir_ / "target", CompressionNone,
         signer_.sign(packed), FileExpanderException::NoExpander},
        {"source missing", dir_ / "missing_", dir_ / "target", CompressionLz, signer_.sign(packed),
         FileExpanderException::SourceUnreadable},
        {"signature of other bytes", dir_ / "file_", dir_ / "target", CompressionLz, signer_.sign("other"),
         FileExpanderException::BadSignature},
        {"no signature", dir_ / "file_", dir_ / "target", CompressionLz, "",
         FileExpanderException::BadSignature},
        {"damaged data", dir_ / "damaged_", dir_ / "target", CompressionLz, signer_.sign(damaged),
         FileExpanderException::CopyFailed},
        {"target folder missing", dir_ / "file_", dir_ / "none" / "target", CompressionLz,
         signer_.sign(packed), FileExpanderException::TargetNotCreated},
    };
    // One snapshot before all cases; since every case must fail without writing, each later
    // snapshot equals it.
    const auto before = test::snapshotFolder(dir_.path());
    for (const auto &c : cases) {
        EXPECT_EQ(expand(c.source, c.target, c.compression, c.signature), c.code) << c.name;
        EXPECT_EQ(test::snapshotFolder(dir_.path()), before) << c.name;
    }
}

} // namespace
} // namespace updater
