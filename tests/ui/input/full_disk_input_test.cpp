// A refresh (F5) while the disk that holds the library is full, as a user meets it: the library lies on a
// small file system of its own (a tmpfs mounted for the test), filled up once the program has started. The
// window tells once, in plain words, that the disk is full; each channel whose items could not be stored
// reads "Error" in its row with that reason; the log says why; and the counts in the tree stay those the
// library holds (a recount), since nothing was stored.
#include "tests/ui/input/theme_params.h"
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/library_neighbours.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <sqlite3.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <regex>

namespace zandrel::test {
namespace {

constexpr int kChannels = 8;

// Run in each checked theme: the message and the failed rows are looked at in each (screenshots).
class FullDiskInput : public ZandrelWindowTest, public testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        std::filesystem::create_directories(dataFolder());
        if (::mount("tmpfs", dataFolder().c_str(), "tmpfs", 0, "size=4m,mode=0700") != 0)
            GTEST_SKIP() << "a small file system cannot be mounted here (" << std::strerror(errno)
                         << "): the test needs the right to mount one";
        mounted_ = true;
    }

    void TearDown() override
    {
        ZandrelWindowTest::TearDown();
        if (mounted_)
            ::umount2(dataFolder().c_str(), MNT_DETACH);
    }

    // Channels Feed0..Feed7, the first half in folder "News", each holding two items; the server offers
    // each of them twenty new items with long titles.
    void prepare()
    {
        Zdb db(databaseFile().string());
        db.recreate();
        const folder_id_t news = db.add_folder(-1, "News");
        for (int n = 0; n < kChannels; ++n) {
            const std::string name = "Feed" + std::to_string(n);
            const channel_id_t cid = db.add_new_channel(name, server_.url("/" + name + ".xml"));
            if (n < kChannels / 2)
                db.add_folder_channel(news, cid);
            for (int i = 0; i < 2; ++i)
                db.insert(ZdbItem(cid, name + " old " + std::to_string(i), "", server_.url("/old"),
                                  std::time(nullptr) - 3600),
                          cid);
            std::vector<std::string> titles;
            for (int i = 0; i < 20; ++i)
                titles.push_back(name + " story " + std::to_string(i) + " " + std::string(300, 'x'));
            server_.serve("/" + name + ".xml", rss(name, titles));
        }
    }

    // Fills what is left of the library's file system.
    void fillDisk()
    {
        std::ofstream filler(dataFolder() / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
        filler.clear();
        for (int byte = 0; byte < 4096 && filler.put('\0'); ++byte)
            filler.flush();
    }

    // The count a tree row shows ("News (12)"); -1 when the row is not there.
    long long treeCount(const std::string &folder)
    {
        const std::string text = waitForRowStartingWith(folder);
        std::smatch match;
        if (text == folder)
            return 0;
        if (std::regex_match(text, match, std::regex(folder + " \\(([0-9]+)\\)")))
            return std::stoll(match[1]);
        return -1;
    }

    long long libraryRecount() const
    {
        return scalar(databaseFile(), "SELECT count(*) FROM items WHERE deleted = 0");
    }

    long long newsRecount() const
    {
        return scalar(databaseFile(), "SELECT count(*) FROM items WHERE deleted = 0 AND cid IN (SELECT cid "
                                      "FROM folder_channels f JOIN folders d ON f.fid = d.fid WHERE "
                                      "d.name = 'News')");
    }

    // The texts of the modal window that shows.
    std::string messageText()
    {
        const WindowSnapshot now = snap();
        std::string text;
        for (const SnapshotRecord *window : now.all("window", {{"modal", "1"}, {"shown", "1"}}))
            for (const SnapshotRecord *control : now.of(*window, "control"))
                text += control->text("label") + "\n";
        return text;
    }

    int modalWindows()
    {
        const WindowSnapshot now = snap();
        int modal = 0;
        for (const SnapshotRecord *window : now.all("window"))
            modal += window->flag("modal") ? 1 : 0;
        return modal;
    }

    LocalHttpServer server_;
    bool mounted_ = false;
};

TEST_P(FullDiskInput, ARefreshOnAFullDiskIsToldOnceMarksItsRowsAndLeavesTheCountsTrue)
{
    prepare();
    startProgram({}, {{"GTK_THEME", GetParam()}});
    ASSERT_EQ(libraryRecount(), 2 * kChannels);
    EXPECT_EQ(treeCount("Library"), libraryRecount());
    EXPECT_EQ(treeCount("News"), newsRecount());

    fillDisk();
    x().key("F5");
    waitUntil([&](const WindowSnapshot &) { return statusPane(0).ends_with("failed"); },
              "the status bar telling of the failed channels", 30s);
    // Told once, in plain words, with the file and what to do.
    waitForMessage("the disk is full", 15s);
    const std::string told = messageText();
    EXPECT_NE(told.find(databaseFile().string()), std::string::npos) << told;
    EXPECT_NE(told.find("free some space"), std::string::npos) << told;
    screenshot("told");
    EXPECT_EQ(modalWindows(), 1);
    x().key("Return");
    XSession::settle(3s);
    EXPECT_EQ(modalWindows(), 0) << "the same error was told again";
    screenshot("after");

    // Every channel failed: its row reads "Error" and says why.
    for (int n = 0; n < kChannels; ++n) {
        const std::string name = "Feed" + std::to_string(n);
        const std::optional<SnapshotRecord> found = row(name);
        ASSERT_TRUE(found) << "no row of " << name;
        const std::string detail = found->text("detail");
        EXPECT_NE(detail.find("(2)"), std::string::npos) << "the row counts items never stored: " << detail;
        EXPECT_NE(detail.find("Error"), std::string::npos) << detail;
        EXPECT_NE(detail.find("[the disk is full]"), std::string::npos) << detail;
    }
    EXPECT_EQ(statusPane(0), std::to_string(kChannels) + " channels failed");

    // Nothing was stored, and the tree says so.
    EXPECT_EQ(libraryRecount(), 2 * kChannels);
    EXPECT_EQ(treeCount("Library"), libraryRecount());
    EXPECT_EQ(treeCount("News"), newsRecount());

    std::ifstream in(logFile());
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("database or disk is full"), std::string::npos) << "the log does not say why:\n"
                                                                       << log;
}

INSTANTIATE_TEST_SUITE_P(Themes, FullDiskInput, checkedThemes(), themeParamName);

} // namespace
} // namespace zandrel::test
