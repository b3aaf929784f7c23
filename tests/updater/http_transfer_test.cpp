/*
 * Tests HttpTransfer through downloadToString and downloadToFile against a local httplib server
 * running in the test's process. Each test registers handlers on server_, may tighten limits_, and
 * fetches with the fixture's transfer_ and limits_. The stalling handlers wait on release_, which
 * the destructor sets before any member is destroyed, so their threads can return before the
 * server goes away.
 */
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/updater/updater_test_support.h"
#include "updater/http_transfer.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using namespace std::chrono_literals;
using Status = TransferResult::Status;
using zandrel::test::LocalHttpServer;
using zandrel::test::TempDir;

class HttpTransferTest : public ::testing::Test {
protected:
    // Runs before server_ is destroyed, so stalled handlers stop waiting and the server can shut
    // down.
    ~HttpTransferTest() override { release_ = true; }

    // An empty StopCheck means the transfer is never stopped from outside.
    TransferResult fetch(const std::string &url, std::string &body, const HttpTransfer::StopCheck &stop = {})
    {
        return downloadToString(transfer_, url, body, limits_, stop);
    }

    std::atomic<bool> release_{false};
    LocalHttpServer server_;
    HttpTransfer transfer_;
    TransferLimits limits_;
};

TEST_F(HttpTransferTest, FetchesWithTheUpdatersUserAgent)
{
    std::string agent;
    server_.server().Get("/a", [&](const httplib::Request &req, httplib::Response &res) {
        agent = req.get_header_value("User-Agent");
        res.set_content("payload", "text/plain");
    });
    std::string body;
    const auto result = fetch(server_.url("/a"), body);
    EXPECT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(body, "payload");
    // The transfer sends its own fixed User-Agent, seen here on the server side.
    EXPECT_EQ(agent, "DovudevUD/1.0");
}

TEST_F(HttpTransferTest, OnlyStatus200WithACompleteBodySucceeds)
{
    server_.server().Get("/created", [](const httplib::Request &, httplib::Response &res) {
        res.status = 203;
        res.set_content("not quite", "text/plain");
    });
    server_.server().Get("/error", [](const httplib::Request &, httplib::Response &res) {
        res.status = 500;
        res.set_content("error page", "text/html");
    });
    test::serveTruncated(server_, "/truncated", std::string(100, 'x'), 1000);
    server_.server().Get("/loop",
                         [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
    server_.server().Get("/to-ftp", [](const httplib::Request &, httplib::Response &res) {
        res.set_redirect("ftp://127.0.0.1/x");
    });
    server_.server().Get("/big", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(5000, 'b'), "application/octet-stream");
    });
    server_.server().Get("/big-chunked", [](const httplib::Request &, httplib::Response &res) {
        // Sends 1000-byte chunks with no Content-Length until 50000 bytes have gone out, so the
        // size cap can only be applied while reading: it is crossed at the fifth chunk, 5000 bytes
        // against a cap of 4000.
        res.set_chunked_content_provider("application/octet-stream",
                                         [](std::size_t offset, httplib::DataSink &sink) {
                                             if (offset >= 50000)
                                                 sink.done();
                                             else
                                                 sink.write(std::string(1000, 'c').data(), 1000);
                                             return true;
                                         });
    });
    // A cap between the 100-byte bodies and the 5000-byte ones, and three redirects at most.
    limits_.maxBytes = 4000;
    limits_.maxRedirects = 3;
    struct Case {
        const char *name;
        std::string url;
        const char *error;
    };
    const Case cases[] = {
        {"not found", server_.url("/missing"), "HTTP status 404"},
        {"other success status", server_.url("/created"), "HTTP status 203"},
        {"server error", server_.url("/error"), "HTTP status 500"},
        {"truncated body", server_.url("/truncated"), ""},
        {"endless redirects", server_.url("/loop"), ""},
        {"redirect to another protocol", server_.url("/to-ftp"), ""},
        {"body over the cap", server_.url("/big"), "larger than 4000"},
        {"chunked body over the cap", server_.url("/big-chunked"), "larger than 4000"},
        {"not http", "file:///etc/passwd", "Only http and https"},
        {"nobody listening", "http://127.0.0.1:1/x", ""},
    };
    for (const auto &c : cases) {
        std::string body;
        const auto result = fetch(c.url, body);
        EXPECT_EQ(result.status, Status::Failed) << c.name;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << c.name << ": " << result.error;
        // Cases that expect the substring "" still match at index 0, so this is the check that
        // every failure carries a reason.
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    // With at most three redirects, /loop is asked at most four times: the first request and three
    // follow-ups.
    EXPECT_LE(server_.hits("/loop"), 4);
}

TEST_F(HttpTransferTest, FollowsAFewRedirects)
{
    server_.serve("/final", "here", "text/plain");
    server_.server().Get(
        "/moved", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/final"); });
    std::string body;
    EXPECT_TRUE(fetch(server_.url("/moved"), body).ok());
    EXPECT_EQ(body, "here");
}

TEST_F(HttpTransferTest, GivesUpAfterTheTimeLimit)
{
    test::serveStalled(server_, "/slow", "first bytes", release_);
    // The stalled body never completes, so the 300 ms limit ends the transfer.
    limits_.timeout = 300ms;
    std::string body;
    const auto result = fetch(server_.url("/slow"), body);
    EXPECT_EQ(result.status, Status::Failed);
    EXPECT_NE(result.error.find("timed out"), std::string::npos) << result.error;
}

TEST_F(HttpTransferTest, StopEndsATransferInProgress)
{
    test::serveStalled(server_, "/slow", "first bytes", release_);
    std::string body;
    // The stop check returns true as soon as any bytes have arrived; the result is Cancelled, not
    // Failed, and the bytes received so far stay in body.
    const auto result = fetch(server_.url("/slow"), body, [&] { return !body.empty(); });
    EXPECT_EQ(result.status, Status::Cancelled);
    EXPECT_EQ(body, "first bytes");
}

TEST_F(HttpTransferTest, DownloadToFileKeepsNothingOfAFailedTransfer)
{
    TempDir dir;
    server_.serve("/ok", "file body", "application/octet-stream");
    test::serveTruncated(server_, "/truncated", "partial", 100);
    EXPECT_TRUE(downloadToFile(transfer_, server_.url("/ok"), dir / "ok", limits_).ok());
    EXPECT_EQ(zandrel::test::readFile(dir / "ok"), "file body");

    EXPECT_FALSE(downloadToFile(transfer_, server_.url("/truncated"), dir / "partial", limits_).ok());
    // A truncated download leaves no partial file behind.
    EXPECT_FALSE(fs::exists(dir / "partial"));
    // A destination in a folder that does not exist fails.
    EXPECT_FALSE(downloadToFile(transfer_, server_.url("/ok"), dir / "no-such-folder" / "x", limits_).ok());
}

TEST_F(HttpTransferTest, DownloadToFileMakesANewFileAndNeverWritesThroughALink)
{
    TempDir dir;
    server_.serve("/ok", "file body", "application/octet-stream");
    zandrel::test::writeFile(dir / "old", "old content");
    zandrel::test::writeFile(dir / "elsewhere", "not to be touched");
    fs::create_symlink(dir / "elsewhere", dir / "link");
    fs::create_symlink(dir / "missing-target", dir / "dangling");

    // An existing file, a link to a file and a link to nothing are all refused, because the
    // destination must be newly created.
    for (const char *name : {"old", "link", "dangling"}) {
        const auto result = downloadToFile(transfer_, server_.url("/ok"), dir / name, limits_);
        EXPECT_FALSE(result.ok()) << name;
        EXPECT_NE(result.error.find("Cannot create the file"), std::string::npos) << result.error;
    }
    // The destination is created before anything is requested, so a refused destination costs no
    // request.
    EXPECT_EQ(server_.hits("/ok"), 0) << "nothing is fetched for a file that cannot be made";
    EXPECT_EQ(zandrel::test::readFile(dir / "old"), "old content");
    EXPECT_EQ(zandrel::test::readFile(dir / "elsewhere"), "not to be touched");
    // The links themselves are left as they were, and the dangling one's target is not created
    // through it.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_FALSE(fs::exists(dir / "missing-target"));
}

} // namespace
} // namespace updater
