/*
 * Tests UpdaterLauncher on a program path in a temporary folder. exists() keeps its first answer
 * for the launcher's lifetime, and launch() starts an executable and returns without waiting for
 * it. It returns false when the file is missing or lacks execute permission.
 */
#include "ui/logic/updater_launcher.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;
using zandrel::test::TempDir;

TEST(UpdaterLauncher, PresenceIsTestedOnce)
{
    TempDir dir;
    UpdaterLauncher launcher((dir / "updater").string());
    EXPECT_FALSE(launcher.exists());
    std::ofstream(dir / "updater") << "#!/bin/sh\n";
    // The file exists now, yet the same launcher still answers false; only a new launcher sees it.
    EXPECT_FALSE(launcher.exists()) << "the answer holds for the run";
    EXPECT_TRUE(UpdaterLauncher((dir / "updater").string()).exists());
}

TEST(UpdaterLauncher, StartsTheProgramWithoutWaiting)
{
    TempDir dir;
    const fs::path program = dir / "updater";
    const fs::path mark = dir / "started";
    std::ofstream(program) << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
    // Gives the script execute permission; without it launch fails as in the "plain" case below.
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_TRUE(UpdaterLauncher(program.string()).launch());
    // launch does not wait, so this polls for the mark the script touches: up to 200 times 10 ms,
    // about two seconds.
    for (int i = 0; i < 200 && !fs::exists(mark); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(mark));
}

TEST(UpdaterLauncher, AProgramThatCannotStartSaysSo)
{
    TempDir dir;
    EXPECT_FALSE(UpdaterLauncher((dir / "updater").string()).launch()) << "missing";
    std::ofstream(dir / "plain") << "not a program\n";
    fs::permissions(dir / "plain", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(UpdaterLauncher((dir / "plain").string()).launch()) << "not executable";
}
