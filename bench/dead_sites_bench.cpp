// A first refresh of 1,000 loopback channels of 50 items whose feeds name 97 web sites, measured in one run
// in two worlds:
//
//   answering  every site answers at once (a home page without an icon link, a favicon)
//   silent     no site ever answers: each listens on 127.0.0.1, accepts nothing and has its one queue place
//              taken, so that a connection to it waits (as a name whose lookup never comes back does)
//
// The refresh runs as the program runs it (the Engine's refresh thread, the pool's ten workers, one
// database) until the window would see it over: the engine has queued every channel and the pool's count is
// 0. Reported per world: that time (median of --rounds), the moment the last item was stored, and the
// picture results that had arrived by then; and how long the image lane went on after the refresh (up to
// --lane-wait seconds). Each round runs in a process of its own; the feeds come from another.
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

#include <arpa/inet.h>
#include <curl/curl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// A listener on 127.0.0.1 that never accepts, its one queue place taken: connections to it wait.
struct SilentSite {
    int listener = -1;
    int filler = -1;
    int port = 0;
};

SilentSite openSilentSite()
{
    SilentSite site;
    site.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(site.listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(site.listener, 0) != 0 ||
        ::getsockname(site.listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        std::exit(1);
    }
    site.port = ntohs(address.sin_port);
    site.filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(site.filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "cannot fill the silent site's queue\n");
        std::exit(1);
    }
    return site;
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

// The feeds and the answering sites, in a process of their own: /answering/<n> and /silent/<n>, the same
// feed naming an answering or a silent site. The answering sites are small servers of their own, one per
// site.
struct Servers {
    pid_t pid = -1;
    int port = 0;
};

Servers startServers(const std::vector<SilentSite> &silent)
{
    const Settings &s = settings();
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    Servers servers;
    servers.pid = ::fork();
    if (servers.pid == 0) {
        ::close(fds[0]);
        std::vector<std::unique_ptr<httplib::Server>> sites;
        std::vector<std::thread> threads;
        std::vector<std::string> answeringUrls;
        for (int i = 0; i < s.sites; ++i) {
            auto site = std::make_unique<httplib::Server>();
            site->new_task_queue = [] { return new httplib::ThreadPool(4); };
            site->Get("/", [](const httplib::Request &, httplib::Response &res) {
                res.set_content("<html><head><title>home</title></head><body/></html>", "text/html");
            });
            site->Get("/favicon.ico", [](const httplib::Request &, httplib::Response &res) {
                res.set_content(std::string("\0\0\1\0icon", 8), "image/x-icon");
            });
            const int port = site->bind_to_any_port("127.0.0.1");
            answeringUrls.push_back("http://127.0.0.1:" + std::to_string(port) + "/");
            threads.emplace_back([server = site.get()] { server->listen_after_bind(); });
            sites.push_back(std::move(site));
        }
        std::vector<std::string> answering;
        std::vector<std::string> silentFeeds;
        for (int i = 0; i < s.channels; ++i) {
            const std::size_t site = static_cast<std::size_t>(i % s.sites);
            answering.push_back(feedDocument(i, s.items, answeringUrls[site]));
            silentFeeds.push_back(
                feedDocument(i, s.items, "http://127.0.0.1:" + std::to_string(silent[site].port) + "/"));
        }
        httplib::Server feeds;
        feeds.new_task_queue = [] { return new httplib::ThreadPool(32); };
        feeds.set_keep_alive_max_count(1000000);
        int listening = -1;
        feeds.set_socket_options([&listening](int sock) {
            httplib::default_socket_options(sock);
            listening = sock;
        });
        const int port = feeds.bind_to_any_port("127.0.0.1");
        ::listen(listening, 256);
        feeds.Get(R"(/(answering|silent)/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
            const std::size_t index = std::stoul(req.matches[2]);
            const auto &documents = req.matches[1] == "answering" ? answering : silentFeeds;
            if (index >= documents.size()) {
                res.status = 404;
                return;
            }
            res.set_content(documents[index], "application/rss+xml");
        });
        if (::write(fds[1], &port, sizeof port) != sizeof port)
            ::_exit(1);
        ::close(fds[1]);
        feeds.listen_after_bind();
        ::_exit(0);
    }
    ::close(fds[1]);
    if (::read(fds[0], &servers.port, sizeof servers.port) != sizeof servers.port) {
        std::fprintf(stderr, "the loopback servers did not start\n");
        std::exit(1);
    }
    ::close(fds[0]);
    return servers;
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
            ZdbChannel channel("", "",
                               "http://127.0.0.1:" + std::to_string(servers.port) + "/" + world + "/" +
                                   std::to_string(i),
                               "");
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
    std::vector<SilentSite> silent;
    for (int i = 0; i < s.sites; ++i)
        silent.push_back(openSilentSite());
    const Servers servers = startServers(silent);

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
