// Switching to a big channel: its headline page built from the database, for a channel of 5,000 items and
// one of 100,000, against a bare page built in the same run (the same rows read with one sorted query and
// pasted into the item markup with no escaping, sanitising or link fixing).
//
//   first screen  the document the view shows first (the first screen of headlines, oldest first), handed
//                 to the view
//   whole page    every item of the page handed to the view
//   memory        the most the build held at once beyond what the process held before it, against the size
//                 of the page's own text (each build runs in a process of its own)
//
//   page_bench [--items=N[,N...]] [--rounds=N]
#include "bench/bench_support.h"
#include "bench/big_channel.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "ui/logic/headline_page_model.h"
#include "ui/logic/page_script.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using bench::Clock;
using bench::inChild;
using bench::median;
using bench::msSince;

struct Settings {
    std::vector<int> sizes{5000, 100000};
    int rounds = 3;
};

Settings &settings()
{
    static Settings s;
    return s;
}

// The process's resident memory now and at its highest, in KiB.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

struct Build {
    double firstScreenMs = 0;
    double wholeMs = 0;
    double pageMiB = 0;
    double heldMiB = 0;
};

// The page as the window builds it when the channel is opened (HeadlineUi::ShowChannel): the document
// with the first screen and the empty groups handed to the view first, then every group's items, as the
// scripts that fill the groups (the view builds a group only when the page asks for it; here all are).
Build buildOurs(const std::string &path, channel_id_t cid)
{
    Zdb db(path);
    db.open();
    HeadlinePageModel model;
    model.setStyle({"Arial", "10pt", true, 0xC0FFFF});
    struct View : HeadlinePageSink {
        Clock::time_point start = Clock::now();
        double documentMs = 0;
        std::size_t pageBytes = 0;
        std::string shown;
        std::vector<std::string> pending;
        void document(std::string html) override
        {
            documentMs = msSince(start);
            pageBytes += html.size();
            shown = std::move(html);
        }
        void piece(std::string html) override
        {
            pageBytes += html.size();
            pending.push_back(fillGroupScript(itemGroupElementId(pending.size()), html));
        }
    };
    const long before = residentKiB();
    View view;
    model.buildPage(db, cid, view);
    Build build;
    build.wholeMs = msSince(view.start);
    build.firstScreenMs = view.documentMs;
    build.pageMiB = static_cast<double>(view.pageBytes) / (1 << 20);
    build.heldMiB = static_cast<double>(bench::peakRssKiB() - before) / 1024;
    return build;
}

// The same rows read with one sorted query and pasted into the item markup as they are.
Build buildBare(const std::string &path, channel_id_t cid)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const long before = residentKiB();
    const auto start = Clock::now();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT iid, title, subtitle, url, time, visited FROM items WHERE cid = ? AND deleted = 0 "
        "ORDER BY time, iid",
        -1, &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, cid);
    std::string page = "<html><head></head><body>";
    Build build;
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto text = [stmt](int col) {
            const unsigned char *value = sqlite3_column_text(stmt, col);
            return value ? reinterpret_cast<const char *>(value) : "";
        };
        const std::string iid = std::to_string(sqlite3_column_int64(stmt, 0));
        page += "<div class=\"item_" + std::string(sqlite3_column_int(stmt, 5) ? "0" : "1") +
                "_0\" id=\"iid:" + iid + "\"><div class=\"heading\" id=\"h:" + iid + "\">" + text(1) +
                "</div><div class=\"subhead\">" + text(2) + "</div><div class=\"iteminfo\"><a id=\"l:" + iid +
                "\" href=\"goto:" + iid + ":" + text(3) + "\">More...</a>&#8212;" + text(4) + "</div></div>";
        if (++rows == 50)
            build.firstScreenMs = msSince(start);
    }
    page += "</body></html>";
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    build.wholeMs = msSince(start);
    build.pageMiB = static_cast<double>(page.size()) / (1 << 20);
    build.heldMiB = static_cast<double>(bench::peakRssKiB() - before) / 1024;
    return build;
}

void takeOptions(int argc, char **argv)
{
    Settings &s = settings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--items=", 0) == 0) {
            s.sizes.clear();
            for (std::size_t at = 8; at <= arg.size();) {
                const std::size_t comma = std::min(arg.find(',', at), arg.size());
                s.sizes.push_back(std::max(1, std::atoi(arg.substr(at, comma - at).c_str())));
                at = comma + 1;
            }
        } else if (arg.rfind("--rounds=", 0) == 0) {
            s.rounds = std::max(1, std::atoi(arg.c_str() + 9));
        } else {
            std::fprintf(stderr, "usage: page_bench [--items=N[,N...]] [--rounds=N]\n");
            std::exit(2);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    takeOptions(argc, argv);
    const Settings &s = settings();
    zandrel::test::TempHome home;
    const std::string path = (home.home() / "zandrel.db").string();
    std::vector<channel_id_t> channels;
    {
        Zdb db(path);
        db.recreate();
        for (int items : s.sizes)
            channels.push_back(bench::makeBigChannel(db, items));
    }
    std::printf("headline page of one channel, median of %d rounds (each build in a process of its own)\n\n",
                s.rounds);
    std::printf("%-8s %-13s %10s %10s %7s   %12s %12s   %9s %9s\n", "items", "", "zandrel ms", "bare ms",
                "ratio", "zandrel MiB", "page MiB", "held/page", "bare");
    for (std::size_t c = 0; c < channels.size(); ++c) {
        std::vector<double> firstOurs, wholeOurs, firstBare, wholeBare, held, page, bareHeld, barePage;
        for (int round = 0; round < s.rounds; ++round) {
            const Build ours = inChild<Build>([&] { return buildOurs(path, channels[c]); });
            const Build bare = inChild<Build>([&] { return buildBare(path, channels[c]); });
            firstOurs.push_back(ours.firstScreenMs);
            wholeOurs.push_back(ours.wholeMs);
            firstBare.push_back(bare.firstScreenMs);
            wholeBare.push_back(bare.wholeMs);
            held.push_back(ours.heldMiB);
            page.push_back(ours.pageMiB);
            bareHeld.push_back(bare.heldMiB / std::max(bare.pageMiB, 1e-9));
        }
        const auto row = [&](const char *what, double a, double b) {
            std::printf("%-8d %-13s %10.1f %10.1f %6.2fx", s.sizes[c], what, a, b, b > 0 ? a / b : 0.0);
        };
        row("first screen", median(firstOurs), median(firstBare));
        std::printf("\n");
        row("whole page", median(wholeOurs), median(wholeBare));
        std::printf("   %12.1f %12.1f   %8.2fx %8.2fx\n", median(held), median(page),
                    median(held) / std::max(median(page), 1e-9), median(bareHeld));
    }
    std::printf(
        "\n(held/page: the most the build held beyond what the process held before, against the page's "
        "own size)\n");
    return 0;
}
