// The built program itself, started with a fresh HOME on the test's display: its start-up and shutdown
// as the log records them, and a data folder that cannot be made.
#include "tests/support/temp_home.h"
#include "tests/ui/gui/program_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using zandrel::test::startProgram;
using zandrel::test::waitForExit;
using zandrel::test::waitUntil;

std::string lastLine(const std::string &text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    return trimmed.substr(trimmed.rfind('\n') + 1);
}

TEST(Zandrel3Process, StartsMakesTheDatabaseAndEndsCleanlyOnSigterm)
{
    zandrel::test::TempHome home;
    const fs::path logs = home.stateHome() / "Zandrel/logs";
    fs::create_directories(logs);
    const fs::path log = logs / "zandrel.log";
    const fs::path data = home.dataHome() / "Zandrel";

    const pid_t pid = startProgram(ZANDREL3_PROGRAM);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return zandrel::test::readFile(log).find("InitInstance() exiting") != std::string::npos &&
                   fs::exists(data / "zandrel.db");
        },
        30s))
        << zandrel::test::readFile(log);
    std::this_thread::sleep_for(1s);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid, 30s), 0);

    const std::string text = zandrel::test::readFile(log);
    EXPECT_NE(text.find("Zandrel starting"), std::string::npos);
    EXPECT_NE(text.find("CMainFrame::OnClose(): idle, closing"), std::string::npos);
    EXPECT_NE(lastLine(text).find("Zandrel3 shutting down."), std::string::npos) << text;
    // The profiler's report goes into the log the user keeps, not onto the terminal.
    EXPECT_NE(text.find("=========== Profile"), std::string::npos) << text;
    const std::string ini = zandrel::test::readFile(data / "zandrel.ini");
    EXPECT_NE(ini.find("FramePos="), std::string::npos);
    EXPECT_EQ(ini.find("FramePos=0 0 0 0"), std::string::npos) << "the window's position was saved";
}

TEST(Zandrel3Process, ADataFolderThatCannotBeMadeStopsStartUp)
{
    zandrel::test::TempHome home;
    // XDG_DATA_HOME below a plain file: the folder cannot be created.
    const fs::path blocker = home.home() / "blocker";
    zandrel::test::writeFile(blocker, "not a folder");
    setenv("XDG_DATA_HOME", (blocker / "share").c_str(), 1);
    const fs::path logs = home.stateHome() / "Zandrel/logs";
    fs::create_directories(logs);

    const pid_t pid = startProgram(ZANDREL3_PROGRAM);
    ASSERT_GT(pid, 0);
    // The message waits for the user; the test answers it by asking the program to end.
    ASSERT_TRUE(waitUntil(
        [&] { return zandrel::test::readFile(logs / "zandrel.log").find("*** ") != std::string::npos; },
        30s));
    std::this_thread::sleep_for(500ms);
    kill(pid, SIGTERM);
    const int status = waitForExit(pid, 30s);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "the program ended by itself";
    EXPECT_EQ(zandrel::test::readFile(blocker), "not a folder");
    EXPECT_FALSE(fs::exists(home.home() / ".local/share/Zandrel"));
    EXPECT_NE(zandrel::test::readFile(logs / "zandrel.log").find("blocker"), std::string::npos)
        << "the log names the folder";
}

TEST(Zandrel3Process, ADatabaseThatCannotBeOpenedEndsTheProgramAndStaysAsItWas)
{
    zandrel::test::TempHome home;
    const fs::path logs = home.stateHome() / "Zandrel/logs";
    fs::create_directories(logs);
    const fs::path data = home.dataHome() / "Zandrel";
    const std::string bytes(4096, '\x5A');
    zandrel::test::writeFile(data / "zandrel.db", bytes);

    const pid_t pid = startProgram(ZANDREL3_PROGRAM);
    ASSERT_GT(pid, 0);
    // The database error dialog waits for the user; the test answers it by asking the program to end.
    ASSERT_TRUE(waitUntil(
        [&] {
            return zandrel::test::readFile(logs / "zandrel.log").find("Cannot open the library") !=
                   std::string::npos;
        },
        30s));
    std::this_thread::sleep_for(500ms);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitForExit(pid, 30s), 1);
    EXPECT_EQ(zandrel::test::readFile(data / "zandrel.db"), bytes);
    EXPECT_FALSE(fs::exists(data / "zandrel.db-wal"));
    EXPECT_FALSE(fs::exists(data / "zandrel.db-journal"));
    EXPECT_NE(lastLine(zandrel::test::readFile(logs / "zandrel.log")).find("Zandrel3 shutting down."),
              std::string::npos);
}

} // namespace
