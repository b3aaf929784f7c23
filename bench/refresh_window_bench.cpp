// The window during a refresh, as a user sees it: the built program (or the one ZANDREL3_PROGRAM names)
// with 1,000, 4,000 and 10,000 loopback feeds of 50 items, F5 pressed through the X server. Measured from the
// program's window report (written every 150 ms when something changed): how often the status bar's queue
// pane changed while the refresh ran, and the longest the pane stood still; and from the X server: how long
// a menu opened by its key (Alt+F) during the refresh took to show. Run under a display with a window
// manager, as the real-input tests are (xvfb-run; the fixture starts openbox). The report is written at
// most every 150 ms, so 6.7 changes a second is the most the pane can be seen to change; the longest still
// time tells more.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" refresh_window_bench [--gtest_filter=*1000*]
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace zandrel::test {
namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class RefreshWindowBench : public ZandrelWindowTest {
protected:
    void prepare(int channels)
    {
        for (int n = 0; n < channels; ++n) {
            const std::string name = "Feed" + std::to_string(n);
            std::vector<std::string> titles;
            for (int i = 0; i < 50; ++i)
                titles.push_back(name + " story " + std::to_string(i));
            server_.serve("/" + name + ".xml", rss(name, titles), "text/xml");
        }
        std::filesystem::create_directories(dataFolder());
        std::filesystem::permissions(dataFolder(), std::filesystem::perms::owner_all);
        Zdb db(databaseFile().string());
        db.recreate();
        ZdbTransaction transaction(db);
        for (int n = 0; n < channels; ++n)
            db.add_new_channel("Feed" + std::to_string(n), server_.url("/Feed" + std::to_string(n) + ".xml"));
        transaction.commit();
    }

    void run(int channels)
    {
        prepare(channels);
        startProgram({}, {}, 60s);
        waitForQuiet();
        const int popupsBefore = x().shownPopups();
        const auto start = Clock::now();
        x().key("F5");
        std::vector<std::pair<Clock::time_point, std::string>> changes;
        std::string last = statusPane(1);
        bool sawRefresh = false;
        bool menuAsked = false;
        double menuMs = -1;
        Clock::time_point refreshEnd = start;
        const auto limit = start + 300s;
        while (Clock::now() < limit) {
            const std::string text = statusPane(1);
            if (text != last) {
                changes.emplace_back(Clock::now(), text);
                last = text;
            }
            const bool queued = !text.empty() && text.find("Queued 0 ") == std::string::npos;
            sawRefresh = sawRefresh || queued;
            // A menu by its key while the refresh runs, once it has run for a moment.
            if (sawRefresh && !menuAsked && Clock::now() - start > 400ms) {
                menuAsked = true;
                const auto pressed = Clock::now();
                x().key("alt+f");
                while (Clock::now() - pressed < 5s && x().shownPopups() <= popupsBefore)
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                menuMs = x().shownPopups() > popupsBefore ? msBetween(pressed, Clock::now()) : -1;
                x().key("Escape");
            }
            if (sawRefresh && !queued) {
                refreshEnd = Clock::now();
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        // Changes while the refresh ran, and the longest time the pane stood still meanwhile.
        double longestStill = 0;
        Clock::time_point previous = start;
        for (const auto &[at, text] : changes) {
            longestStill = std::max(longestStill, msBetween(previous, at));
            previous = at;
        }
        const double refreshMs = msBetween(start, refreshEnd);
        const double perSecond = refreshMs > 0 ? 1000.0 * static_cast<double>(changes.size()) / refreshMs : 0;
        std::printf(
            "%d channels x 50 items: refresh %.0f ms as the status bar shows it; queue pane changed %zu "
            "times (%.1f a second, goal >= 5), stood still at most %.0f ms; a menu by its key "
            "showed after %.1f ms (goal <= 100)\n",
            channels, refreshMs, changes.size(), perSecond, longestStill, menuMs);
        for (std::size_t i = 0; i < changes.size() && i < 12; ++i)
            std::printf("  +%6.0f ms  %s\n", msBetween(start, changes[i].first), changes[i].second.c_str());
        std::fflush(stdout);
        EXPECT_TRUE(sawRefresh);
    }

    LocalHttpServer server_;
};

TEST_F(RefreshWindowBench, Channels1000)
{
    run(1000);
}

TEST_F(RefreshWindowBench, Channels4000)
{
    run(4000);
}

TEST_F(RefreshWindowBench, Channels10000)
{
    run(10000);
}

} // namespace
} // namespace zandrel::test
