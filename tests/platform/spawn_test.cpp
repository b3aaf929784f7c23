/*
 * Tests of spawnProgram, which starts a program from a name and an argument vector and returns a
 * SpawnResult holding started, error, pid, exitCode, signal and succeeded(). The options decide
 * whether the call waits for the end (waitForExit), waits only up to waitAtMost, or starts a new
 * session. Most tests run an sh script that writes what it sees into files under a TempDir. The
 * test then reads those files back, so it checks the child's real arguments, descriptors, ignored
 * signals and session rather than only the returned fields.
 */
#include "platform/spawn.h"

#include "tests/support/temp_home.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zandrel::platform {
namespace {

TEST(Spawn, PassesArgumentsWithoutAShell)
{
    test::TempDir dir;
    std::string out = (dir / "args.txt").string();
    // Each value would change meaning if a shell parsed it: command substitution, command
    // separators, quotes, a glob and an empty argument.
    std::vector<std::string> tricky = {"two words", "$(touch pwned)", "a;b|c&d", "'q\"", "*", ""};
    // Under sh -c the first argument after the script becomes $0 (the output file) and the rest
    // become "$@", printed one per line.
    std::vector<std::string> arguments = {"-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"",
                                          out};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    SpawnResult result = spawnProgram("sh", arguments, {.waitForExit = true, .waitAtMost = {}});
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.succeeded());
    // Each argument arrives unchanged on its own line; the empty one gives an empty line, hence
    // the closing "\n\n".
    EXPECT_EQ(test::readFile(out), "two words\n$(touch pwned)\na;b|c&d\n'q\"\n*\n\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Spawn, ReportsMissingProgramAndExitCode)
{
    // The program cannot be found, so started stays false and error carries ENOENT instead of a
    // child exit status.
    SpawnResult missing =
        spawnProgram("zandrel-no-such-program", {}, {.waitForExit = true, .waitAtMost = {}});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT);

    SpawnResult failing = spawnProgram("sh", {"-c", "exit 3"}, {.waitForExit = true, .waitAtMost = {}});
    ASSERT_TRUE(failing.started);
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_FALSE(failing.succeeded());
}

} // namespace
} // namespace zandrel::platform

namespace zandrel::platform {
namespace {

using namespace std::chrono_literals;

// The child gets none of our descriptors beyond 0-2, and signals we ignore are not ignored there.
TEST(Spawn, ChildStartsWithCleanDescriptorsAndSignals)
{
    test::TempDir dir;
    // The descriptor is at least 3 because 0-2 are already open, and it lacks close-on-exec, so
    // only spawnProgram can keep it from the child.
    int leaked = ::open((dir / "open.txt").c_str(), O_CREAT | O_WRONLY, 0600); // no O_CLOEXEC on purpose
    ASSERT_GE(leaked, 3);
    // SIGUSR1 is ignored in this process only while the child starts; it is restored straight
    // after the call.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &previous);

    std::string fds = (dir / "fds.txt").string();
    std::string status = (dir / "status.txt").string();
    // $$ is the shell's own pid, so /proc/$$ describes the child; $0 and $1 are the two output
    // files.
    SpawnResult result = spawnProgram(
        "sh", {"-c", "ls /proc/$$/fd > \"$0\"; grep SigIgn /proc/$$/status > \"$1\"", fds, status},
        {.waitForExit = true, .waitAtMost = {}});
    ::sigaction(SIGUSR1, &previous, nullptr);
    ::close(leaked);
    ASSERT_TRUE(result.succeeded());

    std::string listed = test::readFile(fds);
    EXPECT_EQ(listed.find(std::to_string(leaked) + "\n"), std::string::npos) << listed;
    std::string ignored = test::readFile(status); // "SigIgn:\t<hex mask>"
    ASSERT_FALSE(ignored.empty());
    // The mask is the hex field after the last tab or space of the SigIgn line.
    unsigned long long mask = std::stoull(ignored.substr(ignored.find_last_of("\t ") + 1), nullptr, 16);
    // Signal n is bit n-1 of the mask, so a clear bit means the child does not ignore SIGUSR1.
    EXPECT_EQ(mask & (1ULL << (SIGUSR1 - 1)), 0u) << ignored;
}

TEST(Spawn, ReportsTheSignalThatEndedTheProgram)
{
    // The shell sends SIGTERM to itself, so it ends by signal and not by exit.
    SpawnResult result = spawnProgram("sh", {"-c", "kill -TERM $$"}, {.waitForExit = true, .waitAtMost = {}});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.signal, SIGTERM);
    // exitCode is empty when a signal ended the program.
    EXPECT_FALSE(result.exitCode);
    EXPECT_FALSE(result.succeeded());
}

// A program not waited for runs on and is collected in the background: it leaves no zombie.
TEST(Spawn, ProgramNotWaitedForLeavesNoZombie)
{
    test::TempDir dir;
    // With no options the call does not wait, so exitCode is empty although the program soon ends.
    SpawnResult result = spawnProgram("sh", {"-c", "echo done > \"$0\"", (dir / "out").string()});
    ASSERT_TRUE(result.started);
    EXPECT_GT(result.pid, 0);
    EXPECT_FALSE(result.exitCode);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        std::this_thread::sleep_for(10ms);
        // kill with signal 0 still succeeds on a zombie, so ESRCH means the child was also
        // collected; the loop gives up after 500 × 10 ms = 5 s.
        gone = ::kill(result.pid, 0) != 0 && errno == ESRCH; // a zombie still answers kill(0)
    }
    EXPECT_TRUE(gone);
    EXPECT_EQ(test::readFile(dir / "out"), "done\n");
}

// Waiting a while: a program that ends in time reports how; one that runs on is left running, then
// collected in the background.
TEST(Spawn, WaitingAtMostAWhileReportsAQuickEndOnly)
{
    // waitAtMost alone still reports an exit that comes within the limit.
    SpawnResult quick = spawnProgram("sh", {"-c", "exit 4"}, {.waitAtMost = 5s});
    ASSERT_TRUE(quick.started);
    EXPECT_EQ(quick.exitCode, 4);

    const auto start = std::chrono::steady_clock::now();
    SpawnResult slow = spawnProgram("sleep", {"1"}, {.waitAtMost = 100ms});
    // The call returns after about 100 ms, well before the 1 s sleep ends, and reports neither
    // exit nor signal.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
    ASSERT_TRUE(slow.started);
    EXPECT_FALSE(slow.exitCode);
    EXPECT_FALSE(slow.signal);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        std::this_thread::sleep_for(10ms);
        gone = ::kill(slow.pid, 0) != 0 && errno == ESRCH;
    }
    EXPECT_TRUE(gone) << "no zombie left";
}

TEST(Spawn, NewSessionDetachesTheProgram)
{
    test::TempDir dir;
    std::string out = (dir / "sid").string();
    SpawnResult result =
        spawnProgram("sh", {"-c", "ps -o sid= -p $$ > \"$0\" || cut -d' ' -f6 /proc/$$/stat > \"$0\"", out},
                     {.waitForExit = true, .newSession = true, .waitAtMost = {}});
    ASSERT_TRUE(result.succeeded());
    // A session id equal to the child's pid shows the child leads a new session.
    EXPECT_EQ(std::stoi(test::readFile(out)), result.pid) << "the program leads its own session";
}

TEST(Spawn, ProgramWithAPathIsNotLookedUpOnPath)
{
    test::TempDir dir;
    test::writeFile(dir / "tool", "#!/bin/sh\nexit 7\n");
    ::chmod((dir / "tool").c_str(), 0700);
    SpawnResult result = spawnProgram((dir / "tool").string(), {}, {.waitForExit = true, .waitAtMost = {}});
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 7);
    // An empty program name starts nothing.
    EXPECT_FALSE(spawnProgram("", {}).started);
}

} // namespace
} // namespace zandrel::platform
