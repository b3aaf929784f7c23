#include "platform/spawn.h"

#include "tests/support/temp_home.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace zandrel::platform {
namespace {

TEST(Spawn, PassesArgumentsWithoutAShell)
{
    test::TempDir dir;
    std::string out = (dir / "args.txt").string();
    std::vector<std::string> tricky = {"two words", "$(touch pwned)", "a;b|c&d", "'q\"", "*", ""};
    std::vector<std::string> arguments = {"-c", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"",
                                          out};
    arguments.insert(arguments.end(), tricky.begin(), tricky.end());
    SpawnResult result = spawnProgram("sh", arguments, {.waitForExit = true});
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(test::readFile(out), "two words\n$(touch pwned)\na;b|c&d\n'q\"\n*\n\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(Spawn, ReportsMissingProgramAndExitCode)
{
    SpawnResult missing = spawnProgram("zandrel-no-such-program", {}, {.waitForExit = true});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT);

    SpawnResult failing = spawnProgram("sh", {"-c", "exit 3"}, {.waitForExit = true});
    ASSERT_TRUE(failing.started);
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_FALSE(failing.succeeded());
}

} // namespace
} // namespace zandrel::platform
