/*
 * Tests Downloader against local HTTP servers, and against raw socket servers that send hand-made,
 * cut-short or stalled answers, then checks its result, status, body, validators and content type.
 * The fixture clears every proxy variable from the environment, resets the Prefs singleton and
 * sets a short transfer limit. TearDown puts all three back, so each test may change the proxy
 * preferences freely. recordHeaders registers a handler that copies each request's headers before
 * answering, and sentHeader reads that copy from the test thread. Proxy cases decide where a
 * transfer goes in one of three ways: by preferences, by a ProxyEnvironment read earlier, or by
 * no_proxy set for one transfer.
 */
#include "engine/downloader.h"

#include "engine/prefs.h"
#include "engine/worker_resources.h"
#include "tests/engine/raw_socket_server.h"
#include "tests/support/local_http_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using zandrel::Downloader;
using zandrel::DownloadResult;
using zandrel::HttpProperties;
using zandrel::HttpValidator;
using zandrel::test::LocalHttpServer;
using zandrel::test::RawSocketServer;

// Each spelling is a separate variable, so lower and upper case are both listed. SetUp saves and
// removes each one, and TearDown restores only those that were set.
const char *const proxyVariables[] = {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                      "all_proxy",  "ALL_PROXY",   "no_proxy",   "NO_PROXY"};

// No proxy from the environment (and no proxy exclusions either, so that a proxy the preferences name
// is really used), no proxy in the preferences, and a short transfer limit.
class DownloaderTest : public testing::Test {
protected:
    // The stall test expects a timeout no sooner than 100 ms before this limit, so with 1500 ms
    // the transfer must take at least 1400 ms.
    static constexpr auto shortLimit = 1500ms;

    void SetUp() override
    {
        // The value is read before unsetenv, because the pointer getenv returns is not valid once
        // the variable is removed.
        for (const char *name : proxyVariables) {
            if (const char *value = std::getenv(name))
                savedEnvironment_[name] = value;
            ::unsetenv(name);
        }
        Prefs::instance().loadFrom({});
        // The limits in force are saved before they are replaced, so TearDown can give them back
        // after Prefs is reloaded.
        savedLimits_ = Prefs::instance().transferLimits();
        // A default TransferLimits with only the timeout changed; the other limits keep their
        // defaults.
        TransferLimits limits;
        limits.timeout = shortLimit;
        Prefs::instance().setTransferLimits(limits);
    }

    void TearDown() override
    {
        // The limits are restored before the reload, in the reverse order of SetUp.
        Prefs::instance().setTransferLimits(savedLimits_);
        Prefs::instance().loadFrom({});
        // Only saved variables are set again, with overwrite on, so a variable a test set with
        // setenv would survive unless that test unsets it.
        for (const auto &[name, value] : savedEnvironment_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    // Remembers the headers of the last request to a path.
    void recordHeaders(const std::string &path,
                       std::function<void(const httplib::Request &, httplib::Response &)> answer)
    {
        // The handler runs on the server's thread, so the copy is made under mutex_ and is
        // replaced on every request; only the last request to any recorded path is kept.
        server_.server().Get(path,
                             [this, answer](const httplib::Request &request, httplib::Response &response) {
                                 {
                                     std::lock_guard lock(mutex_);
                                     lastHeaders_.clear();
                                     // The copy is a std::map, so a header sent twice keeps only
                                     // the last value.
                                     for (const auto &[name, value] : request.headers)
                                         lastHeaders_[name] = value;
                                 }
                                 // The answer runs after the lock is released, so a slow answer
                                 // does not block sentHeader.
                                 answer(request, response);
                             });
    }
    // The lookup uses std::map's default ordering, so the name must match the spelling as the
    // request carried it. An absent header gives nullopt, which EXPECT_FALSE reads as not sent.
    std::optional<std::string> sentHeader(const std::string &name)
    {
        std::lock_guard lock(mutex_);
        auto it = lastHeaders_.find(name);
        return it == lastHeaders_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    LocalHttpServer server_;
    std::map<std::string, std::string> savedEnvironment_;
    TransferLimits savedLimits_;
    std::mutex mutex_;
    std::map<std::string, std::string> lastHeaders_;
};

TEST_F(DownloaderTest, OkBringsBodyValidatorsAndContentType)
{
    recordHeaders("/feed", [](const httplib::Request &, httplib::Response &response) {
        response.set_header("ETag", "\"v1\"");
        response.set_header("Last-Modified", "Sat, 06 Jan 2024 10:00:00 GMT");
        response.set_content("<rss/>", "application/rss+xml; charset=utf-8");
    });

    Downloader downloader(server_.url("/feed"));
    EXPECT_TRUE(downloader.perform());

    EXPECT_EQ(downloader.result(), DownloadResult::Ok);
    EXPECT_EQ(downloader.responseCode(), 200);
    // The body is six characters, so the byte view must also hold 6 bytes.
    EXPECT_EQ(downloader.body(), "<rss/>");
    EXPECT_EQ(downloader.bodyBytes().size(), 6u);
    EXPECT_EQ(downloader.contentType(), "application/rss+xml; charset=utf-8");
    // Validators are read back from properties(), the store a later Downloader is constructed
    // with.
    EXPECT_EQ(getHttpValidator(downloader.properties(), HttpValidator::ETag), "\"v1\"");
    EXPECT_EQ(getHttpValidator(downloader.properties(), HttpValidator::LastModified),
              "Sat, 06 Jan 2024 10:00:00 GMT");
    EXPECT_EQ(sentHeader("User-Agent"), "Zandrel/3.2");
    // A first fetch has no stored validators, so no conditional header may be sent.
    EXPECT_FALSE(sentHeader("If-None-Match"));
    EXPECT_FALSE(sentHeader("If-Modified-Since"));
}

TEST_F(DownloaderTest, StoredValidatorsComeBackAsConditionalHeadersAndGiveNotModified)
{
    recordHeaders("/feed", [](const httplib::Request &request, httplib::Response &response) {
        // Only when both conditional headers match exactly does the handler answer 304; a missing
        // or wrong one gets the full document again.
        if (request.get_header_value("If-None-Match") == "\"v1\"" &&
            request.get_header_value("If-Modified-Since") == "Sat, 06 Jan 2024 10:00:00 GMT") {
            response.status = 304;
            return;
        }
        response.set_header("ETag", "\"v1\"");
        response.set_header("Last-Modified", "Sat, 06 Jan 2024 10:00:00 GMT");
        response.set_content("<rss/>", "text/xml");
    });
    Downloader first(server_.url("/feed"));
    ASSERT_TRUE(first.perform());

    // The second transfer is given the first one's properties, which carry the ETag and
    // Last-Modified it stored.
    Downloader second(server_.url("/feed"), first.properties());
    // perform returns false for NotModified even though nothing failed, so callers can treat false
    // as no new document.
    EXPECT_FALSE(second.perform());

    EXPECT_EQ(second.result(), DownloadResult::NotModified);
    EXPECT_EQ(second.responseCode(), 304);
    EXPECT_EQ(second.body(), "");
    // Two hits prove the 304 came from a real second request, not from a cache.
    EXPECT_EQ(server_.hits("/feed"), 2);
}

TEST_F(DownloaderTest, OnlyTheValidatorsThatAreSetAreSent)
{
    recordHeaders("/feed", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("x", "text/plain");
    });
    struct Case {
        const char *etag;
        const char *lastModified;
    };
    // The three cases are an ETag only, a Last-Modified only, and neither.
    for (const Case &c : {Case{"\"e\"", ""}, Case{"", "Mon, 01 Jan 2024 00:00:00 GMT"}, Case{"", ""}}) {
        HttpProperties properties;
        // An unset validator is given as an empty string. value_or turns an absent header into
        // that same empty string, so each case checks that only the validators that are set are
        // sent.
        setHttpValidator(properties, HttpValidator::ETag, c.etag);
        setHttpValidator(properties, HttpValidator::LastModified, c.lastModified);
        Downloader downloader(server_.url("/feed"), properties);
        ASSERT_TRUE(downloader.perform());
        EXPECT_EQ(sentHeader("If-None-Match").value_or(""), c.etag);
        EXPECT_EQ(sentHeader("If-Modified-Since").value_or(""), c.lastModified);
    }
}

TEST_F(DownloaderTest, HeaderNamesAnyCaseAndBlanksAfterTheColonAreSkipped)
{
    // The headers whose names only begin like a kept one's come last: taken by mistake, they would win.
    RawSocketServer raw([](RawSocketServer &, int socket) {
        RawSocketServer::readRequest(socket);
        // The ETag value has blanks inside its quotes, which must be kept, and blanks after the
        // colon, which must be skipped. Content-Length 2 matches the body "ok", so the read ends
        // cleanly.
        RawSocketServer::send(socket, "HTTP/1.1 200 OK\r\neTaG:    \"w/ 2\"\r\nLAST-modified: Tue\r\n"
                                      "content-TYPE: text/html\r\nETags: \"no\"\r\nLast-Modified-By: no\r\n"
                                      "Content-Type-Options: no\r\nContent-Length: 2\r\n\r\nok");
    });
    Downloader downloader(raw.url("/"));
    ASSERT_TRUE(downloader.perform());
    // The expected value comes from the first eTaG line, not from the later ETags line.
    EXPECT_EQ(getHttpValidator(downloader.properties(), HttpValidator::ETag), "\"w/ 2\"");
    EXPECT_EQ(getHttpValidator(downloader.properties(), HttpValidator::LastModified), "Tue");
    EXPECT_EQ(downloader.contentType(), "text/html");
}

TEST_F(DownloaderTest, RedirectIsFollowedAndOnlyTheFinalResponseCounts)
{
    server_.server().Get("/old", [](const httplib::Request &, httplib::Response &response) {
        // This ETag belongs to the 301 response. If it were taken, the document's stored validator
        // would be overwritten.
        response.set_header("ETag", "\"of-the-redirect\"");
        response.set_redirect("/new", 301);
    });
    server_.serve("/new", "<feed/>", "application/atom+xml");

    HttpProperties stored;
    setHttpValidator(stored, HttpValidator::ETag, "\"stored\"");
    Downloader downloader(server_.url("/old"), stored);
    EXPECT_TRUE(downloader.perform());

    EXPECT_EQ(downloader.body(), "<feed/>");
    EXPECT_EQ(downloader.contentType(), "application/atom+xml");
    // The final response sets no ETag, so the stored one comes back unchanged rather than cleared.
    EXPECT_EQ(getHttpValidator(downloader.properties(), HttpValidator::ETag), "\"stored\"")
        << "a redirect's validator is not the document's";
    EXPECT_EQ(server_.hits("/new"), 1);
}

TEST_F(DownloaderTest, OtherSchemesAreRefusedForTheAddressAndForRedirects)
{
    for (const char *target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "dict://127.0.0.1/x",
                               "gopher://127.0.0.1/x", "scp://127.0.0.1/x"}) {
        const std::string path = "/jump/" + std::string(target).substr(0, std::string(target).find(':'));
        server_.server().Get(path, [target](const httplib::Request &, httplib::Response &response) {
            response.set_redirect(target);
        });
        // Each scheme is tried twice: once as a redirect target from an http address, and once as
        // the address itself.
        Downloader redirected(server_.url(path));
        EXPECT_FALSE(redirected.perform()) << target;
        EXPECT_EQ(redirected.result(), DownloadResult::Refused) << target;
        // A refused redirect leaves no body, not even the redirect response's.
        EXPECT_EQ(redirected.body(), "") << target;

        Downloader direct(target);
        EXPECT_FALSE(direct.perform()) << target;
        EXPECT_EQ(direct.result(), DownloadResult::Refused) << target;
    }
}

TEST_F(DownloaderTest, RedirectLoopEndsAfterTenRedirects)
{
    server_.server().Get("/loop", [](const httplib::Request &, httplib::Response &response) {
        response.set_redirect("/loop");
    });
    Downloader downloader(server_.url("/loop"));
    EXPECT_FALSE(downloader.perform());
    EXPECT_EQ(downloader.result(), DownloadResult::Refused);
    // Eleven hits are the first request plus ten followed redirects; the eleventh redirect is
    // refused without another request.
    EXPECT_EQ(server_.hits("/loop"), 11);
}

TEST_F(DownloaderTest, HttpErrorsAreResults)
{
    for (int status : {404, 410, 500, 503}) {
        const std::string path = "/error/" + std::to_string(status);
        server_.server().Get(path, [status](const httplib::Request &, httplib::Response &response) {
            // Each error status also carries a body, so the test checks that having content does
            // not turn an error into success.
            response.status = status;
            response.set_content("error page", "text/html");
        });
        Downloader downloader(server_.url(path));
        EXPECT_FALSE(downloader.perform()) << status;
        EXPECT_EQ(downloader.result(), DownloadResult::HttpError) << status;
        EXPECT_EQ(downloader.responseCode(), status);
    }
    // Success statuses other than 200 are not the document either.
    server_.server().Get(
        "/empty", [](const httplib::Request &, httplib::Response &response) { response.status = 204; });
    Downloader noContent(server_.url("/empty"));
    EXPECT_FALSE(noContent.perform());
    // A 204 is a success status but still counts as HttpError, since only 200 counts as the
    // document.
    EXPECT_EQ(noContent.result(), DownloadResult::HttpError);
}

TEST_F(DownloaderTest, RefusedConnectionIsANetworkError)
{
    std::string url;
    {
        // The server is destroyed at the end of this block, so its URL names a port that no longer
        // accepts connections.
        RawSocketServer closed([](RawSocketServer &, int) {});
        url = closed.url("/gone");
    }
    Downloader downloader(url);
    EXPECT_FALSE(downloader.perform());
    EXPECT_EQ(downloader.result(), DownloadResult::NetworkError);
    // No status line was ever read, so the response code stays 0.
    EXPECT_EQ(downloader.responseCode(), 0);
}

// The status line and part of the body arrive, then the connection ends: never a success.
TEST_F(DownloaderTest, BodyCutShortAfterTheStatusLineFails)
{
    struct Case {
        const char *name;
        const char *head;
        bool reset;
    };
    // The first two cases differ only in how the socket ends: an orderly close or a reset. The
    // third announces a chunk but never sends the final empty chunk.
    const Case cases[] = {
        {"ClosedBeforeContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", false},
        {"ResetBeforeContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n", true},
        {"ChunkedWithoutLastChunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3e8\r\n", false},
    };
    for (const Case &c : cases) {
        RawSocketServer raw([&c](RawSocketServer &, int socket) {
            RawSocketServer::readRequest(socket);
            // 1000 bytes are far fewer than the Content-Length of 100000 promises.
            RawSocketServer::send(socket, c.head + std::string(1000, 'x'));
            // The pause lets the sent bytes reach the client before a reset, so every case has a
            // status line and responseCode is 200.
            std::this_thread::sleep_for(20ms);
            if (c.reset)
                RawSocketServer::reset(socket);
        });
        Downloader downloader(raw.url("/feed"));
        EXPECT_FALSE(downloader.perform()) << c.name;
        EXPECT_EQ(downloader.result(), DownloadResult::NetworkError) << c.name;
        // The status line arrived, so the code is 200 even though the result is NetworkError.
        EXPECT_EQ(downloader.responseCode(), 200) << c.name;
    }
}

TEST_F(DownloaderTest, StalledServerTimesOutWithinTheLimit)
{
    struct Case {
        const char *name;
        const char *sentBeforeStalling;
    };
    for (const Case &c :
         {Case{"NoAnswer", ""}, Case{"MidBody", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}}) {
        RawSocketServer raw([&c](RawSocketServer &server, int socket) {
            RawSocketServer::readRequest(socket);
            RawSocketServer::send(socket, c.sentBeforeStalling);
            // stall keeps the connection open without sending, so only the transfer limit can end
            // the transfer.
            server.stall();
        });
        const auto start = std::chrono::steady_clock::now();
        Downloader downloader(raw.url("/feed"));
        EXPECT_FALSE(downloader.perform()) << c.name;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(downloader.result(), DownloadResult::TimedOut) << c.name;
        // With a 1500 ms limit this accepts from 1400 ms up to 21.5 s; the wide upper bound allows
        // for a slow machine.
        EXPECT_GE(took, shortLimit - 100ms) << c.name;
        EXPECT_LT(took, shortLimit + 20s) << c.name << ": the limit was not applied";
    }
}

TEST_F(DownloaderTest, BodyOverTheCapFails)
{
    const std::string big(5000, 'b');
    server_.serve("/sized", big, "text/plain");
    // A chunked answer carries no Content-Length, so the cap must be enforced as bytes arrive
    // rather than from the header.
    server_.server().Get("/chunked", [&big](const httplib::Request &, httplib::Response &response) {
        response.set_chunked_content_provider("text/plain", [&big](size_t offset, httplib::DataSink &sink) {
            // The offset is the count of bytes already written, so the calls write at offsets 0,
            // 500, …, 4500, and the call at 5000 ends the stream.
            if (offset < big.size())
                sink.write(big.data() + offset, std::min<size_t>(500, big.size() - offset));
            else
                sink.done();
            return true;
        });
    });
    TransferLimits limits;
    // With a cap of 1000 bytes and 5000 sent, the chunked stream crosses the cap on its third
    // 500-byte piece.
    limits.maxBodyBytes = 1000;
    for (const char *path : {"/sized", "/chunked"}) {
        Downloader downloader(server_.url(path));
        downloader.setLimits(limits);
        EXPECT_FALSE(downloader.perform()) << path;
        EXPECT_EQ(downloader.result(), DownloadResult::TooLarge) << path;
        // The body kept on failure never exceeds the cap.
        EXPECT_LE(downloader.body().size(), 1000u) << path;
    }
    // Exactly at the cap is fine.
    limits.maxBodyBytes = big.size();
    // The cap now equals the 5000-byte size, so a body exactly at the cap must succeed.
    Downloader atCap(server_.url("/chunked"));
    atCap.setLimits(limits);
    EXPECT_TRUE(atCap.perform());
    EXPECT_EQ(atCap.body(), big);
}

TEST_F(DownloaderTest, ProxyFromThePreferencesIsUsed)
{
    LocalHttpServer proxy;
    std::string seenTarget;
    std::string seenHost;
    // The ".*" pattern catches every path, including the absolute-form target a proxy receives.
    proxy.server().Get(".*", [&](const httplib::Request &request, httplib::Response &response) {
        seenTarget = request.path;
        seenHost = request.get_header_value("Host");
        response.set_content("via proxy", "text/plain");
    });
    // The proxy address has no scheme; the type is set separately below.
    Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
    Prefs::instance().setProxyType(ProxySettings::http);
    Prefs::instance().setUseProxy(true);

    // This host is never served directly, so a success can only have come through the proxy.
    Downloader downloader("http://feeds.example.invalid/rss.xml");
    EXPECT_TRUE(downloader.perform());

    EXPECT_EQ(downloader.body(), "via proxy");
    EXPECT_EQ(seenTarget, "http://feeds.example.invalid/rss.xml") << "the proxy must see the absolute form";
    // Host carries the target's name, not the proxy's address.
    EXPECT_EQ(seenHost, "feeds.example.invalid");
}

TEST_F(DownloaderTest, ProxyTypeAndTunnelDecideWhatTheProxyIsSent)
{
    struct Case {
        const char *name;
        int type;
        bool tunnel;
        std::string expectedStart;
    };
    const Case cases[] = {
        {"HttpProxy", ProxySettings::http, false, "GET http://feeds.example.invalid/rss.xml HTTP/1.1"},
        {"HttpTunnel", ProxySettings::http, true, "CONNECT feeds.example.invalid:80 HTTP/1.1"},
        {"Socks5IgnoresTunnel", ProxySettings::socks5, true, std::string("\x05", 1)},
    };
    for (const Case &c : cases) {
        std::mutex mutex;
        std::string firstBytes;
        // The handler records the first bytes the client sends and then returns without answering,
        // so every perform fails. Those bytes alone show what mode the proxy was used in.
        RawSocketServer proxy([&](RawSocketServer &, int socket) {
            char buffer[256];
            // recv is called only once, so only the start of the request is compared.
            const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            std::lock_guard lock(mutex);
            // Only the first non-empty read is kept; the mutex guards against the test thread
            // reading firstBytes meanwhile.
            if (got > 0 && firstBytes.empty())
                firstBytes.assign(buffer, static_cast<std::size_t>(got));
        });
        Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
        Prefs::instance().setProxyType(c.type);
        Prefs::instance().setProxyTunnel(c.tunnel);
        Prefs::instance().setUseProxy(true);

        Downloader downloader("http://feeds.example.invalid/rss.xml");
        EXPECT_FALSE(downloader.perform()) << c.name;
        std::lock_guard lock(mutex);
        // Only the first expectedStart.size() bytes are compared, so the rest of the request may
        // vary.
        EXPECT_EQ(firstBytes.substr(0, c.expectedStart.size()), c.expectedStart) << c.name;
    }
}

TEST_F(DownloaderTest, ProxyIsNotUsedWhenSwitchedOffOrWithoutAddress)
{
    server_.serve("/direct", "direct");
    for (bool use : {false, true}) {
        // With use false the address is set but must be ignored. With use true the address is
        // empty, so nothing points to a proxy.
        Prefs::instance().setProxyUrl(use ? "" : "127.0.0.1:9");
        Prefs::instance().setUseProxy(use);
        Downloader downloader(server_.url("/direct"));
        EXPECT_TRUE(downloader.perform()) << use;
        EXPECT_EQ(downloader.body(), "direct");
    }
}

// A transfer given the environment's proxy settings as read earlier (a refresh reads them once) goes by
// them, not by the environment of the moment; the preferences' proxy still comes first, and the exemptions
// apply to it as well. Only when http and https have different proxies does libcurl read the environment.
TEST_F(DownloaderTest, TheProxyEnvironmentReadEarlierDecidesTheProxy)
{
    LocalHttpServer environmentProxy;
    environmentProxy.server().Get(".*", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("via the environment's proxy", "text/plain");
    });
    LocalHttpServer ourProxy;
    ourProxy.server().Get(".*", [](const httplib::Request &, httplib::Response &response) {
        response.set_content("via our proxy", "text/plain");
    });
    server_.serve("/feed", "direct");
    // The environment's proxy is a working server; the live process environment set below is not.
    const std::string viaEnvironment = "127.0.0.1:" + std::to_string(environmentProxy.port());
    // What the process's environment says now leads nowhere: a transfer that reads it fails.
    ::setenv("all_proxy", "127.0.0.1:9", 1);
    struct Case {
        const char *name;
        std::map<std::string, std::string> variables;
        bool ours;
        std::string expected; // the body; empty: the transfer fails
    };
    // A case with an empty expected body means the transfer must fail, which shows it read the
    // live all_proxy.
    const Case cases[] = {
        {"nothing set goes direct", {}, false, "direct"},
        {"all_proxy", {{"all_proxy", viaEnvironment}}, false, "via the environment's proxy"},
        {"the same proxy for both schemes",
         {{"http_proxy", viaEnvironment}, {"HTTPS_PROXY", viaEnvironment}},
         false,
         "via the environment's proxy"},
        {"an exempted host goes direct",
         {{"all_proxy", viaEnvironment}, {"no_proxy", "127.0.0.1"}},
         false,
         "direct"},
        {"the preferences' proxy first", {{"all_proxy", viaEnvironment}}, true, "via our proxy"},
        {"the exemptions apply to the preferences' proxy", {{"no_proxy", "127.0.0.1"}}, true, "direct"},
        {"different proxies per scheme: libcurl reads the environment",
         {{"http_proxy", viaEnvironment}, {"https_proxy", "127.0.0.1:9"}},
         false,
         ""},
    };
    for (const Case &c : cases) {
        // The preferences' proxy address is set in every case, but setUseProxy turns it on only
        // where ours is true.
        Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(ourProxy.port()));
        Prefs::instance().setUseProxy(c.ours);
        const zandrel::ProxyEnvironment environment =
            zandrel::ProxyEnvironment::from([&c](const char *name) -> const char * {
                const auto found = c.variables.find(name);
                return found == c.variables.end() ? nullptr : found->second.c_str();
            });
        Downloader downloader(server_.url("/feed"));
        // A pointer is stored, so environment must stay alive until perform returns; both live in
        // the same loop body.
        downloader.setProxyEnvironment(&environment);
        EXPECT_EQ(downloader.perform(), !c.expected.empty()) << c.name;
        EXPECT_EQ(downloader.body(), c.expected) << c.name;
    }
    ::unsetenv("all_proxy");
}

// A transfer of an address that feed content names reaches public hosts only: every form of a local
// address is refused before anything is sent.
TEST_F(DownloaderTest, PublicHostsOnlyRefusesEveryFormOfALocalAddress)
{
    server_.serve("/pic.png", "picture", "image/png");
    const std::string port = std::to_string(server_.port());
    // Each entry writes the local machine in a different form: numeric, short, name with and
    // without a trailing dot, and bracketed IPv6.
    for (const char *host : {"127.0.0.1", "0x7f000001", "2130706433", "0177.0.0.1", "127.1", "localhost",
                             "localhost.", "[::ffff:127.0.0.1]", "[::1]"}) {
        Downloader downloader(std::string("http://") + host + ":" + port + "/pic.png");
        downloader.setPublicHostsOnly(true);
        EXPECT_FALSE(downloader.perform()) << host;
        EXPECT_EQ(downloader.result(), DownloadResult::Refused) << host;
        // An empty connectedAddress shows the refusal came before any connection.
        EXPECT_TRUE(downloader.connectedAddress().empty()) << host;
    }
    // All nine forms together produced no request at the server.
    EXPECT_EQ(server_.totalHits(), 0);

    Downloader unguarded(server_.url("/pic.png"));
    EXPECT_TRUE(unguarded.perform());
    EXPECT_EQ(unguarded.connectedAddress(), "127.0.0.1");
    // Without the rule the same transfer succeeds, and reachedLocalHost reports what it connected
    // to.
    EXPECT_TRUE(unguarded.reachedLocalHost());
}

// A name is judged by the addresses the transfer connects to, on a new connection and on a kept one: the
// machine's own name, which resolves to the loopback address here, gets no request.
TEST_F(DownloaderTest, PublicHostsOnlyChecksTheAddressANameConnectsTo)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0)
        GTEST_SKIP() << "the machine's name does not resolve";
    // An empty result counts as not all loopback. Each IPv4 address is shifted to its first octet
    // in host order and compared with 127.
    bool allLoopback = found != nullptr;
    for (const addrinfo *entry = found; entry != nullptr; entry = entry->ai_next)
        allLoopback =
            allLoopback &&
            (ntohl(reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr.s_addr) >> 24) == 127;
    ::freeaddrinfo(found);
    // A name spelled localhost is refused by its spelling alone, as the previous test shows, so it
    // would not show that the address is checked.
    if (!allLoopback || std::string_view(name) == "localhost")
        GTEST_SKIP() << "the machine's name does not resolve to the loopback address only";

    server_.serve("/pic.png", "picture", "image/png");
    server_.serve("/kept.png", "kept", "image/png");
    const std::string base = std::string("http://") + name + ":" + std::to_string(server_.port());
    Downloader guarded(base + "/pic.png");
    guarded.setPublicHostsOnly(true);
    EXPECT_FALSE(guarded.perform());
    EXPECT_EQ(guarded.result(), DownloadResult::Refused);
    // The refusal happens before the request, so the server sees nothing.
    EXPECT_EQ(server_.totalHits(), 0);

    // A pool worker keeps its connections: the next transfer on the same handle reuses the one the first
    // made, and is refused before it sends its request on it.
    zandrel::WorkerResources worker;
    // first runs without the rule, so it connects and leaves a connection for onKeptConnection to
    // reuse.
    Downloader first(base + "/pic.png");
    EXPECT_TRUE(first.perform());
    EXPECT_TRUE(first.reachedLocalHost()) << "a name that led to a local address";
    Downloader onKeptConnection(base + "/kept.png");
    onKeptConnection.setPublicHostsOnly(true);
    EXPECT_FALSE(onKeptConnection.perform());
    EXPECT_EQ(onKeptConnection.result(), DownloadResult::Refused);
    // The refusal on the reused connection comes before the request, so /kept.png is never hit.
    EXPECT_EQ(server_.hits("/kept.png"), 0);
}

// With a proxy, a host the environment exempts from it is reached directly, and the address it connects
// to is checked like any direct connection; the same address through the proxy is the proxy's business.
TEST_F(DownloaderTest, PublicHostsOnlyChecksAHostTheEnvironmentExemptsFromTheProxy)
{
    char name[256] = {};
    ASSERT_EQ(::gethostname(name, sizeof name - 1), 0);
    // Only the first address of the name is checked here, and it must be IPv4 loopback.
    hostent *entry = ::gethostbyname(name);
    if (entry == nullptr || entry->h_addrtype != AF_INET ||
        static_cast<unsigned char>(entry->h_addr_list[0][0]) != 127 || std::string_view(name) == "localhost")
        GTEST_SKIP() << "the machine's name does not resolve to the loopback address";
    LocalHttpServer proxy;
    const std::string url = std::string("http://") + name + ":" + std::to_string(server_.port()) + "/pic.png";
    // A proxy receives the absolute URL as the path, so the proxy server serves that full URL.
    proxy.serve(url, "through the proxy", "image/png");
    server_.serve("/pic.png", "direct", "image/png");
    Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
    Prefs::instance().setUseProxy(true);

    Downloader throughProxy(url);
    throughProxy.setPublicHostsOnly(true);
    // Through the proxy, the local address the name resolves to is the proxy's concern, so the
    // transfer succeeds.
    EXPECT_TRUE(throughProxy.perform());
    EXPECT_EQ(throughProxy.body(), "through the proxy");

    ::setenv("no_proxy", name, 1);
    Downloader exempted(url);
    exempted.setPublicHostsOnly(true);
    EXPECT_FALSE(exempted.perform());
    EXPECT_EQ(exempted.result(), DownloadResult::Refused);
    ::unsetenv("no_proxy");
    // The direct server had no hits: the first transfer went to the proxy and the second was
    // refused.
    EXPECT_EQ(server_.totalHits(), 0);
}

// Through a proxy, which resolves names itself, the hosts are checked as written, for the address and for
// every redirect.
TEST_F(DownloaderTest, PublicHostsOnlyThroughAProxyChecksEveryHostAsWritten)
{
    LocalHttpServer proxy;
    const std::string secret = server_.url("/secret");
    // img.example is served only by the proxy, so these URLs work only through it.
    proxy.serve("http://img.example/a.png", "picture", "image/png");
    proxy.server().Get(
        "http://img.example/moved",
        [&](const httplib::Request &, httplib::Response &response) { response.set_redirect(secret); });
    proxy.serve(secret, "secret", "text/plain");
    server_.serve("/secret", "secret", "text/plain");
    Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
    Prefs::instance().setUseProxy(true);

    Downloader picture("http://img.example/a.png");
    picture.setPublicHostsOnly(true);
    EXPECT_TRUE(picture.perform());
    EXPECT_EQ(picture.body(), "picture");
    // connectedAddress is the proxy's address, since that is where the socket went.
    EXPECT_EQ(picture.connectedAddress(), "127.0.0.1");
    EXPECT_FALSE(picture.reachedLocalHost()) << "the proxy's own address does not count";

    // One URL redirects to the secret and the other names it directly. Both must be refused
    // because the written host is local.
    for (const std::string &url : {std::string("http://img.example/moved"), secret}) {
        Downloader refused(url);
        refused.setPublicHostsOnly(true);
        EXPECT_FALSE(refused.perform()) << url;
        EXPECT_EQ(refused.result(), DownloadResult::Refused) << url;
    }
    // The redirect was not followed even as far as the proxy.
    EXPECT_EQ(proxy.hits(secret), 0);
    EXPECT_EQ(server_.totalHits(), 0);

    // Without the rule the redirect is followed (through the proxy).
    Downloader unguarded("http://img.example/moved");
    EXPECT_TRUE(unguarded.perform());
    EXPECT_EQ(proxy.hits(secret), 1);
    // A private address written in the URL is reported by a downloader that never performed.
    EXPECT_TRUE(Downloader("http://10.0.0.1/feed.xml").reachedLocalHost());
}

class StoppingObserver : public Downloader::Observer {
public:
    explicit StoppingObserver(bool throws) : throws_(throws) {}
    // Returning false from onData aborts the transfer, and throwing tests that the exception is
    // caught inside perform.
    bool onData(std::size_t) override
    {
        if (throws_)
            throw std::runtime_error("observer failed");
        return false;
    }
    // Progress always returns true, so only onData can stop the transfer.
    bool onProgress(double, double) override { return true; }

private:
    bool throws_;
};

TEST_F(DownloaderTest, ObserverCanAbortAndItsExceptionsStayInside)
{
    // A 100000-byte body makes sure onData is called at least once.
    server_.serve("/feed", std::string(100000, 'f'));
    StoppingObserver refusing(false);
    Downloader aborted(server_.url("/feed"), &refusing);
    EXPECT_FALSE(aborted.perform());
    // An abort by the observer is Cancelled.
    EXPECT_EQ(aborted.result(), DownloadResult::Cancelled);

    StoppingObserver throwing(true);
    Downloader failed(server_.url("/feed"), &throwing);
    EXPECT_FALSE(failed.perform());
    // A throw from the observer is a NetworkError, and it reaches the test as a result rather than
    // as an exception.
    EXPECT_EQ(failed.result(), DownloadResult::NetworkError);
}

TEST_F(DownloaderTest, CancelCheckStopsAStalledTransfer)
{
    RawSocketServer raw([](RawSocketServer &server, int socket) {
        RawSocketServer::readRequest(socket);
        RawSocketServer::send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nab");
        server.stall();
    });
    TransferLimits limits;
    // The 60 s timeout is far longer than the canceller's 100 ms, so only the cancel check can end
    // the stalled transfer.
    limits.timeout = 60s;
    std::atomic<bool> cancel = false;
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(100ms);
        cancel = true;
    });
    Downloader downloader(raw.url("/feed"));
    downloader.setLimits(limits);
    // The check is polled during the transfer; the atomic makes the canceller thread's store
    // visible to it.
    downloader.setCancelCheck([&cancel] { return cancel.load(); });
    EXPECT_FALSE(downloader.perform());
    // join comes after perform, and the thread has ended by then, so the lambda's reference to
    // cancel is never left dangling.
    canceller.join();
    EXPECT_EQ(downloader.result(), DownloadResult::Cancelled);
}

} // namespace
