#include "platform/xdg_paths.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace zandrel::platform {
namespace {

TEST(XdgPaths, FoldersFollowTheEnvironment)
{
    test::TempHome home;
    EXPECT_EQ(dataFolder(), home.dataHome() / "Zandrel");
    EXPECT_EQ(logFolder(), home.stateHome() / "Zandrel/logs");
    EXPECT_EQ(crashFolder(), home.stateHome() / "Zandrel");
    EXPECT_EQ(configFolder(), home.configHome() / "Zandrel");
    EXPECT_EQ(runtimeDir(), home.runtimeDir());
    EXPECT_FALSE(std::filesystem::exists(logFolder()));
}

TEST(XdgPaths, DataFolderCreatedPrivateByTwoThreadsAtOnce)
{
    test::TempHome home;
    std::filesystem::path first, second;
    std::thread a([&] { first = ensureDataFolder(); });
    std::thread b([&] { second = ensureDataFolder(); });
    a.join();
    b.join();
    EXPECT_EQ(first, home.dataHome() / "Zandrel");
    EXPECT_EQ(first, second);
    struct stat info {};
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ensureDataFolder(), first) << "an existing folder is success";
}

} // namespace
} // namespace zandrel::platform
