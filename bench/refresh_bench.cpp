// A refresh of thousands of loopback channels x 50 items, measured in one run against a bare pipeline:
//
//   first             an empty library: every item is new (and every favicon is fetched)
//   nothing new       the same documents again, answered 200 without validators
//   nothing new again the same once more: every item is retired already, nothing at all to write
//   all 304           every feed answers 304 to the stored validators
//
// Ours runs as the program runs it: the Engine's refresh thread queues every channel of the library (in
// 40 folders under 4), ten pool workers refresh them into one database (their writes made on one connection
// of the Engine's, several channels a transaction), and a window thread handles every
// message the way the main window does: the row of a visible channel in the channel list, the library
// tree's counts from what a result carries, the page of the shown channel when its result comes, the end
// of the refresh with its log checkpoint; meanwhile a user opens a channel and marks one of its items
// visited, one or the other every 100 ms. The refresh as the window sees it runs from the start until the
// window has handled its end. The bare pipeline is built here from libcurl, libxml2 and SQLite alone (10
// threads, one connection and one curl handle each, one transaction per channel); a second bare pipeline
// also keeps the new marks the program must keep (every 200 ends those of the channel's earlier rows),
// which shows what that work costs the libraries alone.
//
// Each pipeline and size runs in a process of its own, so that its peak memory and CPU time are its own;
// the loopback server runs in another. With --load=N, N busy threads (in a process of their own) load
// the machine during every run. Each round runs each pipeline in a fresh process, one after the other
// (which one first turns by round), so that a machine that grows slower or faster over a run weighs on
// all alike: the times are medians of --rounds rounds (default 3), the ratios medians of the
// rounds' own ratios. Window calls: their count over all rounds, the median round's p50, the worst
// round's p99 and maximum.
//
//   refresh_bench [--channels=N[,N...]] [--items=N] [--rounds=N] [--load=N] [--newsboat=PATH]
#include "bench/bench_support.h"
#include "engine/channel_update_job.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/allocator_settings.h"
#include "platform/message_inbox.h"
#include "platform/post_target.h"
#include "platform/spawn.h"
#include "tests/support/temp_home.h"
#include "ui/logic/channel_row.h"
#include "ui/logic/headline_page_model.h"
#include "ui/logic/library_tree_model.h"
#include "ui/logic/refresh_tracker.h"

#include <curl/curl.h>
#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using bench::Clock;
using bench::inChild;
using bench::median;
using bench::msSince;
using bench::peakRssKiB;

struct Settings {
    std::string newsboat;
    std::vector<int> sizes{4000, 10000};
    int items = 50;
    int rounds = 3;
    int load = 0;
    int workers = zandrel::ThreadPool::defaultWorkerCount;
};

Settings &settings()
{
    static Settings s;
    return s;
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU time of the whole process (every thread), in milliseconds.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

// ---- processes --------------------------------------------------------------------------------------------

// A child that keeps `threads` threads busy until it is killed.
pid_t startLoad(int threads)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<std::thread> spinners;
        for (int i = 0; i < threads; ++i)
            spinners.emplace_back([] {
                volatile std::uint64_t x = 0;
                for (;;)
                    x = x + 1;
            });
        for (std::thread &t : spinners)
            t.join();
        ::_exit(0);
    }
    return pid;
}

void stopChild(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// ---- the loopback site ------------------------------------------------------------------------------------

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

// The site, run in a process of its own: /feed/<n> for each channel with an ETag (honoured only while
// conditional answers are on), a home page and a favicon; /control/... switches the conditional answers,
// and tells and resets how often the home page and the favicon were asked for. Enough server threads that
// the clients' kept-alive connections never wait for one.
class FeedSite {
public:
    FeedSite(int channels, int items)
    {
        server_.new_task_queue = [] { return new httplib::ThreadPool(64); };
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_max_count(1000000);
        int listening = -1;
        server_.set_socket_options([&listening](int sock) {
            httplib::default_socket_options(sock);
            listening = sock;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            std::fprintf(stderr, "cannot bind 127.0.0.1\n");
            ::_exit(1);
        }
        // Ten clients connect at once: the library's backlog of 5 drops SYNs, which come again only a
        // second later. Listening again on the socket raises it.
        ::listen(listening, 256);
        const std::string site = "http://127.0.0.1:" + std::to_string(port_) + "/";
        for (int i = 0; i < channels; ++i)
            feeds_.push_back(feedDocument(i, items, site));
        server_.Get("/", [this](const httplib::Request &, httplib::Response &res) {
            ++homePages_;
            res.set_content("<html><head><title>home</title></head><body/></html>", "text/html");
        });
        server_.Get("/favicon.ico", [this](const httplib::Request &, httplib::Response &res) {
            ++icons_;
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
            if (conditional_ && req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_content(feeds_[index], "application/rss+xml");
        });
        server_.Get("/control/conditional/on", [this](const httplib::Request &, httplib::Response &res) {
            conditional_ = true;
            res.set_content("ok", "text/plain");
        });
        server_.Get("/control/conditional/off", [this](const httplib::Request &, httplib::Response &res) {
            conditional_ = false;
            res.set_content("ok", "text/plain");
        });
        server_.Get("/control/stats", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content(std::to_string(homePages_.exchange(0)) + " " + std::to_string(icons_.exchange(0)),
                            "text/plain");
        });
    }

    int port() const { return port_; }
    void serve() { server_.listen_after_bind(); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::vector<std::string> feeds_;
    std::atomic<bool> conditional_{false};
    std::atomic<int> homePages_{0};
    std::atomic<int> icons_{0};
};

struct Site {
    pid_t pid = -1;
    int port = 0;

    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::string feedUrl(int index) const { return url("/feed/" + std::to_string(index)); }
};

Site startSite(int channels, int items)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    Site site;
    site.pid = ::fork();
    if (site.pid == 0) {
        ::close(fds[0]);
        FeedSite server(channels, items);
        const int port = server.port();
        if (::write(fds[1], &port, sizeof port) != sizeof port)
            ::_exit(1);
        ::close(fds[1]);
        server.serve();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &site.port, sizeof site.port) != sizeof site.port) {
        std::fprintf(stderr, "the loopback site did not start\n");
        std::exit(1);
    }
    ::close(fds[0]);
    return site;
}

size_t appendBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

std::string control(const Site &site, const std::string &what)
{
    std::string body;
    CURL *curl = curl_easy_init();
    const std::string url = site.url("/control/" + what);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

enum Phase { First = 0, NothingNew = 1, NothingNewAgain = 2, All304 = 3, PhaseCount = 4 };
const char *const phaseNames[PhaseCount] = {"first refresh", "nothing new", "nothing new again", "all 304"};

void setPhase(const Site &site, Phase phase)
{
    control(site, phase == All304 ? "conditional/on" : "conditional/off");
}

// ---- the window's work --------------------------------------------------------------------------------------

// The window-thread calls that are timed.
enum Call { ResultCall, RowCall, TreeCall, OpenCall, VisitCall, FillCall, CallCount };
const char *const callNames[CallCount] = {"result handling", "channel list row", "library tree",
                                          "opening a channel", "marking visited", "tree filled at start"};

struct CallStats {
    int calls = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

CallStats statsOf(const std::vector<double> &samples)
{
    return {static_cast<int>(samples.size()), percentile(samples, 0.5), percentile(samples, 0.99),
            percentile(samples, 1.0)};
}

// Receives the messages the window would, stamping the moment each job result was posted (its job's end).
// They wait in an inbox as the main window's do: the window thread is woken once when the inbox turns
// from empty to not empty, and takes what has come a slice at a time.
class WindowInbox : public zandrel::platform::MessageReceiver {
public:
    bool deliver(zandrel::platform::Message &&message) override
    {
        if (message.id == zandrel::WM_CHANNEL_UPDATE_RESULT)
            lastResultPosted.store(Clock::now().time_since_epoch().count());
        return inbox.post(std::move(message));
    }

    // Waits until the inbox wakes the window or the time has come; true when it woke it.
    bool waitWake(Clock::time_point until)
    {
        std::unique_lock lock(wakeMutex_);
        wakeChanged_.wait_until(lock, until, [this] { return woken_; });
        return std::exchange(woken_, false);
    }

    zandrel::platform::MessageInbox inbox{[this] {
        std::lock_guard lock(wakeMutex_);
        woken_ = true;
        wakeChanged_.notify_one();
    }};
    std::atomic<Clock::rep> lastResultPosted{0};

private:
    std::mutex wakeMutex_;
    std::condition_variable wakeChanged_;
    bool woken_ = false;
};

// The library: the channels in 40 folders, 10 under each of 4 top folders.
std::vector<channel_id_t> makeLibrary(const std::string &path, const Site &site, int channels)
{
    Zdb db(path);
    db.recreate();
    std::vector<channel_id_t> cids;
    ZdbTransaction transaction(db);
    std::vector<folder_id_t> folders;
    for (int top = 0; top < 4; ++top) {
        const folder_id_t parent = db.add_folder(-1, "Top " + std::to_string(top));
        for (int sub = 0; sub < 10; ++sub)
            folders.push_back(db.add_folder(parent, "Folder " + std::to_string(top) + "." + std::to_string(sub)));
    }
    std::vector<std::vector<channel_id_t>> members(folders.size());
    for (int i = 0; i < channels; ++i) {
        ZdbChannel channel("", "", site.feedUrl(i), "");
        cids.push_back(db.add_channel(channel));
        members[static_cast<std::size_t>(i) % folders.size()].push_back(cids.back());
    }
    for (std::size_t f = 0; f < folders.size(); ++f)
        db.add_folder_channels(folders[f], members[f]);
    transaction.commit();
    return cids;
}

// The window thread of one round: it owns the Engine (and with it the window's connection and the log's
// checkpointer) and handles the refresh's messages as CMainFrame does.
class Window {
public:
    Window(const std::string &path, zandrel::ThreadPool &pool, const std::vector<channel_id_t> &cids)
        : inbox_(std::make_shared<WindowInbox>()), engine_(nullptr, nullptr, path, &pool), cids_(cids),
          rng_(7)
    {
        const std::weak_ptr<zandrel::platform::MessageReceiver> receiver = inbox_;
        const zandrel::platform::PostTarget target{receiver};
        pool.setNotifyTarget(target, poolMessage_);
        engine_.setNotifyTarget(target, engineMessage_);
        engine_.database().open();
        page_.setStyle({"Arial", "10pt", true, 0xC0FFFF});
        // The channel list shows the library's first rows.
        visible_.insert(cids_.begin(), cids_.begin() + std::min<std::size_t>(30, cids_.size()));
        // CLibraryTree::FillTree: the kept counts, then the rows of the top level and of the open folders.
        const auto start = Clock::now();
        tree_.load(engine_.database());
        tree_.rootNode();
        libraryTreeFill(tree_, -1);
        samples_[FillCall].push_back(msSince(start));
        openOrder_ = cids_;
        std::shuffle(openOrder_.begin(), openOrder_.end(), rng_);
    }

    struct PhaseResult {
        double ms = 0;
        double cpu = 0;
        double lag = 0;
    };

    // One refresh of the whole library, until the window has handled its end.
    PhaseResult refresh()
    {
        PhaseResult result;
        const auto start = Clock::now();
        const double cpuStart = cpuMs();
        tracker_.started();
        engine_.startRefresh(-1);
        Clock::time_point lastResultHandled = start;
        auto nextUserAction = start + 100ms;
        // The main window's pace: a wake-up takes the messages at once, or once a frame has passed since
        // the last take; a take lasts a slice at most, the rest follow after a pause.
        constexpr auto frame = 16ms;
        constexpr auto slice = 8ms;
        constexpr auto pause = 2ms;
        Clock::time_point lastTake{};
        // What the last refresh left in the inbox wakes nobody: it is taken at once.
        bool takeDue = inbox_->inbox.size() > 0;
        Clock::time_point takeAt = start;
        bool ended = false;
        const auto handler = [&](zandrel::platform::Message &message) {
            if (ended)
                return;
            const bool wasResult = message.id == zandrel::WM_CHANNEL_UPDATE_RESULT;
            ended = handle(message);
            if (wasResult)
                lastResultHandled = Clock::now();
        };
        while (!ended) {
            if (inbox_->waitWake(takeDue ? std::min(takeAt, nextUserAction) : nextUserAction) && !takeDue) {
                takeDue = true;
                takeAt = std::max(Clock::now(), lastTake + frame);
            }
            if (takeDue && Clock::now() >= takeAt) {
                lastTake = Clock::now();
                takeDue = inbox_->inbox.drain(handler, slice);
                takeAt = Clock::now() + pause;
                if (ended)
                    break;
            }
            if (Clock::now() >= nextUserAction) {
                userAction();
                nextUserAction = Clock::now() + 100ms;
            }
        }
        result.ms = msSince(start);
        result.cpu = cpuMs() - cpuStart;
        const Clock::time_point lastPosted{Clock::duration(inbox_->lastResultPosted.load())};
        result.lag = msBetween(lastPosted, lastResultHandled);
        return result;
    }

    Engine &engine() { return engine_; }
    std::vector<double> &samples(Call call) { return samples_[call]; }
    int addedItems() const { return added_; }
    void resetAdded() { added_ = 0; }

private:
    // What CMainFrame does with one message; true when the refresh is over.
    bool handle(zandrel::platform::Message &message)
    {
        if (message.id == engineMessage_) {
            if (message.wParam == Engine::channelQueued)
                setUpdating(message.lParam);
            else if (message.wParam == Engine::refreshQueued && tracker_.queued())
                return refreshEnded();
            return false;
        }
        if (message.id == poolMessage_)
            return tracker_.jobCount(message.lParam) && refreshEnded();
        if (message.id == zandrel::WM_CHANNEL_UPDATE_RESULT) {
            const auto start = Clock::now();
            onResult(message.takePayload<zandrel::ChannelUpdateJob>());
            samples_[ResultCall].push_back(msSince(start));
        }
        return false;
    }

    bool refreshEnded()
    {
        engine_.refreshEnded();
        return true;
    }

    void onResult(std::unique_ptr<zandrel::ChannelUpdateJob> job)
    {
        if (!job)
            return;
        const channel_id_t cid = job->channelId();
        added_ += job->newItemCount();
        if (job->result() != zandrel::ChannelUpdateJob::cancelled && job->newItemCount() > 0) {
            // CLibraryTree::UpdateCountsForChannel with the carried counts.
            const auto start = Clock::now();
            std::optional<folder_ids_t> changed = job->counts() ? tree_.apply(cid, *job->counts()) : std::nullopt;
            if (!changed) {
                tree_.load(engine_.database());
                changed = folder_ids_t{};
            }
            for (folder_id_t fid : *changed)
                tree_.node(fid);
            tree_.rootNode();
            samples_[TreeCall].push_back(msSince(start));
        }
        // onChannelUpdateFinished: the shown channel's banner and page, then its row.
        if (cid == shown_)
            showChannel(cid);
        paintRow(cid);
    }

    void setUpdating(channel_id_t cid) { paintRow(cid); }

    // The channel list's painting of a row (only rows in view are painted).
    void paintRow(channel_id_t cid)
    {
        if (!visible_.contains(cid))
            return;
        const auto start = Clock::now();
        ZdbChannel channel;
        Zdb &db = engine_.database();
        if (db.get_channel_without_raw(cid, channel))
            channelRowText(channel, db.items_in_channel(cid), true);
        samples_[RowCall].push_back(msSince(start));
    }

    void showChannel(channel_id_t cid)
    {
        Zdb &db = engine_.database();
        ZdbChannel channel;
        if (db.get_channel_without_raw(cid, channel))
            db.items_in_channel(cid);
        page_.buildPage(db, cid);
        shown_ = cid;
    }

    // The user opens the next channel, or marks an item of the shown one visited.
    void userAction()
    {
        const auto start = Clock::now();
        if (opening_ || page_.itemIds().empty()) {
            showChannel(openOrder_[nextOpen_++ % openOrder_.size()]);
            samples_[OpenCall].push_back(msSince(start));
        } else {
            // CMainFrame::onItemVisited: the mark is handed off to the refreshes' write queue.
            const item_id_t iid = page_.itemIds()[nextVisit_++ % page_.itemIds().size()];
            engine_.postWrite([iid](Zdb &db) { db.set_visited(iid, true); });
            samples_[VisitCall].push_back(msSince(start));
        }
        opening_ = !opening_;
    }

    std::shared_ptr<WindowInbox> inbox_;
    const std::uint32_t poolMessage_ = zandrel::platform::registerMessage(zandrel::ThreadPool::notifyMessageName);
    const std::uint32_t engineMessage_ = zandrel::platform::registerMessage(Engine::notifyMessageName);
    Engine engine_;
    std::vector<channel_id_t> cids_;
    std::mt19937 rng_;
    RefreshTracker tracker_;
    LibraryCounts tree_;
    HeadlinePageModel page_;
    std::set<channel_id_t> visible_;
    std::vector<channel_id_t> openOrder_;
    std::size_t nextOpen_ = 0;
    std::size_t nextVisit_ = 0;
    bool opening_ = true;
    channel_id_t shown_ = -1;
    int added_ = 0;
    std::array<std::vector<double>, CallCount> samples_;
};

// The write-ahead log's size, sampled every 5 ms while a refresh runs (a sample a millisecond cost the
// measured process a thousand wake-ups a second).
class LogWatch {
public:
    explicit LogWatch(std::string path) : path_(std::move(path) + "-wal"), thread_([this] { run(); }) {}
    ~LogWatch()
    {
        stop_ = true;
        thread_.join();
    }
    std::uintmax_t largest() const { return largest_.load(); }

private:
    void run()
    {
        while (!stop_) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(path_, error);
            if (!error && size > largest_)
                largest_ = size;
            std::this_thread::sleep_for(5ms);
        }
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uintmax_t> largest_{0};
    std::thread thread_;
};

struct OurResult {
    double ms[PhaseCount] = {};
    double cpu[PhaseCount] = {};
    double lag[PhaseCount] = {};
    double walLargestMiB = 0;
    double walAfterEndBytes = 0;
    int homePages = 0;
    int icons = 0;
    CallStats calls[PhaseCount][CallCount] = {};
    CallStats fill = {};
    int checkpoints = 0;
    double fileMiB = 0;
    long peakKiB = 0;
};

double fileMiB(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : static_cast<double>(size) / (1 << 20);
}

OurResult runOurs(const Site &site, int channels, int rounds)
{
    const Settings &s = settings();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // As the program's start does.
    zandrel::platform::keepFreedMemoryForReuse();
    zandrel::test::TempHome home;
    Prefs::instance().loadFrom({});
    const std::string path = (home.home() / "zandrel.db").string();
    std::vector<double> ms[PhaseCount], cpu[PhaseCount], lag[PhaseCount];
    std::array<std::array<std::vector<double>, CallCount>, PhaseCount> samples;
    std::vector<double> fills;
    OurResult result;
    std::uintmax_t walLargest = 0;
    std::uintmax_t walAfterEnd = 0;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<channel_id_t> cids = makeLibrary(path, site, channels);
        zandrel::ThreadPool pool(s.workers);
        Window window(path, pool, cids);
        fills.insert(fills.end(), window.samples(FillCall).begin(), window.samples(FillCall).end());
        control(site, "stats");
        for (int phase = First; phase < PhaseCount; ++phase) {
            setPhase(site, static_cast<Phase>(phase));
            for (int c = 0; c < CallCount; ++c)
                window.samples(static_cast<Call>(c)).clear();
            window.resetAdded();
            Window::PhaseResult run;
            {
                LogWatch watch(path);
                run = window.refresh();
                walLargest = std::max(walLargest, watch.largest());
            }
            // The log is cut on the checkpointer's thread once the refresh is over.
            window.engine().checkpointer().wait_idle(10s);
            std::error_code error;
            walAfterEnd = std::max(walAfterEnd, fs::file_size(path + "-wal", error));
            ms[phase].push_back(run.ms);
            cpu[phase].push_back(run.cpu);
            lag[phase].push_back(run.lag);
            for (int c = 0; c < CallCount; ++c) {
                const std::vector<double> &taken = window.samples(static_cast<Call>(c));
                samples[phase][c].insert(samples[phase][c].end(), taken.begin(), taken.end());
            }
            const int expected = phase == First ? channels * s.items : 0;
            if (window.addedItems() != expected) {
                std::fprintf(stderr, "%s: %d items added, %d expected\n", phaseNames[phase], window.addedItems(),
                             expected);
                ::_exit(1);
            }
            if (phase == First && round == 0) {
                int home = 0;
                int icon = 0;
                std::sscanf(control(site, "stats").c_str(), "%d %d", &home, &icon);
                result.homePages = home;
                result.icons = icon;
            }
        }
        result.checkpoints = window.engine().checkpointer().counts().restarts;
        result.fileMiB = fileMiB(path);
    }
    for (int phase = First; phase < PhaseCount; ++phase) {
        result.ms[phase] = median(ms[phase]);
        result.cpu[phase] = median(cpu[phase]);
        result.lag[phase] = *std::max_element(lag[phase].begin(), lag[phase].end());
        for (int c = 0; c < CallCount; ++c)
            result.calls[phase][c] = statsOf(samples[phase][c]);
    }
    result.fill = statsOf(fills);
    result.walLargestMiB = static_cast<double>(walLargest) / (1 << 20);
    result.walAfterEndBytes = static_cast<double>(walAfterEnd);
    result.peakKiB = peakRssKiB();
    return result;
}

// ---- the bare pipeline -------------------------------------------------------------------------------------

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
        ::_exit(1);
    }
}

sqlite3 *openBare(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        ::_exit(1);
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
// stored ETag, a DOM parse and, on 200, one transaction that inserts the items whose titles are new. With
// `marks`, the transaction first ends the new mark of the channel's rows, as the program does on every 200
// (the items of the last download that brought them are the new ones).
void bareWorker(const std::string &path, const Site &site, std::atomic<int> &next, std::vector<std::string> &etags,
                std::atomic<int> &added, bool marks)
{
    sqlite3 *db = openBare(path);
    sqlite3_stmt *exists = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM items WHERE cid = ? AND title = ?", -1, &exists, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO items (cid, title, url, uid, time, description) VALUES (?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    sqlite3_stmt *retire = nullptr;
    if (marks)
        sqlite3_prepare_v2(db, "UPDATE items SET new = 0 WHERE cid = ? AND new <> 0", -1, &retire, nullptr);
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
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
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
        if (retire != nullptr) {
            sqlite3_bind_int(retire, 1, index);
            if (sqlite3_step(retire) != SQLITE_DONE)
                ::_exit(1);
            sqlite3_reset(retire);
        }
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
    sqlite3_finalize(retire);
    sqlite3_close(db);
}

struct BareResult {
    double ms[PhaseCount] = {};
    double cpu[PhaseCount] = {};
    double fileMiB = 0;
    long peakKiB = 0;
};

BareResult runBare(const Site &site, int channels, int rounds, bool marks)
{
    const Settings &s = settings();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    xmlInitParser();
    zandrel::test::TempDir dir;
    const std::string path = (dir.path() / "bare.db").string();
    std::vector<double> ms[PhaseCount], cpu[PhaseCount];
    for (int round = 0; round < rounds; ++round) {
        for (const char *suffix : {"", "-wal", "-shm"})
            fs::remove(path + suffix);
        {
            sqlite3 *db = openBare(path);
            execOrDie(db, marks ? "CREATE TABLE items (iid INTEGER PRIMARY KEY, cid INTEGER NOT NULL, title TEXT, "
                                  "url TEXT, uid TEXT, time TEXT, description TEXT, new INTEGER NOT NULL DEFAULT 1)"
                                : "CREATE TABLE items (iid INTEGER PRIMARY KEY, cid INTEGER NOT NULL, title TEXT, "
                                  "url TEXT, uid TEXT, time TEXT, description TEXT)");
            execOrDie(db, "CREATE INDEX items_cid_title ON items (cid, title)");
            sqlite3_close(db);
        }
        std::vector<std::string> etags(static_cast<std::size_t>(channels));
        for (int phase = First; phase < PhaseCount; ++phase) {
            setPhase(site, static_cast<Phase>(phase));
            std::atomic<int> next{0};
            std::atomic<int> added{0};
            const auto start = Clock::now();
            const double cpuStart = cpuMs();
            std::vector<std::thread> threads;
            for (int t = 0; t < s.workers; ++t)
                threads.emplace_back([&] { bareWorker(path, site, next, etags, added, marks); });
            for (std::thread &thread : threads)
                thread.join();
            ms[phase].push_back(msSince(start));
            cpu[phase].push_back(cpuMs() - cpuStart);
            const int expected = phase == First ? channels * s.items : 0;
            if (added != expected) {
                std::fprintf(stderr, "bare %s: %d items added, %d expected\n", phaseNames[phase], added.load(),
                             expected);
                ::_exit(1);
            }
        }
        // Its log copied into the file, as the program's is at the end of a refresh.
        sqlite3 *db = openBare(path);
        execOrDie(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
    }
    BareResult result;
    for (int phase = First; phase < PhaseCount; ++phase) {
        result.ms[phase] = median(ms[phase]);
        result.cpu[phase] = median(cpu[phase]);
    }
    result.fileMiB = fileMiB(path);
    result.peakKiB = peakRssKiB();
    return result;
}

// ---- newsboat (optional) -----------------------------------------------------------------------------------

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

struct NewsboatResult {
    double ms = -1;
};

NewsboatResult runNewsboat(const Site &site, int channels)
{
    const Settings &s = settings();
    zandrel::test::TempDir dir;
    const fs::path folder = dir.path();
    std::string urls;
    for (int i = 0; i < channels; ++i)
        urls += site.feedUrl(i) + "\n";
    zandrel::test::writeFile(folder / "urls", urls);
    zandrel::test::writeFile(folder / "config", "reload-threads " + std::to_string(s.workers) + "\n");
    std::vector<double> times;
    for (int round = 0; round < s.rounds; ++round) {
        const fs::path cache = folder / "cache.db";
        fs::remove(cache);
        setPhase(site, First);
        const auto start = Clock::now();
        const auto spawned = zandrel::platform::spawnProgram(s.newsboat,
                                                             {"-q", "-u", (folder / "urls").string(), "-c",
                                                              cache.string(), "-C", (folder / "config").string(),
                                                              "-x", "reload"},
                                                             {.waitForExit = true, .waitAtMost = {}});
        if (!spawned.succeeded() || storedItems(cache) != static_cast<long long>(channels) * s.items)
            return {};
        times.push_back(msSince(start));
    }
    return {median(times)};
}

// ---- main --------------------------------------------------------------------------------------------------

void usage()
{
    std::fprintf(stderr,
                 "usage: refresh_bench [--channels=N[,N...]] [--items=N] [--rounds=N] [--load=N] [--newsboat=PATH]\n");
    std::exit(2);
}

void takeOptions(int argc, char **argv)
{
    Settings &s = settings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto number = [&](std::size_t prefix) { return std::max(1, std::atoi(arg.c_str() + prefix)); };
        if (arg.rfind("--newsboat=", 0) == 0) {
            s.newsboat = arg.substr(11);
        } else if (arg.rfind("--channels=", 0) == 0) {
            s.sizes.clear();
            for (std::size_t at = 11; at <= arg.size();) {
                const std::size_t comma = std::min(arg.find(',', at), arg.size());
                s.sizes.push_back(std::max(1, std::atoi(arg.substr(at, comma - at).c_str())));
                at = comma + 1;
            }
        } else if (arg.rfind("--items=", 0) == 0) {
            s.items = number(8);
        } else if (arg.rfind("--rounds=", 0) == 0) {
            s.rounds = number(9);
        } else if (arg.rfind("--load=", 0) == 0) {
            s.load = std::max(0, std::atoi(arg.c_str() + 7));
        } else {
            usage();
        }
    }
}

// ---- rounds taken together ---------------------------------------------------------------------------------

CallStats mergedStats(const std::vector<CallStats> &rounds)
{
    CallStats merged;
    std::vector<double> p50s;
    for (const CallStats &round : rounds) {
        merged.calls += round.calls;
        merged.p99 = std::max(merged.p99, round.p99);
        merged.max = std::max(merged.max, round.max);
        if (round.calls > 0)
            p50s.push_back(round.p50);
    }
    merged.p50 = p50s.empty() ? 0 : median(p50s);
    return merged;
}

template <class Result, class Field> double medianOf(const std::vector<Result> &rounds, Field field)
{
    std::vector<double> values;
    for (const Result &round : rounds)
        values.push_back(field(round));
    return median(values);
}

OurResult mergedOurs(const std::vector<OurResult> &rounds)
{
    OurResult merged = rounds.back();
    for (int phase = First; phase < PhaseCount; ++phase) {
        merged.ms[phase] = medianOf(rounds, [&](const OurResult &r) { return r.ms[phase]; });
        merged.cpu[phase] = medianOf(rounds, [&](const OurResult &r) { return r.cpu[phase]; });
        for (int c = 0; c < CallCount; ++c) {
            std::vector<CallStats> calls;
            for (const OurResult &round : rounds)
                calls.push_back(round.calls[phase][c]);
            merged.calls[phase][c] = mergedStats(calls);
        }
    }
    std::vector<CallStats> fills;
    for (const OurResult &round : rounds) {
        for (int phase = First; phase < PhaseCount; ++phase)
            merged.lag[phase] = std::max(merged.lag[phase], round.lag[phase]);
        merged.walLargestMiB = std::max(merged.walLargestMiB, round.walLargestMiB);
        merged.walAfterEndBytes = std::max(merged.walAfterEndBytes, round.walAfterEndBytes);
        merged.peakKiB = std::max(merged.peakKiB, round.peakKiB);
        fills.push_back(round.fill);
    }
    merged.fill = mergedStats(fills);
    merged.homePages = rounds.front().homePages;
    merged.icons = rounds.front().icons;
    return merged;
}

BareResult mergedBare(const std::vector<BareResult> &rounds)
{
    BareResult merged = rounds.back();
    for (int phase = First; phase < PhaseCount; ++phase) {
        merged.ms[phase] = medianOf(rounds, [&](const BareResult &r) { return r.ms[phase]; });
        merged.cpu[phase] = medianOf(rounds, [&](const BareResult &r) { return r.cpu[phase]; });
    }
    for (const BareResult &round : rounds)
        merged.peakKiB = std::max(merged.peakKiB, round.peakKiB);
    return merged;
}

// Ours against bare, round by round: the median of the rounds' ratios.
struct Ratios {
    double ms[PhaseCount] = {};
    double cpu[PhaseCount] = {};
};

Ratios ratiosOf(const std::vector<OurResult> &ours, const std::vector<BareResult> &bare)
{
    Ratios ratios;
    for (int phase = First; phase < PhaseCount; ++phase) {
        std::vector<double> ms, cpu;
        for (std::size_t round = 0; round < ours.size(); ++round) {
            ms.push_back(bare[round].ms[phase] > 0 ? ours[round].ms[phase] / bare[round].ms[phase] : 0.0);
            cpu.push_back(bare[round].cpu[phase] > 0 ? ours[round].cpu[phase] / bare[round].cpu[phase] : 0.0);
        }
        ratios.ms[phase] = median(ms);
        ratios.cpu[phase] = median(cpu);
    }
    return ratios;
}

void printPhases(const OurResult &ours, const BareResult &bare, const Ratios &ratios)
{
    for (int phase = First; phase < PhaseCount; ++phase)
        std::printf("%-18s %12.1f %12.1f %7.2fx   %14.1f %14.1f %7.2fx\n", phaseNames[phase], ours.ms[phase],
                    bare.ms[phase], ratios.ms[phase], ours.cpu[phase], bare.cpu[phase], ratios.cpu[phase]);
}

void report(int channels, const OurResult &ours, const BareResult &bare, const Ratios &ratios,
            const BareResult &marked, const Ratios &markedRatios, const NewsboatResult &newsboat)
{
    const Settings &s = settings();
    std::printf("\n== refresh of %d channels x %d items, %d workers, median of %d rounds%s\n\n", channels, s.items,
                s.workers, s.rounds, s.load > 0 ? (", " + std::to_string(s.load) + " busy threads").c_str() : "");
    std::printf("%-18s %12s %12s %8s   %14s %14s %8s\n", "", "zandrel ms", "bare ms", "ratio", "zandrel cpu ms",
                "bare cpu ms", "ratio");
    printPhases(ours, bare, ratios);
    std::printf("(zandrel: until the window has handled the end of the refresh; cpu: the pipeline's own process,\n"
                " the loopback server runs in another; ratios: the median of the rounds' own ratios)\n");
    std::printf("\nagainst a bare pipeline that also ends the new marks of a channel's rows on every 200, as the "
                "program must:\n");
    printPhases(ours, marked, markedRatios);
    if (newsboat.ms > 0)
        std::printf("%-18s %12s %12.1f  (newsboat reload, first refresh)\n", "newsboat", "", newsboat.ms);
    std::printf("\nwindow: last result handled after the last job ended (worst round): ");
    for (int phase = First; phase < PhaseCount; ++phase)
        std::printf("%s%s %.1f ms", phase > 0 ? ", " : "", phaseNames[phase], ours.lag[phase]);
    std::printf("\nwindow-thread calls (ms)          %-18s %7s %8s %8s %8s\n", "", "calls", "p50", "p99", "max");
    for (int phase = First; phase < PhaseCount; ++phase) {
        for (int c = 0; c < FillCall; ++c) {
            const CallStats &call = ours.calls[phase][c];
            if (call.calls == 0)
                continue;
            std::printf("  %-18s %-24s %7d %8.2f %8.2f %8.2f\n", phase == First || c == 0 ? phaseNames[phase] : "",
                        callNames[c], call.calls, call.p50, call.p99, call.max);
        }
    }
    std::printf("  %-18s %-24s %7d %8.2f %8.2f %8.2f\n", "", callNames[FillCall], ours.fill.calls, ours.fill.p50,
                ours.fill.p99, ours.fill.max);
    std::printf("\nlog: largest %.1f MiB during the refreshes, %.0f bytes once each refresh had ended; %d log restarts "
                "in the last round\n",
                ours.walLargestMiB, ours.walAfterEndBytes, ours.checkpoints);
    std::printf("first refresh asked the site for %d home pages and %d favicons (%d channels)\n", ours.homePages,
                ours.icons, channels);
    std::printf("database file after the refreshes: zandrel %.1f MiB (the channels' documents included), bare %.1f MiB\n",
                ours.fileMiB, bare.fileMiB);
    std::printf("peak memory: zandrel %ld MiB, bare %ld MiB\n", ours.peakKiB / 1024, bare.peakKiB / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    takeOptions(argc, argv);
    const Settings &s = settings();
    // Both pipelines talk to 127.0.0.1 directly.
    for (const char *name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const int largest = *std::max_element(s.sizes.begin(), s.sizes.end());
    const Site site = startSite(largest, s.items);
    const pid_t load = s.load > 0 ? startLoad(s.load) : -1;

    std::vector<std::pair<int, double>> perChannel;
    for (int channels : s.sizes) {
        std::vector<OurResult> ourRounds;
        std::vector<BareResult> bareRounds;
        std::vector<BareResult> markedRounds;
        const std::array<std::function<void()>, 3> runs = {
            [&] { ourRounds.push_back(inChild<OurResult>([&] { return runOurs(site, channels, 1); })); },
            [&] { bareRounds.push_back(inChild<BareResult>([&] { return runBare(site, channels, 1, false); })); },
            [&] { markedRounds.push_back(inChild<BareResult>([&] { return runBare(site, channels, 1, true); })); },
        };
        for (int round = 0; round < s.rounds; ++round)
            for (std::size_t run = 0; run < runs.size(); ++run)
                runs[(run + static_cast<std::size_t>(round)) % runs.size()]();
        const OurResult ours = mergedOurs(ourRounds);
        const BareResult bare = mergedBare(bareRounds);
        const NewsboatResult newsboat = s.newsboat.empty()
                                            ? NewsboatResult{}
                                            : inChild<NewsboatResult>([&] { return runNewsboat(site, channels); });
        report(channels, ours, bare, ratiosOf(ourRounds, bareRounds), mergedBare(markedRounds),
               ratiosOf(ourRounds, markedRounds), newsboat);
        perChannel.emplace_back(channels, ours.ms[First] / channels);
    }
    if (perChannel.size() > 1) {
        std::printf("\nfirst refresh per channel:");
        for (const auto &[channels, ms] : perChannel)
            std::printf("  %d channels %.3f ms", channels, ms);
        std::printf("  (%.2fx from the smallest to the largest)\n",
                    perChannel.back().second / perChannel.front().second);
    }
    stopChild(load);
    stopChild(site.pid);
    return 0;
}
