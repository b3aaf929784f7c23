// The status bar during a refresh of many channels, as a user watches it after pressing F5: the unread
// count it shows is the one the library's row shows, and it never says nothing is queued while rows still
// read "Updating".
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/channel_type.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_data.h"
#include "tests/support/test_feeds.h"

#include <httplib.h>

#include <algorithm>
#include <regex>
#include <set>
#include <thread>

namespace zandrel::test {
namespace {

class RefreshStatusInput : public ZandrelWindowTest {
protected:
    static constexpr int kChannels = 60;

    void prepare()
    {
        for (int n = 0; n < kChannels; ++n) {
            const std::string name = "Feed" + std::to_string(n);
            std::vector<std::string> titles;
            for (int i = 0; i < 5; ++i)
                titles.push_back(name + " story " + std::to_string(i));
            const std::string body = rss(name, titles);
            // Answers that take a while, in different times, so that the refresh is watched while it runs.
            server_.server().Get(
                "/" + name + ".xml", [body, n](const httplib::Request &, httplib::Response &response) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 37 * (n % 9)));
                    response.set_content(body, "text/xml");
                });
        }
        makeLibrary("Feed", kChannels);
    }

    // A new library of `count` channels, <prefix>0, <prefix>1..., each at /<name>.xml of the server.
    void makeLibrary(const std::string &prefix, int count)
    {
        std::filesystem::create_directories(dataFolder());
        std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
        Zdb db(databaseFile().string());
        db.recreate();
        ZdbTransaction transaction(db);
        for (int n = 0; n < count; ++n) {
            const std::string name = prefix + std::to_string(n);
            db.add_new_channel(name, server_.url("/" + name + ".xml"));
        }
        transaction.commit();
    }

    struct Seen {
        std::optional<int> statusUnread;
        std::optional<int> libraryUnread;
        bool queueIdle = true;
        int updatingRows = 0;
    };

    Seen look()
    {
        Seen seen;
        const WindowSnapshot s = snap();
        const SnapshotRecord *frame = s.window("Zandrel");
        if (frame == nullptr)
            return seen;
        std::smatch match;
        if (const SnapshotRecord *counts = s.findIn(*frame, "status", {{"pane", "3"}})) {
            const std::string text = counts->text("text");
            if (std::regex_search(text, match, std::regex("unread items: ([0-9]+)")))
                seen.statusUnread = std::stoi(match[1]);
        }
        if (const SnapshotRecord *queue = s.findIn(*frame, "status", {{"pane", "1"}})) {
            const std::string text = queue->text("text");
            seen.queueIdle = text.empty() || text.find("Queued 0 ") != std::string::npos;
        }
        for (const SnapshotRecord *row : s.of(*frame, "row")) {
            const std::string text = row->text("text");
            if (std::regex_match(text, match, std::regex("Library \\(([0-9]+)\\)")))
                seen.libraryUnread = std::stoi(match[1]);
            else if (text == "Library")
                seen.libraryUnread = 0;
            if (row->text("detail").find("Updating") != std::string::npos)
                ++seen.updatingRows;
        }
        return seen;
    }

    LocalHttpServer server_;
};

TEST_F(RefreshStatusInput, TheStatusBarAgreesWithTheTreeAndTheRowsWhileARefreshRuns)
{
    prepare();
    startProgram();
    x().key("F5");
    // A disagreement may last for the moment between two updates of the window, never longer.
    int countsApart = 0;
    int idleWhileUpdating = 0;
    int looks = 0;
    bool sawRefresh = false;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        const Seen seen = look();
        ++looks;
        sawRefresh = sawRefresh || !seen.queueIdle;
        countsApart = seen.statusUnread == seen.libraryUnread ? 0 : countsApart + 1;
        idleWhileUpdating = seen.queueIdle && seen.updatingRows > 0 ? idleWhileUpdating + 1 : 0;
        EXPECT_LT(countsApart, 4) << "status " << seen.statusUnread.value_or(-1) << ", library row "
                                  << seen.libraryUnread.value_or(-1);
        EXPECT_LT(idleWhileUpdating, 4) << seen.updatingRows << " rows read Updating while nothing is queued";
        if (sawRefresh && seen.queueIdle && seen.updatingRows == 0 && seen.statusUnread == kChannels * 5)
            break;
        std::this_thread::sleep_for(100ms);
    }
    screenshot("refreshed");
    EXPECT_TRUE(sawRefresh);
    const Seen last = look();
    EXPECT_EQ(last.statusUnread, kChannels * 5);
    EXPECT_EQ(last.libraryUnread, kChannels * 5);
    EXPECT_EQ(last.updatingRows, 0);
}

// A refresh whose results all come at once (the feeds answer at once, their sites refuse at once): the
// queue pane counts the channels down while the flood arrives. The window once took the whole flood before
// it showed anything: the pane never said a channel was queued.
TEST_F(RefreshStatusInput, TheQueueCountMovesWhileAFloodOfResultsArrives)
{
    constexpr int kFlood = 1000;
    for (int n = 0; n < kFlood; ++n) {
        const std::string name = "Flood" + std::to_string(n);
        server_.serve("/" + name + ".xml", rss(name, {name + " a", name + " b", name + " c"}), "text/xml");
    }
    makeLibrary("Flood", kFlood);
    startProgram();
    waitForQuiet();
    x().key("F5");
    std::set<int> queuedCounts;
    std::smatch match;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = statusPane(1);
        if (std::regex_search(text, match, std::regex("Queued ([0-9]+) ")) && match[1] != "0")
            queuedCounts.insert(std::stoi(match[1]));
        else if (!queuedCounts.empty())
            break;
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(queuedCounts.size(), 2u) << "the queue pane showed " << queuedCounts.size() << " counts";
    waitForQuiet();
    EXPECT_EQ(look().statusUnread, kFlood * 3);
}

// A refresh of a few hundred channels whose sites answer slowly: from the moment F5 is pressed the queue
// pane counts the channels of the refresh; it never says that none is queued while they are on their way
// into the queue or wait for their answers. (It once said "Queued 0 channel(s)" until the window had taken
// the pool's first count, up to more than a second.)
TEST_F(RefreshStatusInput, TheQueuePaneCountsTheChannelsFromTheStartOfARefresh)
{
    constexpr int kSlow = 300;
    for (int n = 0; n < kSlow; ++n) {
        const std::string name = "Slow" + std::to_string(n);
        const std::string body = rss(name, {name + " a"});
        server_.server().Get("/" + name + ".xml",
                             [body](const httplib::Request &, httplib::Response &response) {
                                 std::this_thread::sleep_for(1500ms);
                                 response.set_content(body, "text/xml");
                             });
    }
    makeLibrary("Slow", kSlow);
    startProgram();
    waitForQuiet();
    ASSERT_EQ(statusPane(1), "");
    x().key("F5");
    // What the pane said in the first second and a half, each change once.
    std::vector<std::string> seen;
    const auto end = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < end) {
        const std::string text = statusPane(1);
        if (text.empty() || (!seen.empty() && seen.back() == text))
            continue;
        seen.push_back(text);
        if (seen.size() == 1)
            screenshot("first-count");
    }
    ASSERT_FALSE(seen.empty()) << "the queue pane said nothing while the refresh began";
    EXPECT_EQ(seen.front(), "Queued " + std::to_string(kSlow) + " channel(s)");
    std::smatch match;
    for (const std::string &text : seen) {
        ASSERT_TRUE(std::regex_match(text, match, std::regex("Queued ([0-9]+) channel\\(s\\)"))) << text;
        EXPECT_GT(std::stoi(match[1]), 0) << text;
    }
}

// A refresh of a scraped page, started with F5 while the diagnostic log is kept, writes one line about the
// channel: its name and what the page gave. (The page scraper once wrote its progress, ~20 lines a page.)
TEST_F(RefreshStatusInput, ARefreshOfAScrapedPageWritesOneLineToTheLog)
{
    server_.serve("/index.html", dataFile("scraper_page.html"), "text/html");
    std::string definition = dataFile("scraper_parsedef.xml");
    const std::string oldUrl = "http://site.example/news/index.html";
    definition.replace(definition.find(oldUrl), oldUrl.size(), server_.url("/index.html"));
    std::filesystem::create_directories(dataFolder());
    std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
    {
        Zdb db(databaseFile().string());
        db.recreate();
        ZdbChannel town("Town news", "A page", server_.url("/index.html"), server_.url("/"));
        town.set_type(static_cast<int>(ChannelType::Qel));
        town.set_data(definition);
        db.add_channel(town);
    }
    startProgram();
    waitForQuiet();
    const std::string before = readFile(logFile());
    x().key("F5");
    waitUntil(
        [&](const WindowSnapshot &) {
            return readFile(logFile()).find("Channel 'Town news': ", before.size()) != std::string::npos;
        },
        "the refresh's line in the log", 20s);
    waitForQuiet(1s);
    const std::string text = readFile(logFile());
    ASSERT_EQ(0u, text.rfind(before, 0));
    const std::string added = text.substr(before.size());
    EXPECT_EQ(1, std::count(added.begin(), added.end(), '\n')) << added;
    EXPECT_NE(added.find("Channel 'Town news': 3 headline(s) from its page"), std::string::npos) << added;
}

} // namespace
} // namespace zandrel::test
