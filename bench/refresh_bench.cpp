// A refresh of 1,000 channels x 50 items on a loopback HTTP server, measured three ways in one run:
//
//   first       an empty library: every item is new (and every favicon is fetched)
//   nothing new the same documents again, answered 200 without validators (twice)
//   all 304     every feed answers 304 to the stored validators
//
// each through the channel update jobs on a pool of 10 workers into one database, and through a bare
// pipeline built here from libcurl, libxml2 and SQLite alone (10 threads, one connection and one curl
// handle per thread, one transaction per channel), as the baseline. While the jobs run, a thread on a
// connection of its own reads counts (never computed, in the first refresh) and marks items visited, as the
// window does; the worst and the 99th percentile of those calls are printed, with the process's peak
// memory, and the CPU time each phase took (all threads). With --newsboat=PATH, newsboat reloads the same feeds into a cache of its own (first refresh
// only). Medians of --rounds rounds (default 3).
//
//   refresh_bench [--channels=N] [--items=N] [--rounds=N] [--newsboat=PATH]
#include "engine/channel_update_job.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/post_target.h"
#include "platform/spawn.h"
#include "tests/support/temp_home.h"

#include <curl/curl.h>
#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Settings {
    std::string newsboat;
    int channels = 1000;
    int items = 50;
    int rounds = 3;
    int workers = zandrel::ThreadPool::defaultWorkerCount;
};

Settings &settings()
{
    static Settings s;
    return s;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the whole process (every thread, the loopback server's too), in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A dated feed (lastBuildDate), as real feeds are: a feed without a date is dated by each download, which
// is a change to store.
std::string feedDocument(int index, int items, const std::string &site)
{
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>Channel " +
                      std::to_string(index) + "</title><link>" + site +
                      "</link><description>Generated</description>"
                      "<lastBuildDate>Mon, 11 Jul 2005 09:00:00 GMT</lastBuildDate>\n";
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

// The loopback site: /feed/<n> for each channel with an ETag, a home page and a favicon. It honours
// If-None-Match only while `conditional` is set. Enough server threads that the clients' kept-alive
// connections never wait for one.
class FeedSite {
public:
    FeedSite()
    {
        const Settings &s = settings();
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        // No Nagle delay between the header and body writes; a client keeps its connection.
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(100000);
        int listening = -1;
        server_.set_socket_options([&listening](int sock) {
            httplib::default_socket_options(sock);
            listening = sock;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            std::fprintf(stderr, "cannot bind 127.0.0.1\n");
            std::exit(1);
        }
        // Ten clients connect at once: the library's backlog of 5 drops SYNs, which come again only a
        // second later. Listening again on the socket raises it.
        ::listen(listening, 256);
        for (int i = 0; i < s.channels; ++i)
            feeds_.push_back(feedDocument(i, s.items, url("/")));
        server_.Get("/", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html><head><title>home</title></head><body/></html>", "text/html");
        });
        server_.Get("/favicon.ico", [](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::string("\0\0\1\0icon", 8), "image/x-icon");
        });
        server_.Get(R"(/feed/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
            const std::size_t index = std::stoul(req.matches[1]);
            if (index >= feeds_.size()) {
                res.status = 404;
                return;
            }
            const std::string etag = "\"" + std::to_string(index) + "\"";
            res.set_header("ETag", etag);
            if (conditional && req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_content(feeds_[index], "application/rss+xml");
        });
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~FeedSite()
    {
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string feedUrl(int index) const { return url("/feed/" + std::to_string(index)); }

    std::atomic<bool> conditional{false};

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::vector<std::string> feeds_;
};

// "nothing new" retires the first refresh's items (they lose their new mark); "nothing new again" has
// nothing left to write at all.
enum Phase { First = 0, NothingNew = 1, NothingNewAgain = 2, All304 = 3, PhaseCount = 4 };
const char *const phaseNames[PhaseCount] = {"first refresh", "nothing new", "nothing new again", "all 304"};

void setPhase(FeedSite &site, Phase phase)
{
    site.conditional = phase == All304;
}

// ---- the window's connection during a refresh -------------------------------------------------------

struct Latencies {
    std::vector<double> reads;
    std::vector<double> writes;
    int failures = 0;
};

// Reads counts and marks items visited on a connection of its own until told to stop, timing each call.
class WindowProbe {
public:
    WindowProbe(const std::string &path, const std::vector<channel_id_t> &cids)
        : thread_([this, path, cids] { run(path, cids); })
    {
    }
    Latencies stop()
    {
        stop_ = true;
        thread_.join();
        return std::move(latencies_);
    }

private:
    void run(const std::string &path, const std::vector<channel_id_t> &cids)
    {
        Zdb db(path);
        db.open();
        std::mt19937 rng(7);
        const Settings &s = settings();
        std::uniform_int_distribution<std::size_t> channel(0, cids.size() - 1);
        std::uniform_int_distribution<item_id_t> item(1, static_cast<item_id_t>(s.channels) * s.items);
        while (!stop_) {
            try {
                auto start = Clock::now();
                db.items_in_channel(cids[channel(rng)]);
                db.item_count();
                latencies_.reads.push_back(msSince(start));
                start = Clock::now();
                db.set_visited(item(rng), true);
                latencies_.writes.push_back(msSince(start));
            } catch (const std::exception &) {
                ++latencies_.failures;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    std::atomic<bool> stop_{false};
    Latencies latencies_;
    std::thread thread_;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// ---- the project's refresh ---------------------------------------------------------------------------

struct ZandrelRun {
    double ms[PhaseCount] = {};
    double cpu[PhaseCount] = {};
    Latencies latencies[PhaseCount];
};

ZandrelRun zandrelRound(FeedSite &site, const std::string &dbPath, zandrel::ThreadPool &pool)
{
    const Settings &s = settings();
    std::vector<channel_id_t> cids;
    {
        Zdb db(dbPath);
        db.recreate();
        ZdbTransaction transaction(db);
        for (int i = 0; i < s.channels; ++i) {
            ZdbChannel channel("", "", site.feedUrl(i), "");
            cids.push_back(db.add_channel(channel));
        }
        transaction.commit();
    }
    ZandrelRun run;
    zandrel::platform::MessageQueue deliveries;
    for (int phase = First; phase < PhaseCount; ++phase) {
        setPhase(site, static_cast<Phase>(phase));
        WindowProbe probe(dbPath, cids);
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        for (channel_id_t cid : cids)
            pool.queue(std::make_unique<zandrel::ChannelUpdateJob>(cid, deliveries.target(), dbPath));
        int added = 0;
        for (std::size_t done = 0; done < cids.size(); ++done) {
            auto message = deliveries.waitNext(120s);
            if (!message) {
                std::fprintf(stderr, "a channel update was not delivered\n");
                std::exit(1);
            }
            if (auto job = message->takePayload<zandrel::ChannelUpdateJob>())
                added += job->newItemCount();
        }
        run.ms[phase] = msSince(start);
        run.cpu[phase] = cpuMs() - cpuStart;
        run.latencies[phase] = probe.stop();
        const int expected = phase == First ? s.channels * s.items : 0;
        if (added != expected) {
            std::fprintf(stderr, "%s: %d items added, %d expected\n", phaseNames[phase], added, expected);
            std::exit(1);
        }
    }
    return run;
}

// ---- the bare pipeline -------------------------------------------------------------------------------

size_t appendBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

size_t takeEtag(char *data, size_t size, size_t count, void *user)
{
    const std::string line(data, size * count);
    if (line.size() > 6 && strncasecmp(line.c_str(), "ETag:", 5) == 0) {
        std::string value = line.substr(5);
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of("\r\n") + 1);
        *static_cast<std::string *>(user) = value;
    }
    return size * count;
}

std::string childText(xmlNode *parent, const char *name)
{
    for (xmlNode *child = parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0) {
            xmlChar *text = xmlNodeGetContent(child);
            std::string result = text ? reinterpret_cast<const char *>(text) : "";
            xmlFree(text);
            return result;
        }
    }
    return {};
}

struct BareItem {
    std::string title, link, guid, date, description;
};

std::vector<BareItem> parseBare(const std::string &body)
{
    std::vector<BareItem> items;
    xmlDoc *doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (doc == nullptr)
        return items;
    xmlNode *root = xmlDocGetRootElement(doc);
    for (xmlNode *channel = root ? root->children : nullptr; channel != nullptr; channel = channel->next) {
        if (channel->type != XML_ELEMENT_NODE || xmlStrcmp(channel->name, BAD_CAST "channel") != 0)
            continue;
        for (xmlNode *item = channel->children; item != nullptr; item = item->next)
            if (item->type == XML_ELEMENT_NODE && xmlStrcmp(item->name, BAD_CAST "item") == 0)
                items.push_back({childText(item, "title"), childText(item, "link"), childText(item, "guid"),
                                 childText(item, "pubDate"), childText(item, "description")});
    }
    xmlFreeDoc(doc);
    return items;
}

void execOrDie(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "bare pipeline: %s: %s\n", sql, error ? error : "?");
        std::exit(1);
    }
}

sqlite3 *openBare(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        std::exit(1);
    // The library's own busy timeout may sleep whole seconds (builds without usleep): wait in 1 ms steps.
    sqlite3_busy_handler(
        db,
        [](void *, int tries) {
            std::this_thread::sleep_for(1ms);
            return tries < 60000 ? 1 : 0;
        },
        nullptr);
    execOrDie(db, "PRAGMA journal_mode=WAL");
    execOrDie(db, "PRAGMA synchronous=NORMAL");
    return db;
}

// One worker of the bare pipeline: its own connection and curl handle; per channel one transfer with the
// stored ETag, a DOM parse and, on 200, one transaction that inserts the items whose titles are new.
void bareWorker(const std::string &path, FeedSite &site, std::atomic<int> &next, std::vector<std::string> &etags,
                std::atomic<int> &added)
{
    sqlite3 *db = openBare(path);
    sqlite3_stmt *exists = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM items WHERE cid = ? AND title = ?", -1, &exists, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO items (cid, title, url, uid, time, description) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    CURL *curl = curl_easy_init();
    for (int index = next++; index < static_cast<int>(etags.size()); index = next++) {
        std::string body;
        std::string etag;
        curl_easy_reset(curl);
        const std::string url = site.feedUrl(index);
        curl_slist *headers = nullptr;
        if (!etags[index].empty())
            headers = curl_slist_append(headers, ("If-None-Match: " + etags[index]).c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &takeEtag);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &etag);
        curl_easy_perform(curl);
        curl_slist_free_all(headers);
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200)
            continue;
        etags[index] = etag;
        const std::vector<BareItem> items = parseBare(body);
        execOrDie(db, "BEGIN IMMEDIATE");
        for (const BareItem &item : items) {
            sqlite3_bind_int(exists, 1, index);
            sqlite3_bind_text(exists, 2, item.title.c_str(), -1, SQLITE_STATIC);
            const bool known = sqlite3_step(exists) == SQLITE_ROW;
            sqlite3_reset(exists);
            if (known)
                continue;
            sqlite3_bind_int(insert, 1, index);
            sqlite3_bind_text(insert, 2, item.title.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, item.link.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, item.guid.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, item.date.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, item.description.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++added;
            sqlite3_reset(insert);
        }
        execOrDie(db, "COMMIT");
    }
    curl_easy_cleanup(curl);
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

struct BareRun {
    std::array<double, PhaseCount> ms{};
    std::array<double, PhaseCount> cpu{};
};

BareRun bareRound(FeedSite &site, const fs::path &folder)
{
    const Settings &s = settings();
    const std::string path = (folder / "bare.db").string();
    for (const char *suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
    {
        sqlite3 *db = openBare(path);
        execOrDie(db, "CREATE TABLE items (iid INTEGER PRIMARY KEY, cid INTEGER NOT NULL, title TEXT, url TEXT, "
                      "uid TEXT, time TEXT, description TEXT)");
        execOrDie(db, "CREATE INDEX items_cid_title ON items (cid, title)");
        sqlite3_close(db);
    }
    std::vector<std::string> etags(static_cast<std::size_t>(s.channels));
    BareRun run;
    for (int phase = First; phase < PhaseCount; ++phase) {
        setPhase(site, static_cast<Phase>(phase));
        std::atomic<int> next{0};
        std::atomic<int> added{0};
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        std::vector<std::thread> threads;
        for (int t = 0; t < s.workers; ++t)
            threads.emplace_back([&] { bareWorker(path, site, next, etags, added); });
        for (std::thread &thread : threads)
            thread.join();
        run.ms[phase] = msSince(start);
        run.cpu[phase] = cpuMs() - cpuStart;
        const int expected = phase == First ? s.channels * s.items : 0;
        if (added != expected) {
            std::fprintf(stderr, "bare %s: %d items added, %d expected\n", phaseNames[phase], added.load(),
                         expected);
            std::exit(1);
        }
    }
    return run;
}

// ---- newsboat (optional) -----------------------------------------------------------------------------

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

double newsboatRound(FeedSite &site, const fs::path &home)
{
    const Settings &s = settings();
    const fs::path folder = home / "newsboat";
    fs::create_directories(folder);
    std::string urls;
    for (int i = 0; i < s.channels; ++i)
        urls += site.feedUrl(i) + "\n";
    zandrel::test::writeFile(folder / "urls", urls);
    zandrel::test::writeFile(folder / "config", "reload-threads " + std::to_string(s.workers) + "\n");
    const fs::path cache = folder / "cache.db";
    fs::remove(cache);
    setPhase(site, First);
    const auto start = Clock::now();
    const auto result = zandrel::platform::spawnProgram(s.newsboat,
                                                        {"-q", "-u", (folder / "urls").string(), "-c",
                                                         cache.string(), "-C", (folder / "config").string(),
                                                         "-x", "reload"},
                                                        {.waitForExit = true});
    const double ms = msSince(start);
    if (!result.succeeded() || storedItems(cache) != static_cast<long long>(s.channels) * s.items)
        return -1;
    return ms;
}

// ---- main --------------------------------------------------------------------------------------------

void takeOptions(int argc, char **argv)
{
    Settings &s = settings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](std::size_t prefix) { return std::max(1, std::atoi(arg.c_str() + prefix)); };
        if (arg.rfind("--newsboat=", 0) == 0)
            s.newsboat = arg.substr(11);
        else if (arg.rfind("--channels=", 0) == 0)
            s.channels = number(11);
        else if (arg.rfind("--items=", 0) == 0)
            s.items = number(8);
        else if (arg.rfind("--rounds=", 0) == 0)
            s.rounds = number(9);
        else {
            std::fprintf(stderr, "usage: refresh_bench [--channels=N] [--items=N] [--rounds=N] [--newsboat=PATH]\n");
            std::exit(2);
        }
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    takeOptions(argc, argv);
    const Settings &s = settings();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();
    zandrel::test::TempHome home;
    Prefs::instance().loadFrom({});
    FeedSite site;
    const std::string dbPath = (home.home() / "zandrel.db").string();
    const long rssBefore = peakRssKiB();

    std::vector<double> ours[PhaseCount];
    std::vector<double> oursCpu[PhaseCount];
    Latencies latencies[PhaseCount];
    {
        zandrel::ThreadPool pool(s.workers);
        for (int round = 0; round < s.rounds; ++round) {
            ZandrelRun run = zandrelRound(site, dbPath, pool);
            for (int phase = First; phase < PhaseCount; ++phase) {
                ours[phase].push_back(run.ms[phase]);
                oursCpu[phase].push_back(run.cpu[phase]);
                Latencies &all = latencies[phase];
                all.reads.insert(all.reads.end(), run.latencies[phase].reads.begin(), run.latencies[phase].reads.end());
                all.writes.insert(all.writes.end(), run.latencies[phase].writes.begin(),
                                  run.latencies[phase].writes.end());
                all.failures += run.latencies[phase].failures;
            }
        }
    }
    const long rssOurs = peakRssKiB();

    std::vector<double> bare[PhaseCount];
    std::vector<double> bareCpu[PhaseCount];
    for (int round = 0; round < s.rounds; ++round) {
        const BareRun run = bareRound(site, home.home());
        for (int phase = First; phase < PhaseCount; ++phase) {
            bare[phase].push_back(run.ms[phase]);
            bareCpu[phase].push_back(run.cpu[phase]);
        }
    }
    std::vector<double> newsboat;
    if (!s.newsboat.empty())
        for (int round = 0; round < s.rounds; ++round)
            newsboat.push_back(newsboatRound(site, home.home()));

    std::printf("refresh of %d channels x %d items, %d workers, median of %d rounds\n\n", s.channels, s.items,
                s.workers, s.rounds);
    std::printf("%-18s %12s %12s %8s   %14s %14s %8s\n", "", "zandrel ms", "bare ms", "ratio", "zandrel cpu ms",
                "bare cpu ms", "ratio");
    for (int phase = First; phase < PhaseCount; ++phase) {
        const double a = median(ours[phase]);
        const double b = median(bare[phase]);
        const double ac = median(oursCpu[phase]);
        const double bc = median(bareCpu[phase]);
        std::printf("%-18s %12.1f %12.1f %7.2fx   %14.1f %14.1f %7.2fx\n", phaseNames[phase], a, b,
                    b > 0 ? a / b : 0.0, ac, bc, bc > 0 ? ac / bc : 0.0);
    }
    std::printf("(cpu: every thread of the process, the loopback server's included)\n");
    if (!newsboat.empty())
        std::printf("%-18s %12s %12.1f  (newsboat reload, first refresh)\n", "newsboat", "", median(newsboat));
    std::printf("\nwindow connection during the refresh (ms): %-10s %8s %8s %8s\n", "", "p50", "p99", "max");
    for (int phase = First; phase < PhaseCount; ++phase) {
        const Latencies &l = latencies[phase];
        std::printf("  %-18s reads       %8.2f %8.2f %8.2f   (%zu calls, %d failed)\n", phaseNames[phase],
                    percentile(l.reads, 0.5), percentile(l.reads, 0.99), percentile(l.reads, 1.0), l.reads.size(),
                    l.failures);
        std::printf("  %-18s set_visited %8.2f %8.2f %8.2f   (%zu calls)\n", phaseNames[phase],
                    percentile(l.writes, 0.5), percentile(l.writes, 0.99), percentile(l.writes, 1.0),
                    l.writes.size());
    }
    std::printf("\npeak memory: %ld MiB before the refreshes (server and feeds), %ld MiB after them\n",
                rssBefore / 1024, rssOurs / 1024);
    return 0;
}
