#include "engine/favicon_retriever.h"

#include "model/db/zdb_channel.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <httplib.h>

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
// whose pictures may come from anywhere.
FaviconRetriever localRetriever(std::string url, std::string siteUrl, std::string iconUrl)
{
    FaviconRetriever retriever(std::move(url), std::move(siteUrl), std::move(iconUrl), "");
    retriever.setPublicHostsOnly(false);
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
    const ZdbChannel before = channel;
    EXPECT_FALSE(zandrel::refreshChannelIcon(channel, {}, false));
    EXPECT_EQ(before, channel);

    // Bytes that are no sound image leave the stored icon as it was.
    server.serve("/junk.ico", kIcon, "image/vnd.microsoft.icon");
    channel.set_icon_url(server.url("/junk.ico"));
    const ZdbChannel beforeJunk = channel;
    EXPECT_FALSE(zandrel::refreshChannelIcon(channel, {}, false));
    EXPECT_EQ(beforeJunk, channel);

    const std::string picture = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/png_valid.png");
    ASSERT_FALSE(picture.empty());
    server.serve("/new.ico", picture, "image/vnd.microsoft.icon");
    channel.set_icon_url(server.url("/new.ico"));
    EXPECT_TRUE(zandrel::refreshChannelIcon(channel, {}, false));
    EXPECT_EQ(server.url("/new.ico"), channel.get_icon_url());
    EXPECT_EQ("image/vnd.microsoft.icon", channel.get_icon_mime_type());
    EXPECT_EQ(ZdbBytes(picture.begin(), picture.end()), channel.icon());
}
