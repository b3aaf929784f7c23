// The built program, started as zandrel3 (or a user) starts it.
#include "tests/support/temp_home.h"
#include "tests/updater/release_server.h"
#include "updater/run_lock.h"

#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// The test's own environment is passed to posix_spawn, so the spawned program uses the test's
// display.
extern char **environ;

#include <cstdlib>
#include <string>

namespace updater {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    // Stays -1 when the program did not exit normally.
    int status = -1;
    std::string errors;
};

// Runs a program without a display, so that any attempt to open a window fails.
// `environment` holds assignments for the program ("NAME='value' ").
ProgramRun runWithoutDisplay(const fs::path &program, const std::string &argument, const fs::path &scratch,
                             const std::string &environment = {})
{
    const fs::path errors = scratch / "stderr.txt";
    // Unsets both display variables, quotes the program and the errors file for the shell, drops
    // stdout and keeps stderr in the file.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + "'" + program.string() +
                                "' " + argument + " > /dev/null 2> '" + errors.string() + "'";
    const int result = std::system(command.c_str());
    ProgramRun run;
    // WEXITSTATUS is only meaningful after WIFEXITED; a program ended by a signal gives -1.
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    run.errors = zandrel::test::readFile(errors);
    return run;
}

TEST(UpdaterProgram, RegistrationSwitchesExitAtOnceWithoutAWindow)
{
    zandrel::test::TempDir scratch;
    const fs::path services = scratch.path() / "data" / "dbus-1" / "services";
    // Points the data folder into scratch, so the service file is written there and not in the
    // user's home.
    const std::string environment = "XDG_DATA_HOME='" + (scratch.path() / "data").string() + "' ";
    const struct {
        const char *argument;
        bool registered; // the service file is there afterwards
    } cases[] = {{"/Unregserver", false},  {"/Regserver", true},   {"-Unregserver", false},
                 {"-regserver", true},     {"/Unregister", false}, {"/Register", true},
                 {"--unregserver", false}, {"--regserver", true}};
    // Cases alternate unregister and register, so each one must change whether the service file
    // exists, which shows that each spelling of the switch has an effect.
    for (const auto &c : cases) {
        const ProgramRun run = runWithoutDisplay(UPDATER_PROGRAM, c.argument, scratch.path(), environment);
        EXPECT_EQ(run.status, 0) << c.argument << ": " << run.errors;
        EXPECT_EQ(fs::exists(services / "updater.Application.service"), c.registered) << c.argument;
    }
}

TEST(UpdaterProgram, ASecondUpdaterExitsWithItsMessageAndTouchesNothing)
{
    // An ordinary start registers the automation server in the user's data folder: a temporary one.
    zandrel::test::TempHome home;
    test::ReleaseServer release;
    release.publish(test::ReleaseServer::standardRelease());
    // The program updates the installation it sits in.
    fs::copy_file(UPDATER_PROGRAM, release.root() / "updater", fs::copy_options::overwrite_existing);
    zandrel::test::TempDir scratch;
    const test::FolderSnapshot before = test::snapshotFolder(release.root());

    std::optional<UpdateRunLock> running;
    // Holds the run lock in the test's own process, so the started program finds it taken.
    ASSERT_EQ(UpdateRunLock::tryAcquire(release.root(), running), UpdateRunLock::Result::Acquired);
    const ProgramRun run = runWithoutDisplay(release.root() / "updater", "", scratch.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "An update is already running. Wait until it has finished, then try again.\n");
    // The second updater does not contact the server at all.
    EXPECT_EQ(release.server().totalHits(), 0);
    EXPECT_EQ(test::snapshotFolder(release.root()), before);
}

TEST(UpdaterProgram, SigtermWhileTheCheckHangsEndsTheProgramCleanly)
{
    zandrel::test::TempHome home;
    test::ReleaseServer release;
    release.publishStalledCatalogue();
    fs::copy_file(UPDATER_PROGRAM, release.root() / "updater", fs::copy_options::overwrite_existing);
    const test::FolderSnapshot before = test::snapshotFolder(release.root());

    // Started on the test's display, as zandrel3 starts it: from its own folder, without arguments.
    const std::string program = (release.root() / "updater").string();
    char *const argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // One 15 s deadline covers both the wait for the request and the wait for the exit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (release.server().hits("/updatersrc.ini") == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Exactly one catalogue request: the program is hanging inside it when SIGTERM arrives.
    EXPECT_EQ(release.server().hits("/updatersrc.ini"), 1);
    ::kill(child, SIGTERM);

    int status = -1;
    // WNOHANG polling lets the wait give up at the deadline instead of blocking forever.
    while (::waitpid(child, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the updater did not end after SIGTERM";
    }
    // A death by the signal itself fails here: the program must handle SIGTERM and exit.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal: " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the user quit";
    EXPECT_EQ(test::snapshotFolder(release.root()), before);
}

} // namespace
} // namespace updater
