#include "engine/download_job.h"

#include "engine/thread_pool.h"
#include "platform/post_target.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>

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

} // namespace
