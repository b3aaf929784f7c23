// The library shared with other programs: while a process (a forked child) has it open through several
// connections, the `sqlite3` tool reads it again and again; the writer goes on, is killed with SIGKILL, and
// every commit it made is still in the file. The writer keeps its locks the whole time (/proc/locks), and
// the outside reader never removes the log the writer still writes into.

#include "model/db/zdb.h"
#include "tests/support/library_neighbours.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

// One line sent through a pipe, and one read from it (empty when the other end is gone).
void sendLine(int fd, const std::string &line)
{
    const std::string text = line + "\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

// The writer: a first connection makes the library, more connections open beside it (as every worker of
// the program does), and each command from the test adds a channel through one of them.
[[noreturn]] void runWriter(const std::string &path, int commands, int replies)
{
    try {
        Zdb first(path);
        first.recreate();
        first.add_new_channel("made", "http://example.test/made");
        Zdb second(path);
        second.open();
        {
            Zdb passing(path);
            passing.open();
            passing.get_prop(Zdb::Prop::version);
        }
        sendLine(replies, "ready");
        for (std::string command = readLine(commands); !command.empty(); command = readLine(commands)) {
            Zdb &db = command.back() == '2' ? second : first;
            db.add_new_channel(command, "http://example.test/" + command);
            sendLine(replies, "stored");
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "writer: %s\n", error.what());
    }
    ::_exit(1);
}

TEST(ZdbNeighbours, AnOutsideReaderLosesNothingOfAWriterKilledAfterIt)
{
    ASSERT_EQ(std::system("command -v sqlite3 >/dev/null"), 0)
        << "the sqlite3 tool is needed (scripts/setup.sh)";
    TempDir dir;
    const std::string path = (dir.path() / "zandrel.db").string();
    int commands[2];
    int replies[2];
    ASSERT_EQ(::pipe(commands), 0);
    ASSERT_EQ(::pipe(replies), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(commands[1]);
        ::close(replies[0]);
        runWriter(path, commands[0], replies[1]);
    }
    ::close(commands[0]);
    ::close(replies[1]);
    struct Reaper {
        pid_t pid;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } reaper{writer};

    ASSERT_EQ(readLine(replies[0]), "ready");
    const std::string dbKey = lockKey(path);
    EXPECT_GT(locksHeld(writer, dbKey), 0) << "the writer holds its shared lock on the file";
    const std::vector<std::string> names{"one", "two2", "three", "four2"};
    std::size_t stored = 0;
    for (const std::string &name : names) {
        for (int read = 0; read < 3; ++read)
            EXPECT_EQ(outsideRead(path, "SELECT count(*) FROM channels"), std::to_string(1 + stored));
        EXPECT_GT(locksHeld(writer, dbKey), 0) << "after the outside reads, before " << name;
        EXPECT_TRUE(std::filesystem::exists(path + "-wal")) << "the log the writer writes into is in place";
        EXPECT_TRUE(removedFilesOpen(writer, "zandrel.db").empty())
            << removedFilesOpen(writer, "zandrel.db").front();
        sendLine(commands[1], name);
        ASSERT_EQ(readLine(replies[0]), "stored") << name;
        ++stored;
    }
    EXPECT_EQ(
        outsideRead(path, "SELECT group_concat(name, ',') FROM (SELECT name FROM channels ORDER BY cid)"),
        "made,one,two2,three,four2")
        << "the outside reader sees every commit";

    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    reaper.pid = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(locksHeld(writer, dbKey), 0) << "the killed writer's locks are gone";

    Zdb reopened(path);
    reopened.open();
    EXPECT_EQ(reopened.channel_count(), 5);
    for (const std::string &name : names)
        EXPECT_EQ(outsideRead(path, "SELECT count(*) FROM channels WHERE name = '" + name + "'"), "1")
            << name;
    ::close(commands[1]);
    ::close(replies[0]);
}

} // namespace
} // namespace zandrel::test
