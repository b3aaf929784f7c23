#include "engine/download_job.h"

#include "engine/thread_pool.h"
#include "platform/post_target.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zandrel::DownloadJob;
using zandrel::DownloadResult;
using zandrel::ThreadPool;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;

const std::uint32_t importMessage = zandrel::platform::registerMessage("ZandrelImportDlgDownloader");

std::unique_ptr<DownloadJob> runOnPool(const std::string &url)
{
    MessageQueue queue;
    ThreadPool pool(2);
    const std::uint32_t id = pool.queue(std::make_unique<DownloadJob>(url, queue.target(), importMessage));
    std::optional<Message> message = queue.waitNext(30s);
    if (!message || message->id != importMessage)
        return nullptr;
    std::unique_ptr<DownloadJob> job = message->takePayload<DownloadJob>();
    if (job) {
        EXPECT_EQ(job->jobId(), id);
    }
    return job;
}

TEST(DownloadJobTest, DeliversItselfWithTheBody)
{
    zandrel::test::LocalHttpServer server;
    server.serve("/page", "<html>hello</html>", "text/html");

    std::unique_ptr<DownloadJob> job = runOnPool(server.url("/page"));

    ASSERT_TRUE(job);
    EXPECT_TRUE(job->isDone());
    EXPECT_EQ(job->url(), server.url("/page"));
    EXPECT_EQ(job->body(), "<html>hello</html>");
    EXPECT_EQ(job->result(), DownloadResult::Ok);
}

TEST(DownloadJobTest, FailedDownloadDeliversAnEmptyBody)
{
    zandrel::test::LocalHttpServer server;
    server.server().Get("/missing", [](const httplib::Request &, httplib::Response &response) {
        response.status = 404;
        response.set_content("not here", "text/plain");
    });

    for (const std::string &url : {server.url("/missing"), std::string("file:///etc/hostname")}) {
        std::unique_ptr<DownloadJob> job = runOnPool(url);
        ASSERT_TRUE(job) << url;
        EXPECT_EQ(job->body(), "") << url;
        EXPECT_NE(job->result(), DownloadResult::Ok) << url;
    }
}

// The window counts the fetch among its refresh's jobs: Stop ends a fetch whose server has not answered,
// and the job still arrives, empty, so that the window is free again at once.
TEST(DownloadJobTest, StopEndsAFetchTheServerKeepsWaiting)
{
    // The flags outlive the server, whose handler may still be running while it stops.
    std::atomic<bool> asked = false;
    std::atomic<bool> release = false;
    zandrel::test::LocalHttpServer server;
    server.server().Get("/slow", [&](const httplib::Request &, httplib::Response &response) {
        asked = true;
        for (int i = 0; i < 400 && !release; ++i)
            std::this_thread::sleep_for(50ms);
        response.set_content("<rss/>", "text/xml");
    });
    // Every handler is in place before the first request: adding one moves those that may be running.
    server.serve("/page", "<html>hello</html>", "text/html");

    MessageQueue queue;
    ThreadPool pool(2);
    pool.queue(std::make_unique<DownloadJob>(server.url("/slow"), queue.target(), importMessage));
    for (int i = 0; i < 400 && !asked; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(asked);
    pool.cancelAll();
    std::optional<Message> message = queue.waitNext(5s);
    release = true;
    ASSERT_TRUE(message) << "the fetch went on after Stop";
    std::unique_ptr<DownloadJob> job = message->takePayload<DownloadJob>();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->body(), "");
    EXPECT_EQ(job->result(), DownloadResult::Cancelled);

    // A fetch queued after Stop runs as any other.
    pool.queue(std::make_unique<DownloadJob>(server.url("/page"), queue.target(), importMessage));
    message = queue.waitNext(30s);
    ASSERT_TRUE(message);
    std::unique_ptr<DownloadJob> later = message->takePayload<DownloadJob>();
    ASSERT_TRUE(later);
    EXPECT_EQ(later->body(), "<html>hello</html>");
}

} // namespace
