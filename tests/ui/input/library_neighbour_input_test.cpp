// zandrel3 and another program on one library: the program refreshes, the `sqlite3` tool reads the
// library again and again, the user makes folders in the window, and the program is killed with
// SIGKILL. The next reader finds every change; the program held its locks on the file throughout
// (/proc/locks) and never wrote into a log another program had removed.
#include "tests/ui/input/zandrel_window_test.h"

#include "tests/support/library_neighbours.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"
#include "ui/res/command_ids.h"

#include <csignal>

namespace zandrel::test {
namespace {

class LibraryNeighbourInput : public ZandrelWindowTest {
protected:
    void expectLibraryHeld(const std::string &when)
    {
        EXPECT_GT(locksHeld(program().pid(), lockKey(databaseFile().string())), 0)
            << "the program holds its lock on the library " << when;
        const std::vector<std::string> removed = removedFilesOpen(program().pid(), "zandrel.db");
        EXPECT_TRUE(removed.empty()) << removed.front() << " " << when;
    }

    void readOutsideSeveralTimes(const std::string &when)
    {
        for (int read = 0; read < 3; ++read) {
            const std::string items = outsideRead(databaseFile().string(), "SELECT count(*) FROM items");
            EXPECT_EQ(items.find("failed"), std::string::npos) << items << " " << when;
        }
        expectLibraryHeld("after the outside reads " + when);
    }

    void makeFolder(const std::string &name)
    {
        clickMenuTitle("File");
        clickMenuItem("New Folder...");
        waitForWindow("Add Library Folder");
        x().type(name);
        x().key("Return");
        waitForWindowGone("Add Library Folder");
        waitUntil([&](const WindowSnapshot &) { return row(name).has_value(); }, "the folder " + name);
    }

    LocalHttpServer server_;
};

TEST_F(LibraryNeighbourInput, AnOutsideReaderAndAKillLoseNothingMadeInTheWindow)
{
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        server_.serve(std::string("/") + name + ".xml", rss(name, {std::string(name) + " news"}));
    prepareLibrary(server_.url(""));
    startProgram();
    expectLibraryHeld("at start");

    // A refresh: every channel fetched by the pool's workers, each on a connection of its own.
    x().key("F5");
    waitUntil(
        [&](const WindowSnapshot &) {
            return server_.hits("/Alpha.xml") + server_.hits("/Beta.xml") + server_.hits("/Gamma.xml") == 3 &&
                   toolEnabled(kCmdRefresh) && !toolEnabled(kCmdStop);
        },
        "the refresh over", 30s);
    readOutsideSeveralTimes("after the refresh");

    makeFolder("Reading");
    readOutsideSeveralTimes("after the first folder");
    makeFolder("Later");
    expectLibraryHeld("after the second folder");
    EXPECT_EQ(outsideRead(databaseFile().string(),
                          "SELECT count(*) FROM folders WHERE name IN ('Reading', 'Later')"),
              "2")
        << "the outside reader sees what the window stored";

    const pid_t pid = program().pid();
    const std::string key = lockKey(databaseFile().string());
    EXPECT_EQ(program().stop(SIGKILL), 128 + SIGKILL);
    EXPECT_EQ(locksHeld(pid, key), 0);
    EXPECT_EQ(outsideRead(databaseFile().string(),
                          "SELECT group_concat(name, ',') FROM (SELECT name FROM folders WHERE name IN "
                          "('Reading', 'Later') ORDER BY fid)"),
              "Reading,Later")
        << "every change made in the window survived the kill";
    EXPECT_EQ(outsideRead(databaseFile().string(), "PRAGMA integrity_check"), "ok");
}

} // namespace
} // namespace zandrel::test
