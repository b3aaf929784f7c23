/*
 * Tests what dumpStack writes to the log and what happens to an exception nobody catches. Each
 * test turns stderr mirroring off, writes into a temporary directory read back as text, and
 * destroys the LogFile singleton at the end so the next test starts with a fresh log. One test
 * checks the dump's header, module lines and the first frame with its file and line; one checks
 * that a log opened in a missing directory gets nothing; the last forks a child that throws on a
 * worker thread and checks the log, the abort signal and the crash report.
 */
#include "foundation/crash_dumper.h"
#include "foundation/crash_reports.h"
#include "foundation/log_file.h"
#include "foundation/stack_dump.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fmt/format.h>
#include <regex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zandrel {
namespace {

using test::readFile;
using test::TempDir;
using test::TempHome;

class StackDump : public testing::Test {
protected:
    // With mirroring off the dump stays out of the test's own output.
    void SetUp() override { LogFile::instance()->setMirrorToStderr(false); }
    void TearDown() override { LogFile::destroyInstance(); }

    std::string logText() const { return readFile(logs_ / "zandrel.log"); }

    TempDir logs_;
};

// dumpStack is called four lines below this one, so the expected line number follows the source;
// moving either line breaks the frame match.
constexpr int kDumpLine = __LINE__ + 4;

// noinline keeps dumpFromHere as a frame of its own for the dump to name.
[[gnu::noinline]] void dumpFromHere()
{
    dumpStack();
    asm volatile("" ::: "memory"); // no tail call: this frame stays on the stack
}

TEST_F(StackDump, WritesModulesAndFramesWithTheirFilesAndLines)
{
    // The log must be open before dumpStack, or nothing is written.
    LogFile::instance()->open(logs_.path().string(), "zandrel.log");
    dumpFromHere();

    const std::string log = logText();
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"(\d{4}\.\d\d\.\d\d \d+:\d\d:\d\d Dumping stack\.\.\.\n)")))
        << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"( Symbols path: /usr/lib/debug\n)"))) << log;
    EXPECT_TRUE(
        std::regex_search(log, std::regex(R"( [0-9A-F]{16}h +\d+ foundation_test +/\S+/foundation_tests\n)")))
        << log;
    EXPECT_NE(log.find(" Symbols loaded: \"foundation_tests\"\n"), std::string::npos) << log;
    const auto header = log.find("--# PC-------------- RetAddr--------- Symbol\n");
    ASSERT_NE(header, std::string::npos) << log;
    // The dump starts at dumpStack's caller, named with the line of the call.
    const std::string frames = log.substr(header);
    // Frame 0 must be dumpFromHere with its signature, declaration, the line kDumpLine, its module
    // and a DWARF symbol file, and frame 1 must follow it, so dumpStack's own frame never appears.
    EXPECT_TRUE(std::regex_search(
        frames,
        std::regex(fmt::format(R"(\n  0 [0-9a-f]{{16}} [0-9a-f]{{16}} [^\n]*dumpFromHere \+\d+ bytes\n)"
                               R"(    Sig:  \S+\n    Decl: [^\n]*dumpFromHere\(\)\n)"
                               R"(    Line: \S*stack_dump_test\.cpp\({}\) \+\d+ bytes\n)"
                               R"(    Mod:  foundation_tests\[\S+\], base: [0-9a-f]{{16}}h\n)"
                               R"(    Sym:  type: DWARF, file: \S+\n  1 )",
                               kDumpLine))))
        << log;
    // A frame in a library without debug information still names its module and function.
    EXPECT_TRUE(
        std::regex_search(frames, std::regex(R"(\n    Mod:  libc\.so\.6\[/\S+\], base: [0-9a-f]{16}h\n)")))
        << log;
}

TEST_F(StackDump, NothingWhenTheLogIsOff)
{
    // Opening in a directory that does not exist leaves logging off: dumpStack then writes
    // nothing, the directory is not created, and no log file appears.
    LogFile::instance()->open((logs_ / "missing").string(), "zandrel.log");
    dumpStack();
    EXPECT_FALSE(std::filesystem::exists(logs_ / "missing"));
    EXPECT_TRUE(logText().empty());
}

// An exception nobody catches on a worker thread: the log gets its text and the stack, and the program
// still ends through abort(), which leaves a crash report.
TEST_F(StackDump, UncaughtExceptionIsLoggedBeforeTheCrashReport)
{
    TempHome home;
    // The child is meant to abort, so it runs in a forked process and only the parent asserts,
    // reading the log and the crash report the child left; TempHome is set up before the fork so
    // both processes share it.
    const pid_t child = ::fork();
    if (child == 0) {
        // A zero core limit keeps the abort from writing a core file.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        CrashDumper dumper("Zandrel");
        LogFile::instance()->open(logs_.path().string(), "zandrel.log");
        installSeTranslatorWithStackWalk();
        // The exception leaves the thread function, which ends the program; _exit(0) is reached
        // only if it does not, and then the signal checks below fail.
        std::thread([] { throw std::runtime_error("Error adding items"); }).join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::string log = logText();
    EXPECT_NE(log.find(" *** Unhandled exception: Error adding items\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Dumping stack...\n"), std::string::npos) << log;
    // Exactly one report must wait, so the abort was reported once.
    const auto reports = CrashReports().waiting();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(readFile(reports[0]).find("Signal: 6 (SIGABRT)\n"), std::string::npos);
}

} // namespace
} // namespace zandrel
