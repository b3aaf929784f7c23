// A first refresh of 1,000 loopback channels of 50 items whose feeds come from 97 web sites, measured in one
// run in two worlds:
//
//   answering  every site answers at once: its feeds, its home page (without an icon link), its favicon
//   silent     every site serves its feeds but never answers for anything else: a request for its home page
//              or its favicon gets no answer at all (as from a site whose pages hang), until the client
//              gives up or the round is over
//
// Each site serves the feeds of its own channels (channel n comes from site n mod 97), so that the pictures
// the refresh asks a site for are of the feed's own origin, which is all a local address may serve.
// The refresh runs as the program runs it (the Engine's refresh thread, the pool's ten workers, one
// database) until the window would see it over: the engine has queued every channel and the pool's count is
// 0. Reported per world: that time (median of --rounds), the moment the last item was stored, and the
// picture results that had arrived by then; and how long the image lane went on after the refresh (up to
// --lane-wait seconds). Each round runs in a process of its own; the sites run in another.
//
//   dead_sites_bench [--channels=N] [--items=N] [--sites=N] [--rounds=N] [--lane-wait=S]
#include "bench/bench_support.h"
#include "engine/channel_images_job.h"
#include "engine/channel_update_job.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/post_target.h"
#include "tests/support/temp_home.h"

#include <curl/curl.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using bench::Clock;
using bench::inChild;
using bench::median;
using bench::msSince;

struct Settings {
    int channels = 1000;
    int items = 50;
    int sites = 97;
    int rounds = 3;
    int laneWait = 0;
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
        std::to_string(index) + "</title><link>" + site +
        "</link><description>Generated</description>"
        "<lastBuildDate>Mon, 11 Jul 2005 09:00:00 GMT</lastBuildDate>\n";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(index) + "-" + std::to_string(i);
        doc += "<item><title>Headline " + id + "</title><link>" + site + "story/" + id +
               "</link><pubDate>Mon, 11 Jul 2005 08:30:00 GMT</pubDate><description>Story " + id +
               ": lorem ipsum dolor sit amet.</description></item>\n";
    }
    return doc + "</channel></rss>\n";
}

// The sites, in a process of their own: for each world one small server per site, serving /feed/<n> for
// its channels, and its home page and favicon (answering) or a request held without an answer (silent).
// A held request ends when the client goes away... which the server cannot see: it ends when the bench says
// the round is over (/release on the control server) or after a minute and a half (longer than a transfer
// may last), whichever comes first. The control server tells each world's site addresses.
struct Servers {
    pid_t pid = -1;
    int port = 0;
    // The feed address of each channel, per world.
    std::vector<std::string> answering;
    std::vector<std::string> silent;
};

class HeldRequests {
public:
    void hold()
    {
        std::unique_lock lock(mutex_);
        const std::uint64_t round = round_;
        released_.wait_for(lock, std::chrono::seconds(90), [&] { return round_ != round; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex_);
            ++round_;
        }
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::uint64_t round_ = 0;
};

std::unique_ptr<httplib::Server> startSite(bool silent, HeldRequests &held, std::vector<std::thread> &threads,
                                           std::string &root, std::vector<std::string> &feeds)
{
    auto site = std::make_unique<httplib::Server>();
    // Room for the held requests of the image lane's workers and the ten workers' kept connections beside
    // them.
    site->new_task_queue = [] { return new httplib::ThreadPool(16); };
    site->set_keep_alive_max_count(1000000);
    const int port = site->bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "cannot bind 127.0.0.1\n");
        ::_exit(1);
    }
    root = "http://127.0.0.1:" + std::to_string(port) + "/";
    const auto other = [silent, &held](const std::string &body, const char *type) {
        return [silent, &held, body, type](const httplib::Request &, httplib::Response &res) {
            if (silent) {
                held.hold();
                res.status = 503;
                return;
            }
            res.set_content(body, type);
        };
    };
    site->Get("/", other("<html><head><title>home</title></head><body/></html>", "text/html"));
    site->Get("/favicon.ico", other(std::string("\0\0\1\0icon", 8), "image/x-icon"));
    site->Get(R"(/feed/(\d+))", [&feeds](const httplib::Request &req, httplib::Response &res) {
        const std::size_t index = std::stoul(req.matches[1]);
        if (index >= feeds.size() || feeds[index].empty()) {
            res.status = 404;
            return;
        }
        res.set_content(feeds[index], "application/rss+xml");
    });
    threads.emplace_back([server = site.get()] { server->listen_after_bind(); });
    return site;
}

// Sends a string through the pipe: its length, then its bytes.
void sendText(int fd, const std::string &text)
{
    const std::size_t size = text.size();
    if (::write(fd, &size, sizeof size) != sizeof size ||
        ::write(fd, text.data(), size) != static_cast<ssize_t>(size))
        ::_exit(1);
}

std::string receiveText(int fd)
{
    std::size_t size = 0;
    if (::read(fd, &size, sizeof size) != sizeof size)
        return {};
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n <= 0)
            return {};
        done += static_cast<std::size_t>(n);
    }
    return text;
}

Servers startServers()
{
    const Settings &s = settings();
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    Servers servers;
    servers.pid = ::fork();
    if (servers.pid == 0) {
        ::close(fds[0]);
        HeldRequests held;
        std::vector<std::thread> threads;
        std::vector<std::unique_ptr<httplib::Server>> sites;
        // Each world's sites' feed documents, by channel (a site serves only its own channels').
        std::vector<std::vector<std::vector<std::string>>> documents(2);
        std::vector<std::string> urls[2];
        for (int world = 0; world < 2; ++world) {
            documents[world].resize(static_cast<std::size_t>(s.sites));
            std::vector<std::string> roots(static_cast<std::size_t>(s.sites));
            for (int i = 0; i < s.sites; ++i) {
                documents[world][i].resize(static_cast<std::size_t>(s.channels));
                sites.push_back(startSite(world == 1, held, threads, roots[i], documents[world][i]));
            }
            for (int n = 0; n < s.channels; ++n) {
                const std::size_t site = static_cast<std::size_t>(n % s.sites);
                documents[world][site][n] = feedDocument(n, s.items, roots[site]);
                urls[world].push_back(roots[site] + "feed/" + std::to_string(n));
            }
        }
        httplib::Server control;
        control.Get("/release", [&held](const httplib::Request &, httplib::Response &res) {
            held.release();
            res.set_content("ok", "text/plain");
        });
        const int port = control.bind_to_any_port("127.0.0.1");
        if (::write(fds[1], &port, sizeof port) != sizeof port)
            ::_exit(1);
        for (const auto &world : urls)
            for (const std::string &url : world)
                sendText(fds[1], url);
        ::close(fds[1]);
        control.listen_after_bind();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &servers.port, sizeof servers.port) != sizeof servers.port) {
        std::fprintf(stderr, "the loopback servers did not start\n");
        std::exit(1);
    }
    for (std::vector<std::string> *world : {&servers.answering, &servers.silent})
        for (int n = 0; n < s.channels; ++n)
            world->push_back(receiveText(fds[0]));
    ::close(fds[0]);
    return servers;
}

// Ends the requests the silent sites hold (the round's client is gone).
void releaseHeld(const Servers &servers)
{
    CURL *curl = curl_easy_init();
    const std::string url = "http://127.0.0.1:" + std::to_string(servers.port) + "/release";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char *, size_t size, size_t count, void *) { return size * count; });
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
}

struct RoundResult {
    double refreshMs = 0;
    double lastItemsMs = 0;
    int picturesByEnd = 0;
    int itemsStored = 0;
    double laneMs = -1; // the image lane's end after the refresh's start; -1 when it had not ended
};

RoundResult runRound(const Servers &servers, const char *world)
{
    const Settings &s = settings();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    zandrel::test::TempHome home;
    Prefs::instance().loadFrom({});
    const std::string path = (home.home() / "zandrel.db").string();
    {
        Zdb db(path);
        db.recreate();
        ZdbTransaction transaction(db);
        for (int i = 0; i < s.channels; ++i) {
            const std::vector<std::string> &urls =
                std::strcmp(world, "answering") == 0 ? servers.answering : servers.silent;
            ZdbChannel channel("", "", urls[static_cast<std::size_t>(i)], "");
            db.add_channel(channel);
        }
        transaction.commit();
    }
    zandrel::platform::MessageQueue queue;
    const std::uint32_t poolMessage =
        zandrel::platform::registerMessage(zandrel::ThreadPool::notifyMessageName);
    const std::uint32_t engineMessage = zandrel::platform::registerMessage(Engine::notifyMessageName);
    zandrel::ThreadPool pool;
    pool.setNotifyTarget(queue.target(), poolMessage);
    RoundResult result;
    {
        Engine engine(nullptr, nullptr, path, &pool);
        engine.setNotifyTarget(queue.target(), engineMessage);
        engine.database().open();
        const auto start = Clock::now();
        engine.startRefresh(-1);
        bool allQueued = false;
        std::int64_t lastCount = -1;
        while (!(allQueued && lastCount == 0)) {
            std::optional<zandrel::platform::Message> message = queue.waitNext(600s);
            if (!message) {
                std::fprintf(stderr, "the refresh did not end\n");
                ::_exit(1);
            }
            if (message->id == engineMessage && message->wParam == Engine::refreshQueued) {
                allQueued = true;
            } else if (message->id == poolMessage) {
                lastCount = message->lParam;
            } else if (message->id == zandrel::WM_CHANNEL_UPDATE_RESULT) {
                auto job = message->takePayload<zandrel::ChannelUpdateJob>();
                if (job && job->newItemCount() > 0) {
                    result.itemsStored += job->newItemCount();
                    result.lastItemsMs = msSince(start);
                }
            } else if (message->id == zandrel::WM_CHANNEL_IMAGES_RESULT) {
                ++result.picturesByEnd;
            }
        }
        result.refreshMs = msSince(start);
        const auto laneEnd = start + std::chrono::seconds(s.laneWait) +
                             std::chrono::milliseconds(static_cast<long>(result.refreshMs));
        while (Clock::now() < laneEnd) {
            if (engine.isIdle()) {
                result.laneMs = msSince(start);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        // Pictures still being fetched are cancelled with the engine.
        engine.stop();
    }
    return result;
}

void takeOptions(int argc, char **argv)
{
    Settings &s = settings();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&arg](const char *name) -> const char * {
            const std::size_t n = std::strlen(name);
            return arg.compare(0, n, name) == 0 ? arg.c_str() + n : nullptr;
        };
        if (const char *v = value("--channels="))
            s.channels = std::atoi(v);
        else if (const char *v = value("--items="))
            s.items = std::atoi(v);
        else if (const char *v = value("--sites="))
            s.sites = std::max(1, std::atoi(v));
        else if (const char *v = value("--rounds="))
            s.rounds = std::max(1, std::atoi(v));
        else if (const char *v = value("--lane-wait="))
            s.laneWait = std::max(0, std::atoi(v));
        else {
            std::fprintf(stderr,
                         "usage: dead_sites_bench [--channels=N] [--items=N] [--sites=N] [--rounds=N] "
                         "[--lane-wait=S]\n");
            std::exit(2);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    takeOptions(argc, argv);
    const Settings &s = settings();
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const Servers servers = startServers();

    std::printf("first refresh of %d channels x %d items, %d web sites, median of %d rounds\n", s.channels,
                s.items, s.sites, s.rounds);
    std::printf("%-10s %12s %14s %16s %14s %12s\n", "sites", "refresh ms", "last items ms", "pictures by end",
                "items stored", "lane end ms");
    double answeringMs = 0;
    double silentMs = 0;
    for (const char *world : {"answering", "silent"}) {
        std::vector<double> refresh;
        std::vector<double> lastItems;
        std::vector<double> lane;
        int pictures = 0;
        int items = 0;
        for (int round = 0; round < s.rounds; ++round) {
            const RoundResult r = inChild<RoundResult>([&] { return runRound(servers, world); });
            releaseHeld(servers);
            refresh.push_back(r.refreshMs);
            lastItems.push_back(r.lastItemsMs);
            lane.push_back(r.laneMs);
            pictures = r.picturesByEnd;
            items = r.itemsStored;
        }
        const double ms = median(refresh);
        (std::strcmp(world, "answering") == 0 ? answeringMs : silentMs) = ms;
        std::printf("%-10s %12.0f %14.0f %16d %14d %12.0f\n", world, ms, median(lastItems), pictures, items,
                    median(lane));
    }
    std::printf("silent / answering: %.2fx (goal <= 1.5x)\n", answeringMs > 0 ? silentMs / answeringMs : 0.0);
    ::kill(servers.pid, SIGKILL);
    ::waitpid(servers.pid, nullptr, 0);
    return 0;
}
