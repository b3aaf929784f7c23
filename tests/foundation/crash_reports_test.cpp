/*
 * Tests CrashReports over a folder holding crash report files alongside files that are not
 * reports. The fixture writes two reports, a log under logs and a notes file, then each test
 * builds fresh CrashReports objects on the folder to see what is left. The tests check the listing
 * order and its filtering, saving all reports into one private file that then removes them, and
 * failure messages carrying the error number while keeping the reports. They also check that
 * discarding leaves other files alone.
 */
#include "foundation/crash_reports.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <fmt/format.h>
#include <sys/stat.h>

namespace zandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A report folder with two waiting reports (written newest first) and a file that is not a report.
class CrashReportsFixture : public testing::Test {
protected:
    CrashReportsFixture()
    {
        // The newer report is written first, so the expected order cannot come from the order of
        // writing.
        writeFile(folder() / "crash-1700000200-42.txt", "second report\n");
        writeFile(folder() / "crash-1700000100-41.txt", "first report\n");
        writeFile(folder() / "logs" / "zandrel.log", "log line\n");
        writeFile(folder() / "notes.txt", "kept\n");
    }

    std::filesystem::path folder() const { return dir_.path() / "Zandrel"; }
    // Destinations sit beside the report folder, not in it, so a saved file is never taken for a
    // report.
    std::filesystem::path outside(const std::string &name) const { return dir_.path() / name; }

    TempDir dir_;
};

TEST_F(CrashReportsFixture, FindsOnlyReportsOldestFirst)
{
    const auto reports = CrashReports(folder()).waiting();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].filename(), "crash-1700000100-41.txt");
    EXPECT_EQ(reports[1].filename(), "crash-1700000200-42.txt");
    EXPECT_TRUE(CrashReports(folder()).hasWaiting());
}

TEST(CrashReports, MissingFolderHasNothingWaiting)
{
    TempDir dir;
    EXPECT_FALSE(CrashReports(dir / "absent").hasWaiting());
}

TEST_F(CrashReportsFixture, SaveWritesAllReportsPrivatelyAndRemovesThem)
{
    const auto destination = outside("diagnostic.txt");
    const CrashSaveResult result = CrashReports(folder()).save(destination);

    EXPECT_TRUE(result.saved);
    EXPECT_EQ(result.message, "Saved dump file to '" + destination.string() + "'");
    // Reports are joined oldest first with a blank line between them.
    EXPECT_EQ(readFile(destination), "first report\n\nsecond report\n");
    struct stat info {};
    ASSERT_EQ(::stat(destination.c_str(), &info), 0);
    // The 0077 mask requires that the group and others get no permission bits at all.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "a crash report may hold private data";
    EXPECT_FALSE(CrashReports(folder()).hasWaiting());
    EXPECT_EQ(readFile(folder() / "notes.txt"), "kept\n");
    EXPECT_EQ(readFile(folder() / "logs" / "zandrel.log"), "log line\n");
}

struct SaveFailureCase {
    const char *name;
    std::string destination; // relative to the fixture's folder, or absolute
    const char *failure;
    int error;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const SaveFailureCase &c, std::ostream *os)
{
    *os << c.name;
}

class CrashReportsSaveFailure : public CrashReportsFixture,
                                public testing::WithParamInterface<SaveFailureCase> {};

TEST_P(CrashReportsSaveFailure, ReportsErrorAndKeepsReports)
{
    const SaveFailureCase &c = GetParam();
    writeFile(outside("plain-file"), "x");
    // Absolute destinations such as /dev/full are used as given.
    const std::filesystem::path destination =
        c.destination.starts_with("/") ? std::filesystem::path(c.destination) : outside(c.destination);

    const CrashSaveResult result = CrashReports(folder()).save(destination);

    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.message, fmt::format("{} '{}' (error {})", c.failure, destination.string(), c.error));
    EXPECT_EQ(CrashReports(folder()).waiting().size(), 2u);
}

// A path under a plain file fails at creation with ENOTDIR. /dev/full opens but fails on writing
// with ENOSPC, so the two message prefixes tell creating apart from saving.
INSTANTIATE_TEST_SUITE_P(Destinations, CrashReportsSaveFailure,
                         testing::Values(SaveFailureCase{"UnderAFile", "plain-file/diagnostic.txt",
                                                         "Failed to create dump file", ENOTDIR},
                                         SaveFailureCase{"DeviceFull", "/dev/full",
                                                         "Failed to save dump file to", ENOSPC}),
                         [](const testing::TestParamInfo<SaveFailureCase> &info) { return info.param.name; });

TEST_F(CrashReportsFixture, DiscardRemovesOnlyReports)
{
    // discard answers true here, and only the report files go.
    EXPECT_TRUE(CrashReports(folder()).discard());
    EXPECT_FALSE(CrashReports(folder()).hasWaiting());
    EXPECT_EQ(readFile(folder() / "notes.txt"), "kept\n");
}

} // namespace
} // namespace zandrel
