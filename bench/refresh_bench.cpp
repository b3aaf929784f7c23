// A refresh of 1,000 channels: every channel is an RSS feed on a loopback HTTP server, refreshed by one
// channel update job each on a pool of 10 workers into one database file, from an empty library (every
// item is new). In the same run, newsboat (when its path is given with --newsboat=PATH) reloads the same
// 1,000 feeds into a cache of its own with 10 reload threads; both times and their ratio are printed.
//
//   refresh_bench [--newsboat=PATH] [--channels=N] [--items=N] [benchmark options]
#include "engine/channel_update_job.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/post_target.h"
#include "platform/spawn.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Settings {
    std::string newsboat;
    int channels = 1000;
    int items = 20;
};

Settings &settings()
{
    static Settings s;
    return s;
}

std::string feedDocument(int index, int items, const std::string &site)
{
    std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Channel " +
        std::to_string(index) + "</title><link>" + site + "</link><description>Generated</description>\n";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(index) + "-" + std::to_string(i);
        doc += "<item><title>Headline " + id + "</title><link>" + site + "story/" + id + "</link><guid>" +
               site + "guid/" + id +
               "</guid><pubDate>Mon, 11 Jul 2005 08:30:00 GMT</pubDate><description>Story " + id +
               ": lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor."
               "</description></item>\n";
    }
    return doc + "</channel></rss>\n";
}

// The loopback site: /feed/<n> for each channel, a home page and a favicon (the update job asks for both).
class FeedSite {
public:
    FeedSite()
    {
        const Settings &s = settings();
        for (int i = 0; i < s.channels; ++i)
            feeds_.push_back(feedDocument(i, s.items, server_.url("/")));
        server_.serve("/", "<html><head><title>home</title></head><body/></html>", "text/html");
        server_.serve("/favicon.ico", std::string("\0\0\1\0icon", 8), "image/x-icon");
        server_.server().Get(R"(/feed/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            const std::size_t index = std::stoul(req.matches[1]);
            if (index >= feeds_.size()) {
                res.status = 404;
                return;
            }
            res.set_content(feeds_[index], "application/rss+xml");
        });
    }

    std::string feedUrl(int index) const { return server_.url("/feed/" + std::to_string(index)); }

private:
    zandrel::test::LocalHttpServer server_;
    std::vector<std::string> feeds_;
};

// One home for both readers, with nothing of the user's; the site lives for the whole run.
struct Environment {
    zandrel::test::TempHome home;
    FeedSite site;
};

Environment &environment()
{
    static Environment env;
    return env;
}

void ZandrelRefresh(benchmark::State &state)
{
    Environment &env = environment();
    const Settings &s = settings();
    Prefs::instance().loadFrom({});
    const std::string dbPath = (env.home.home() / "zandrel.db").string();
    zandrel::ThreadPool pool(zandrel::ThreadPool::defaultWorkerCount);
    zandrel::platform::MessageQueue deliveries;

    for (auto _ : state) {
        state.PauseTiming();
        std::vector<channel_id_t> cids;
        {
            Zdb db(dbPath);
            db.recreate();
            ZdbTransaction transaction(db);
            for (int i = 0; i < s.channels; ++i) {
                ZdbChannel channel("", "", env.site.feedUrl(i), "");
                cids.push_back(db.add_channel(channel));
            }
            transaction.commit();
        }
        state.ResumeTiming();

        for (channel_id_t cid : cids)
            pool.queue(std::make_unique<zandrel::ChannelUpdateJob>(cid, deliveries.target(), dbPath));
        int added = 0;
        for (std::size_t done = 0; done < cids.size(); ++done) {
            auto message = deliveries.waitNext(120s);
            if (!message) {
                state.SkipWithError("a channel update was not delivered");
                return;
            }
            if (auto job = message->takePayload<zandrel::ChannelUpdateJob>())
                added += job->newItemCount();
        }

        state.PauseTiming();
        if (added != s.channels * s.items)
            state.SkipWithError("not every item was added");
        state.ResumeTiming();
    }
    state.counters["channels/s"] =
        benchmark::Counter(static_cast<double>(s.channels), benchmark::Counter::kIsIterationInvariantRate);
}

// Items in newsboat's cache, so that a reload that fetched nothing does not pass for a fast one.
long long storedItems(const fs::path &cache)
{
    sqlite3 *db = nullptr;
    long long count = -1;
    if (sqlite3_open_v2(cache.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM rss_item", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

void NewsboatReload(benchmark::State &state)
{
    const Settings &s = settings();
    if (s.newsboat.empty()) {
        state.SkipWithError("no newsboat given (--newsboat=PATH)");
        return;
    }
    Environment &env = environment();
    const fs::path folder = env.home.home() / "newsboat";
    fs::create_directories(folder);
    std::string urls;
    for (int i = 0; i < s.channels; ++i)
        urls += env.site.feedUrl(i) + "\n";
    zandrel::test::writeFile(folder / "urls", urls);
    // As many transfers at once as the update jobs have workers.
    zandrel::test::writeFile(folder / "config", "reload-threads " +
                                                    std::to_string(zandrel::ThreadPool::defaultWorkerCount) +
                                                    "\n");
    const fs::path cache = folder / "cache.db";

    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(cache);
        state.ResumeTiming();
        const auto result =
            zandrel::platform::spawnProgram(s.newsboat,
                                            {"-q", "-u", (folder / "urls").string(), "-c", cache.string(),
                                             "-C", (folder / "config").string(), "-x", "reload"},
                                            {.waitForExit = true});
        if (!result.succeeded()) {
            state.SkipWithError("newsboat did not run to its end");
            return;
        }
        state.PauseTiming();
        if (storedItems(cache) != static_cast<long long>(s.channels) * s.items)
            state.SkipWithError("newsboat did not store every item");
        state.ResumeTiming();
    }
    state.counters["channels/s"] =
        benchmark::Counter(static_cast<double>(s.channels), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(ZandrelRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(NewsboatReload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
                milliseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> milliseconds;
};

// Takes this program's own options out of the command line before the benchmark library reads it.
void takeOwnOptions(int &argc, char **argv)
{
    Settings &s = settings();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--newsboat=", 0) == 0)
            s.newsboat = arg.substr(11);
        else if (arg.rfind("--channels=", 0) == 0)
            s.channels = std::max(1, std::atoi(arg.c_str() + 11));
        else if (arg.rfind("--items=", 0) == 0)
            s.items = std::max(1, std::atoi(arg.c_str() + 8));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char **argv)
{
    takeOwnOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Settings &s = settings();
    const auto ours = reporter.milliseconds.find("ZandrelRefresh/iterations:3/real_time");
    const auto theirs = reporter.milliseconds.find("NewsboatReload/iterations:3/real_time");
    if (ours != reporter.milliseconds.end())
        std::printf("zandrel refresh of %d channels (%d items each): %.0f ms\n", s.channels, s.items,
                    ours->second);
    if (theirs != reporter.milliseconds.end())
        std::printf("newsboat reload of the same channels: %.0f ms\n", theirs->second);
    if (ours != reporter.milliseconds.end() && theirs != reporter.milliseconds.end() && theirs->second > 0)
        std::printf("zandrel / newsboat: %.2fx\n", ours->second / theirs->second);
    benchmark::Shutdown();
    return 0;
}
