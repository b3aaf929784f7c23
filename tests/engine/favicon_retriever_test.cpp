#include "engine/favicon_retriever.h"

#include "foundation/url_utils.h"
#include "model/db/zdb_channel.h"
#include "tests/engine/raw_socket_server.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

using zandrel::FaviconRetriever;
using zandrel::test::LocalHttpServer;

namespace {

const std::string kIcon = std::string("\0\0\1\0icon-bytes", 14);

void serveStatus(LocalHttpServer &server, const std::string &path, int status)
{
    server.server().Get(path, [status](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content("error", "text/plain");
    });
}

std::string homePage(const std::string &head)
{
    return "<html><head><title>Home</title>" + head + "</head><body>hi</body></html>";
}

// The test servers listen on the loopback address: these retrievers work for a feed on such a host,
// whose pictures may come from its own host and port.
FaviconRetriever localRetriever(std::string url, std::string siteUrl, std::string iconUrl)
{
    std::optional<std::string> origin = localFeedOrigin(url);
    FaviconRetriever retriever(std::move(url), std::move(siteUrl), std::move(iconUrl), "");
    retriever.setOwnOrigin(std::move(origin));
    return retriever;
}

} // namespace

TEST(FaviconRetriever, StoredAddressThatStillWorksIsTheOnlyDownload)
{
    LocalHttpServer server;
    server.serve("/stored.ico", kIcon, "image/x-icon");
    FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), "", server.url("/stored.ico"));
    ASSERT_TRUE(retriever.retrieve());
    EXPECT_EQ(server.url("/stored.ico"), retriever.iconUrl());
    EXPECT_EQ("image/x-icon", retriever.contentType());
    const auto bytes = retriever.iconBytes();
    EXPECT_EQ(kIcon, std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(1, server.totalHits());
}

TEST(FaviconRetriever, IconLinkOfTheHomePage)
{
    struct Case {
        const char *name;
        std::string head;
        std::string iconPath;
    };
    const Case cases[] = {
        {"rootedIconLink", "<link rel=\"icon\" href=\"/img/i.png\">", "/img/i.png"},
        {"relativeIconLink", "<link rel=\"icon\" href=\"img/i.png\">", "/img/i.png"},
        {"shortcutIconFirst",
         "<link rel=\"icon\" href=\"/b.png\"><link rel=\"shortcut icon\" href=\"/a.ico\">", "/a.ico"},
        {"noIconLink", "<link rel=\"stylesheet\" href=\"/s.css\">", "/favicon.ico"},
        {"scriptIconLinkRefused", "<link rel=\"icon\" href=\"javascript:alert(1)\">", "/favicon.ico"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server;
        server.serve("/", homePage(c.head), "text/html");
        server.serve(c.iconPath, kIcon, "image/png");
        serveStatus(server, "/stored.ico", 404);
        // The site address has a path; the root is scheme, host and "/".
        FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), server.url("/news/index.html"),
                                                    server.url("/stored.ico"));
        ASSERT_TRUE(retriever.retrieve());
        EXPECT_EQ(server.url(c.iconPath), retriever.iconUrl());
        EXPECT_EQ(1, server.hits("/"));
        EXPECT_EQ(1, server.hits(c.iconPath));
    }
}

TEST(FaviconRetriever, ChannelAddressWithoutPathOrSite)
{
    LocalHttpServer server;
    server.serve("/", homePage(""), "text/html");
    server.serve("/favicon.ico", kIcon, "image/x-icon");
    const std::string bare = "http://127.0.0.1:" + std::to_string(server.port());
    FaviconRetriever retriever = localRetriever(bare, "", "");
    ASSERT_TRUE(retriever.retrieve());
    EXPECT_EQ(bare + "/favicon.ico", retriever.iconUrl());
}

TEST(FaviconRetriever, FailuresEndInFalse)
{
    {
        // The stored address fails and the home page cannot be fetched: the stored address is tried
        // again as the icon address.
        LocalHttpServer server;
        serveStatus(server, "/", 500);
        serveStatus(server, "/stored.ico", 404);
        FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), "", server.url("/stored.ico"));
        EXPECT_FALSE(retriever.retrieve());
        EXPECT_EQ(2, server.hits("/stored.ico"));
        EXPECT_EQ(0, server.hits("/favicon.ico"));
    }
    {
        LocalHttpServer server;
        server.serve("/stored.ico", "", "image/x-icon"); // 200 but empty
        FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), "", server.url("/stored.ico"));
        EXPECT_FALSE(retriever.retrieve());
        EXPECT_EQ(1, server.totalHits());
    }
    {
        LocalHttpServer server;
        server.serve("/", homePage(""), "text/html");
        server.serve("/favicon.ico", std::string(FaviconRetriever::maxIconBytes + 1, 'x'), "image/x-icon");
        FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), "", "");
        EXPECT_FALSE(retriever.retrieve());
        EXPECT_TRUE(retriever.iconBytes().empty());
    }
    FaviconRetriever noAddress = localRetriever("", "", "");
    EXPECT_FALSE(noAddress.retrieve());
}

// The site, its icon link and the stored icon address all come from feed content: by default none of
// them is asked for on a host that is not public, in any of its forms.
TEST(FaviconRetriever, OnlyPublicHostsByDefault)
{
    LocalHttpServer server;
    const std::string port = std::to_string(server.port());
    server.serve("/", homePage("<link rel=\"icon\" href=\"/i.png\">"), "text/html");
    server.serve("/i.png", kIcon, "image/png");
    server.serve("/favicon.ico", kIcon, "image/x-icon");
    for (const char *host : {"127.0.0.1", "0x7f000001", "2130706433", "127.1", "localhost"}) {
        const std::string site = std::string("http://") + host + ":" + port;
        FaviconRetriever retriever(site + "/feed.xml", site + "/news/", site + "/stored.ico", "");
        EXPECT_FALSE(retriever.retrieve()) << host;
    }
    EXPECT_EQ(server.totalHits(), 0);
    ZdbChannel channel;
    channel.set_url(server.url("/feed.xml"));
    EXPECT_FALSE(zandrel::refreshChannelIcon(channel));
    EXPECT_EQ(server.totalHits(), 0);
}

// Channels of one site share what the site answered: its home page and its icon are asked for once, a
// failing icon address once too; a later question, once the answers are old, asks again.
TEST(FaviconRetriever, ChannelsOfOneSiteAskItOnce)
{
    LocalHttpServer server;
    server.serve("/", homePage("<link rel=\"icon\" href=\"/i.png\">"), "text/html");
    server.serve("/i.png", kIcon, "image/png");
    serveStatus(server, "/gone.ico", 404);
    zandrel::FaviconMemo memo(std::chrono::milliseconds(300));
    for (const char *feed : {"/a.xml", "/b.xml", "/c.xml"}) {
        FaviconRetriever retriever = localRetriever(server.url(feed), "", "");
        retriever.setMemo(&memo);
        ASSERT_TRUE(retriever.retrieve()) << feed;
        EXPECT_EQ(server.url("/i.png"), retriever.iconUrl());
        EXPECT_EQ("image/png", retriever.contentType());
        const auto bytes = retriever.iconBytes();
        EXPECT_EQ(kIcon, std::string(bytes.begin(), bytes.end()));
    }
    EXPECT_EQ(1, server.hits("/"));
    EXPECT_EQ(1, server.hits("/i.png"));

    for (int i = 0; i < 2; ++i) {
        FaviconRetriever retriever = localRetriever(server.url("/feed.xml"), "", server.url("/gone.ico"));
        retriever.setMemo(&memo);
        EXPECT_TRUE(retriever.retrieve()) << "the home page's icon instead";
    }
    EXPECT_EQ(1, server.hits("/gone.ico"));

    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    FaviconRetriever later = localRetriever(server.url("/d.xml"), "", "");
    later.setMemo(&memo);
    EXPECT_TRUE(later.retrieve());
    EXPECT_EQ(2, server.hits("/"));
}

// A site that gives no answer (here: every connection reset before a word) is asked once: its favicon
// address is not tried after its home page failed, nor by the other channels of the site, until the memo
// forgets it; a site that answered is unaffected.
TEST(FaviconRetriever, SiteThatGaveNoAnswerIsNotAskedAgainForAWhile)
{
    std::atomic<int> connections{0};
    zandrel::test::RawSocketServer dead([&connections](zandrel::test::RawSocketServer &, int socket) {
        ++connections;
        zandrel::test::RawSocketServer::reset(socket);
    });
    LocalHttpServer alive;
    alive.serve("/favicon.ico", kIcon, "image/x-icon");
    zandrel::FaviconMemo memo(std::chrono::milliseconds(500));
    const auto retrieve = [&memo](const std::string &feed, const std::string &site) {
        FaviconRetriever retriever = localRetriever(feed, site, "");
        retriever.setMemo(&memo);
        return retriever.retrieve();
    };
    for (const char *feed : {"/a.xml", "/b.xml", "/c.xml"})
        EXPECT_FALSE(retrieve(dead.url(feed), ""));
    EXPECT_EQ(1, connections.load());
    EXPECT_TRUE(retrieve(alive.url("/a.xml"), ""));

    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(retrieve(dead.url("/d.xml"), ""));
    EXPECT_EQ(2, connections.load());
}

// Workers that ask the same question at once wait for the one that asks it: one answer for all.
TEST(FaviconMemo, OneQuestionAskedOnceWhileOthersWait)
{
    zandrel::FaviconMemo memo;
    std::atomic<int> fetches{0};
    std::vector<std::thread> workers;
    std::vector<std::string> answers(8);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        workers.emplace_back([&, i] {
            answers[i] =
                memo.pageLink("http://site.test/",
                              [&] {
                                  ++fetches;
                                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                  return zandrel::FaviconMemo::PageLink{true, "http://site.test/i.png"};
                              })
                    .link;
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(fetches, 1);
    for (const std::string &answer : answers)
        EXPECT_EQ(answer, "http://site.test/i.png");

    // A wait that is cancelled ends without an answer; the question stays with the one asking it.
    std::atomic<bool> release{false};
    std::thread asking([&] {
        memo.icon("http://site.test/slow.ico", [&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return zandrel::FaviconMemo::Icon{true, "image/png", "x"};
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto cancelled = memo.icon(
        "http://site.test/slow.ico",
        [] {
            return zandrel::FaviconMemo::Icon{true, "image/png", "y"};
        },
        [] { return true; });
    EXPECT_FALSE(cancelled.ok);
    release = true;
    asking.join();
    EXPECT_EQ(memo.icon("http://site.test/slow.ico", [] { return zandrel::FaviconMemo::Icon{}; }).bytes, "x");
}

TEST(FaviconRetriever, ChannelIconKeptWhenTheFetchFails)
{
    LocalHttpServer server;
    serveStatus(server, "/", 404);
    serveStatus(server, "/favicon.ico", 404);
    ZdbChannel channel;
    channel.set_url(server.url("/feed.xml"));
    channel.set_icon_url(server.url("/old.ico"));
    channel.set_icon_mime_type("image/png");
    channel.set_icon({1, 2, 3});
    const std::optional<std::string> own = localFeedOrigin(channel.get_url());
    const ZdbChannel before = channel;
    EXPECT_FALSE(zandrel::refreshChannelIcon(channel, {}, own));
    EXPECT_EQ(before, channel);

    // Bytes that are no sound image leave the stored icon as it was.
    server.serve("/junk.ico", kIcon, "image/vnd.microsoft.icon");
    channel.set_icon_url(server.url("/junk.ico"));
    const ZdbChannel beforeJunk = channel;
    EXPECT_FALSE(zandrel::refreshChannelIcon(channel, {}, own));
    EXPECT_EQ(beforeJunk, channel);

    const std::string picture = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/png_valid.png");
    ASSERT_FALSE(picture.empty());
    server.serve("/new.ico", picture, "image/vnd.microsoft.icon");
    channel.set_icon_url(server.url("/new.ico"));
    EXPECT_TRUE(zandrel::refreshChannelIcon(channel, {}, own));
    EXPECT_EQ(server.url("/new.ico"), channel.get_icon_url());
    EXPECT_EQ("image/vnd.microsoft.icon", channel.get_icon_mime_type());
    EXPECT_EQ(ZdbBytes(picture.begin(), picture.end()), channel.icon());
}

// What a retrieval that may ask its feed's own host (a home server's feed) found is never handed to one
// limited to public hosts: the shared answers are kept apart by that limit.
TEST(FaviconRetriever, AnswersOfAnOwnOriginAreNotSharedWithPublicOnlyRetrievals)
{
    LocalHttpServer server;
    server.serve("/", homePage("<link rel=\"icon\" href=\"/i.png\">"), "text/html");
    server.serve("/i.png", kIcon, "image/png");
    zandrel::FaviconMemo memo;
    FaviconRetriever local = localRetriever(server.url("/a.xml"), "", "");
    local.setMemo(&memo);
    ASSERT_TRUE(local.retrieve());

    FaviconRetriever publicOnly(server.url("/b.xml"), "", "", "");
    publicOnly.setMemo(&memo);
    EXPECT_FALSE(publicOnly.retrieve());
    EXPECT_TRUE(publicOnly.iconBytes().empty());
    EXPECT_EQ(1, server.hits("/"));
    EXPECT_EQ(1, server.hits("/i.png"));
}

// A kept answer is given at once, without asking: none before the question was answered, none while another
// worker is still asking it (no wait), and none once it is old.
TEST(FaviconMemo, KeptAnswersComeWithoutAskingOrWaiting)
{
    zandrel::FaviconMemo memo(std::chrono::milliseconds(300));
    EXPECT_FALSE(memo.keptPageLink("http://site.test/").has_value());

    std::atomic<bool> release{false};
    std::thread asking([&] {
        memo.icon("http://site.test/i.ico", [&] {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return zandrel::FaviconMemo::Icon{true, "image/png", "x"};
        });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(memo.keptIcon("http://site.test/i.ico").has_value()) << "still being asked";
    release = true;
    asking.join();
    const std::optional<zandrel::FaviconMemo::Icon> kept = memo.keptIcon("http://site.test/i.ico");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ("x", kept->bytes);

    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(memo.keptIcon("http://site.test/i.ico").has_value()) << "forgotten";
}

// With kept answers only, a retrieval downloads nothing: it finds the icon from what another channel of the
// site found, or says that it needs the network, which leaves the memo as it was for the retrieval that
// then asks the site.
TEST(FaviconRetriever, KeptAnswersOnlyNeverAskTheSite)
{
    LocalHttpServer server;
    server.serve("/", homePage("<link rel=\"icon\" href=\"/i.png\">"), "text/html");
    server.serve("/i.png", kIcon, "image/png");
    LocalHttpServer bare; // a home page without an icon link, and no /favicon.ico
    bare.serve("/", homePage(""), "text/html");
    zandrel::FaviconMemo memo;
    const auto keptOnly = [&memo](FaviconRetriever retriever) {
        retriever.setMemo(&memo);
        retriever.setKeptAnswersOnly(true);
        return retriever;
    };

    FaviconRetriever before = keptOnly(localRetriever(server.url("/a.xml"), "", ""));
    EXPECT_FALSE(before.retrieve());
    EXPECT_TRUE(before.needsTheNetwork());
    EXPECT_EQ(0, server.totalHits());

    FaviconRetriever asking = localRetriever(server.url("/a.xml"), "", "");
    asking.setMemo(&memo);
    ASSERT_TRUE(asking.retrieve());
    FaviconRetriever noIcon = localRetriever(bare.url("/a.xml"), "", "");
    noIcon.setMemo(&memo);
    EXPECT_FALSE(noIcon.retrieve());
    const int hits = server.totalHits() + bare.totalHits();

    const struct {
        const char *name;
        FaviconRetriever retriever;
        bool found;
        bool needsTheNetwork;
    } cases[] = {
        {"site's icon known", keptOnly(localRetriever(server.url("/b.xml"), "", "")), true, false},
        {"stored address known", keptOnly(localRetriever(server.url("/b.xml"), "", server.url("/i.png"))),
         true, false},
        {"stored address never asked",
         keptOnly(localRetriever(server.url("/b.xml"), "", server.url("/o.ico"))), false, true},
        {"site known to have none", keptOnly(localRetriever(bare.url("/b.xml"), "", "")), false, false},
    };
    for (auto c : cases) {
        EXPECT_EQ(c.found, c.retriever.retrieve()) << c.name;
        EXPECT_EQ(c.needsTheNetwork, c.retriever.needsTheNetwork()) << c.name;
        if (c.found) {
            EXPECT_EQ(server.url("/i.png"), c.retriever.iconUrl()) << c.name;
            const auto bytes = c.retriever.iconBytes();
            EXPECT_EQ(kIcon, std::string(bytes.begin(), bytes.end())) << c.name;
        }
    }
    EXPECT_EQ(hits, server.totalHits() + bare.totalHits()) << "nothing was downloaded";
}
