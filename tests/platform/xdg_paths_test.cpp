/*
 * Tests of the XDG folder functions: base folders read from the environment with fallbacks under
 * the home folder, the program's Zandrel folders beneath them, and the ensure functions that
 * create those folders. Each test builds a TempHome and compares results with its folders.
 * Creation is checked for mode 0700 on the folder and on missing parents, for safety under two
 * threads at once, and for leaving existing folders as they are. Failures must throw
 * filesystem_error naming the path. runtimeDir must refuse a runtime folder that is open to
 * others, is not a real directory, or is not the user's.
 */
#include "platform/xdg_paths.h"

#include "tests/support/temp_home.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zandrel::platform {
namespace {

namespace fs = std::filesystem;

// Returns the permission and special bits, or 0xFFFF when stat fails; no mode equals 0xFFFF, so a
// missing path fails any mode comparison.
unsigned modeOf(const fs::path &path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFF;
}

TEST(XdgPaths, FoldersFollowTheEnvironment)
{
    test::TempHome home;
    EXPECT_EQ(dataHome(), home.dataHome());
    EXPECT_EQ(stateHome(), home.stateHome());
    EXPECT_EQ(configHome(), home.configHome());
    EXPECT_EQ(runtimeDir(), home.runtimeDir());
    EXPECT_EQ(dataFolder(), home.dataHome() / "Zandrel");
    EXPECT_EQ(logFolder(), home.stateHome() / "Zandrel/logs");
    EXPECT_EQ(crashFolder(), home.stateHome() / "Zandrel");
    EXPECT_EQ(configFolder(), home.configHome() / "Zandrel");
    // The getters only compute paths; creating folders is left to the ensure functions.
    EXPECT_FALSE(fs::exists(dataFolder())) << "asking for a path makes nothing";
    EXPECT_FALSE(fs::exists(logFolder()));
}

TEST(XdgPaths, SystemDataFoldersKeepTheAbsoluteEntriesInOrder)
{
    // This test changes XDG_DATA_DIRS directly, so it saves the old value (or its absence) and
    // restores it at the end.
    const char *old = std::getenv("XDG_DATA_DIRS");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    struct Case {
        const char *value; // nullptr: unset
        std::vector<fs::path> folders;
    };
    // Unset or empty gives the two default folders; relative and empty entries are dropped while
    // order and trailing slashes are kept; a value with no absolute entry falls back to the
    // defaults.
    const Case cases[] = {
        {nullptr, {"/usr/local/share", "/usr/share"}},
        {"", {"/usr/local/share", "/usr/share"}},
        {"/opt/a/share:relative::/usr/share/", {"/opt/a/share", "/usr/share/"}},
        {"relative", {"/usr/local/share", "/usr/share"}},
    };
    for (const Case &c : cases) {
        if (c.value)
            ::setenv("XDG_DATA_DIRS", c.value, 1);
        else
            ::unsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(dataDirs(), c.folders) << (c.value ? c.value : "(unset)");
    }
    if (saved)
        ::setenv("XDG_DATA_DIRS", saved->c_str(), 1);
    else
        ::unsetenv("XDG_DATA_DIRS");
}

// Unset, empty and relative values each fall back to their folder under home, and the Zandrel
// folders follow.
TEST(XdgPaths, UnsetEmptyOrRelativeVariablesFallBackUnderHome)
{
    test::TempHome home;
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_STATE_HOME", "", 1);
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(dataHome(), home.home() / ".local/share");
    EXPECT_EQ(stateHome(), home.home() / ".local/state");
    EXPECT_EQ(configHome(), home.home() / ".config");
    EXPECT_EQ(logFolder(), home.home() / ".local/state/Zandrel/logs");
    EXPECT_EQ(configFolder(), home.home() / ".config/Zandrel");
}

TEST(XdgPaths, DataFolderCreatedPrivateByTwoThreadsAtOnce)
{
    // Twenty rounds give the two creators many chances to race; both must succeed and return the
    // same path.
    for (int round = 0; round < 20; ++round) {
        test::TempHome home;
        fs::path first, second;
        std::thread a([&] { first = ensureDataFolder(); });
        std::thread b([&] { second = ensureDataFolder(); });
        a.join();
        b.join();
        ASSERT_EQ(first, home.dataHome() / "Zandrel");
        ASSERT_EQ(first, second);
        ASSERT_TRUE(fs::is_directory(first));
        EXPECT_EQ(modeOf(first), 0700u);
        // Parents created on the way get 0700 as well.
        EXPECT_EQ(modeOf(home.dataHome()), 0700u) << "missing parents are private too";
        // A third call, with the folder already there, returns the same path rather than failing.
        EXPECT_EQ(ensureDataFolder(), first) << "an existing folder is success";
    }
}

TEST(XdgPaths, ExistingFolderKeepsItsMode)
{
    test::TempHome home;
    fs::create_directories(home.dataHome() / "Zandrel");
    ::chmod((home.dataHome() / "Zandrel").c_str(), 0750);
    EXPECT_NO_THROW(ensureDataFolder());
    EXPECT_EQ(modeOf(home.dataHome() / "Zandrel"), 0750u);
}

TEST(XdgPaths, FailureNamesTheFolderAndTheReason)
{
    test::TempHome home;
    // A file where the folder belongs makes creation fail with not_a_directory, and the message
    // names the data folder.
    test::writeFile(home.dataHome() / "Zandrel", "a file, not a folder");
    try {
        ensureDataFolder();
        FAIL() << "no exception";
    } catch (const fs::filesystem_error &e) {
        EXPECT_EQ(e.path1(), home.dataHome() / "Zandrel");
        EXPECT_EQ(e.code(), std::errc::not_a_directory);
        EXPECT_NE(std::string(e.what()).find("data folder"), std::string::npos) << e.what();
    }

    test::TempHome blocked;
    // With the state home itself a file, the crash folder cannot be made beneath it.
    test::writeFile(blocked.stateHome(), "a file where a folder belongs");
    EXPECT_THROW(ensureCrashFolder(), fs::filesystem_error);
}

TEST(XdgPaths, ConfigAndCrashFoldersArePrivate)
{
    test::TempHome home;
    EXPECT_EQ(ensureConfigFolder(), home.configHome() / "Zandrel");
    EXPECT_EQ(modeOf(home.configHome() / "Zandrel"), 0700u);
    EXPECT_EQ(ensureCrashFolder(), home.stateHome() / "Zandrel");
    EXPECT_EQ(modeOf(home.stateHome() / "Zandrel"), 0700u);
    // Making the crash folder at stateHome/Zandrel does not make its logs subfolder.
    EXPECT_FALSE(fs::exists(logFolder())) << "the log folder is the user's to make";
}

// The runtime folder carries the instance socket: a folder others may enter, or one that is not the
// user's, is not used.
TEST(XdgPaths, RuntimeFolderFromTheVariableMustBeTheUsersOwnAndClosed)
{
    test::TempHome home;
    const fs::path base = home.home() / "runtimes";
    fs::create_directories(base);
    // Makes a folder under base and sets its mode with chmod, so the umask plays no part.
    const auto folder = [&](const char *name, unsigned mode) {
        const fs::path path = base / name;
        fs::create_directory(path);
        ::chmod(path.c_str(), mode);
        return path;
    };
    const fs::path own = folder("own", 0700);
    ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    EXPECT_EQ(runtimeDir(), own);

    // Refused: world-writable with sticky bit, group-accessible, world-readable, a plain file, and
    // a symlink whose target is the accepted folder.
    std::vector<fs::path> refused = {folder("shared", 01777), folder("group", 0770), folder("readable", 0755),
                                     base / "file", base / "link"};
    test::writeFile(base / "file", "x");
    fs::create_directory_symlink(own, base / "link");
    // Giving a folder to another uid needs root, so that case runs only as root.
    if (::getuid() == 0) {
        const fs::path foreign = folder("foreign", 0700);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        refused.push_back(foreign);
    }
    for (const fs::path &path : refused) {
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        EXPECT_THROW(runtimeDir(), fs::filesystem_error) << path;
    }
}

TEST(XdgPaths, RuntimeFolderWithoutTheVariableIsTheUsersOwn)
{
    test::TempHome home;
    ::unsetenv("XDG_RUNTIME_DIR");
    // Without the variable the folder is /tmp/zandrel-runtime-<uid>.
    fs::path expected = fs::path("/tmp") / ("zandrel-runtime-" + std::to_string(::getuid()));
    // Whether the folder existed before decides whether the test removes it afterwards.
    bool existed = fs::exists(expected);
    fs::path folder = runtimeDir();
    EXPECT_EQ(folder, expected);
    struct stat info {};
    // lstat does not follow links, so the path itself must be a directory owned by the user with
    // no group or other bits.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
    if (!existed)
        fs::remove(folder);
}

} // namespace
} // namespace zandrel::platform
