// One zandrel3 per user, with the built program: a later start hands its feed link to the running
// window and ends without touching the library or the preferences; an instance that holds the lock but never
// answers makes a later start give up without opening the database.
#include "platform/single_instance.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/program_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zandrel::test::readFile;
using zandrel::test::startProgram;
using zandrel::test::waitForExit;
using zandrel::test::waitUntil;

class Zandrel3Instance : public zandrel::test::ProgramStartTest {};

TEST_F(Zandrel3Instance, ALaterStartHandsItsFeedLinkToTheRunningWindowAndEnds)
{
    const pid_t first = startProgram(ZANDREL3_PROGRAM);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return log().find("InitInstance() exiting") != std::string::npos &&
                   fs::exists(data / "zandrel.db");
        },
        30s))
        << log();
    // The window stores its rectangle shortly after it is placed; let that pass before looking.
    std::this_thread::sleep_for(1500ms);
    const std::string iniBefore = readFile(data / "zandrel.ini");
    const auto iniTime =
        fs::exists(data / "zandrel.ini") ? fs::last_write_time(data / "zandrel.ini") : fs::file_time_type{};

    const std::size_t logBefore = log().size();
    const auto started = std::chrono::steady_clock::now();
    const pid_t second = startProgram(ZANDREL3_PROGRAM, {"feed:" + server.url("/feed.xml")});
    ASSERT_GT(second, 0);
    EXPECT_EQ(waitForExit(second, 5s), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // The log is the running instance's: the later start writes nothing into it.
    const std::string added = log().substr(logBefore);
    for (const char *line :
         {"Zandrel starting", "Command line argument", "Saving preferences", "shutting down", "Profile"})
        EXPECT_EQ(added.find(line), std::string::npos) << line << "\n" << added;

    // The running window shows the address in its import dialog, which fetches it for its test.
    EXPECT_TRUE(waitUntil([&] { return server.hits("/feed.xml") >= 1; }, 15s)) << log();
    EXPECT_NE(log().find("Hand-over received (an address)"), std::string::npos);
    EXPECT_EQ(readFile(data / "zandrel.ini"), iniBefore) << "the later start wrote no preferences";
    if (fs::exists(data / "zandrel.ini")) {
        EXPECT_EQ(fs::last_write_time(data / "zandrel.ini"), iniTime);
    }

    // A later start without an argument only brings the window forward.
    EXPECT_EQ(waitForExit(startProgram(ZANDREL3_PROGRAM), 5s), 0);
    EXPECT_TRUE(waitUntil(
        [&] { return log().find("Hand-over received (nothing to open)") != std::string::npos; }, 5s));
    EXPECT_EQ(server.hits("/feed.xml"), 1) << "nothing imported or fetched again";

    kill(first, SIGTERM);
    EXPECT_EQ(waitForExit(first, 30s), 0);
    EXPECT_FALSE(fs::exists(home.runtimeDir() / "zandrel3.sock")) << "the socket goes with the instance";
}

TEST_F(Zandrel3Instance, AnInstanceThatDoesNotAnswerMakesALaterStartGiveUpWithoutItsDatabase)
{
    // Holds the lock beside the library and listens, but never takes a hand-over.
    fs::create_directories(data);
    fs::permissions(data, fs::perms::owner_all);
    zandrel::platform::InstanceClaim mute =
        zandrel::platform::claimInstance(data, home.runtimeDir(), "zandrel3", {});
    ASSERT_EQ(mute.role, zandrel::platform::InstanceClaim::Role::First);

    const auto started = std::chrono::steady_clock::now();
    const pid_t later = startProgram(ZANDREL3_PROGRAM, {"feed:" + server.url("/feed.xml")});
    ASSERT_GT(later, 0);
    // It tells the user in a message box, which this test does not answer.
    ASSERT_TRUE(waitUntil([&] { return log().find("does not answer") != std::string::npos; }, 10s)) << log();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 4s) << "it waited for the answer";
    kill(later, SIGKILL);
    waitForExit(later, 5s);
    EXPECT_FALSE(fs::exists(data / "zandrel.db")) << "no database";
    EXPECT_FALSE(fs::exists(data / "zandrel.ini")) << "no preferences";
    EXPECT_EQ(server.totalHits(), 0);
}

} // namespace
