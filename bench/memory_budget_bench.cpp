// The pool's byte budget: ten large feeds (just under the 16 MB cap of one transfer) refreshed at once by
// the channel update jobs on a pool of 10 workers, with the program's budget and, as the baseline, with no
// budget at all. Each run is a process of its own, so that what one leaves in the allocator does not count
// for the next; its peak resident memory over what it held before the refresh (the kernel's high-water
// mark, reset before the refresh) is printed beside the budget and the budget plus the most one job holds
// (its body, the document's cost and the stored document it compares with), the margin the budget allows
// for the job it always lets through.
//
// Two shapes of feed: "text" (5,000 items with long descriptions) and "markup" (60,000 short items,
// where the parsed tree costs most). The feeds come from a server process of their own.
//
//   memory_budget_bench [--feeds=N] [--megabytes=M]
#include "engine/channel_update_job.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/post_target.h"
#include "tests/support/temp_home.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int feeds = 10;
    double megabytes = 15.5;
};

Settings takeOptions(int argc, char **argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with("--feeds="))
            settings.feeds = std::atoi(argv[i] + 8);
        else if (argument.starts_with("--megabytes="))
            settings.megabytes = std::atof(argv[i] + 12);
    }
    return settings;
}

// A feed of about `bytes` bytes, shaped as the kind says.
std::string feed(const std::string &kind, std::size_t bytes, int number)
{
    const bool markup = kind == "markup";
    const std::string filler(markup ? 40 : 3000, 'x');
    std::string text = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Feed " +
                       std::to_string(number) + "</title><link>http://127.0.0.1/</link>";
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "<item><title>Item " + n + " of feed " + std::to_string(number) +
                "</title><link>http://127.0.0.1/" + n + "</link><guid>g" + n + "</guid><description>" +
                filler + "</description></item>";
    }
    return text + "</channel></rss>";
}

// Serves /<kind>/<n> from a process of its own; answers its port.
pid_t startServer(const Settings &settings, int &port)
{
    int ports[2];
    if (pipe(ports) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid != 0) {
        close(ports[1]);
        if (read(ports[0], &port, sizeof port) != sizeof port)
            port = -1;
        close(ports[0]);
        return pid;
    }
    close(ports[0]);
    const auto bytes = static_cast<std::size_t>(settings.megabytes * 1024 * 1024);
    std::vector<std::string> text;
    std::vector<std::string> markup;
    for (int i = 0; i < settings.feeds; ++i) {
        text.push_back(feed("text", bytes, i));
        markup.push_back(feed("markup", bytes, i));
    }
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    auto serve = [](const std::vector<std::string> &documents) {
        return [&documents](const httplib::Request &request, httplib::Response &response) {
            const auto &document = documents.at(std::stoul(request.matches[1].str()));
            response.set_content_provider(
                document.size(), "application/rss+xml",
                [&document](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                    sink.write(document.data() + offset, length);
                    return true;
                });
        };
    };
    server.Get(R"(/text/(\d+))", serve(text));
    server.Get(R"(/markup/(\d+))", serve(markup));
    server.Get("/", [](const httplib::Request &, httplib::Response &response) { response.status = 404; });
    const int bound = server.bind_to_any_port("127.0.0.1");
    if (write(ports[1], &bound, sizeof bound) != sizeof bound)
        _exit(1);
    close(ports[1]);
    server.listen_after_bind();
    _exit(0);
}

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
long statusKiB(const std::string &name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(name + ":"))
            return std::atol(line.c_str() + name.size() + 1);
    }
    return -1;
}

// Lets the kernel's high-water mark of resident memory start again from what is resident now.
bool resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return bool(clear.flush());
}

constexpr double kMiB = 1024.0 * 1024.0;

// One refresh of every feed of a kind, in this process; prints one line of results.
int measure(const Settings &settings, int port, const std::string &kind, std::uint64_t budget)
{
    zandrel::test::TempHome home;
    Prefs::instance().loadFrom({});
    const std::string dbPath = (home.home() / "zandrel.db").string();
    std::vector<channel_id_t> cids;
    {
        Zdb db(dbPath);
        db.recreate();
        for (int i = 0; i < settings.feeds; ++i) {
            ZdbChannel channel(
                "Feed " + std::to_string(i), "",
                "http://127.0.0.1:" + std::to_string(port) + "/" + kind + "/" + std::to_string(i), "");
            cids.push_back(db.add_channel(channel));
        }
    }
    zandrel::platform::MessageQueue results;
    zandrel::ThreadPool pool(zandrel::ThreadPool::defaultWorkerCount, budget);
    const long before = statusKiB("VmRSS");
    const bool reset = resetPeak();
    const auto start = Clock::now();
    for (channel_id_t cid : cids)
        pool.queue(std::make_unique<zandrel::ChannelUpdateJob>(cid, results.target(), dbPath));
    int stored = 0;
    for (std::size_t done = 0; done < cids.size();) {
        std::optional<zandrel::platform::Message> message = results.waitNext(std::chrono::minutes(5));
        if (!message)
            return 1;
        if (auto job = message->takePayload<zandrel::ChannelUpdateJob>()) {
            stored += job->newItemCount();
            ++done;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long peak = statusKiB("VmHWM");
    const double overMiB = (peak - before) / 1024.0;
    // The most one job holds: its body, the document's cost, and the stored document it compares with.
    const double documentMiB = static_cast<double>(TransferLimits().maxBodyBytes) / kMiB;
    const double margin = documentMiB * (2 + zandrel::ChannelUpdateJob::costPerDocumentByte);
    if (budget == std::numeric_limits<std::uint64_t>::max()) {
        std::printf("%-7s no budget    peak over start %7.1f MiB   (%d items stored, %.1f s)\n", kind.c_str(),
                    overMiB, stored, seconds);
    } else {
        const double budgetMiB = budget / kMiB;
        std::printf("%-7s budget %4.0f  peak over start %7.1f MiB   budget + one job's most %5.0f MiB: %s   "
                    "budget's own peak %5.1f MiB   (%d items stored, %.1f s)\n",
                    kind.c_str(), budgetMiB, overMiB, budgetMiB + margin,
                    overMiB <= budgetMiB + margin ? "within" : "OVER", pool.byteBudget().peak() / kMiB,
                    stored, seconds);
    }
    if (!reset)
        std::printf("        (the peak could not be reset: it counts from the process's start)\n");
    std::fflush(stdout);
    return 0;
}

int runIsolated(const Settings &settings, int port, const std::string &kind, std::uint64_t budget)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(measure(settings, port, kind, budget));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const Settings settings = takeOptions(argc, argv);
    int port = -1;
    const pid_t server = startServer(settings, port);
    if (server < 0 || port < 0) {
        std::fprintf(stderr, "memory_budget_bench: the feed server did not start\n");
        return 1;
    }
    std::printf(
        "%d feeds of %.1f MB at once on %d workers; budget %.0f MiB, one document %.0f MiB + its cost "
        "(x%llu)\n",
        settings.feeds, settings.megabytes, zandrel::ThreadPool::defaultWorkerCount,
        zandrel::ThreadPool::defaultByteBudget / kMiB, TransferLimits().maxBodyBytes / kMiB,
        static_cast<unsigned long long>(zandrel::ChannelUpdateJob::costPerDocumentByte));
    std::fflush(stdout);
    int status = 0;
    for (const std::string kind : {"text", "markup"}) {
        status |= runIsolated(settings, port, kind, std::numeric_limits<std::uint64_t>::max());
        status |= runIsolated(settings, port, kind, zandrel::ThreadPool::defaultByteBudget);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return status;
}
