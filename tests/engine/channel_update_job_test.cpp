#include "engine/channel_update_job.h"

#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "foundation/data_folder.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "platform/post_target.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/unset_environment.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::ChannelUpdateJob;
using zandrel::DownloadResult;
using zandrel::ThreadPool;
using zandrel::WM_CHANNEL_UPDATE_RESULT;
using zandrel::platform::ManualClock;
using zandrel::platform::MessageQueue;
using zandrel::test::LocalHttpServer;
using zandrel::test::TempHome;

// Real pictures: bytes that are no sound image are never stored as a channel's icon or logo.
const std::string iconBytes = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_valid.gif");
const std::string logoBytes = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/png_valid.png");

// The rules that find a page's headlines: the title cells of the headline table.
const std::string pageRules =
    "<?xml version='1.0'?><parsedef name='Scraped'><rules match='substr'><start><table class='headlines'/>"
    "</start><headline><td class='title'/></headline><subhead><td class='summary'/></subhead>"
    "<end><div id='footer'/></end></rules></parsedef>";

// Feed documents of the three formats with the given item titles, their links and images on the site.
enum class Format { Rss, Rdf, Atom, Page };

std::string feedDocument(Format format, const std::string &site, const std::vector<std::string> &titles)
{
    std::string items;
    switch (format) {
    case Format::Rss:
        for (const auto &t : titles)
            items += "<item><title>" + t + "</title><link>" + site + "story/" + t +
                     "</link><pubDate>Mon, 11 Jul 2005 08:30:00 GMT</pubDate></item>";
        return "<?xml version='1.0'?><rss version='2.0'><channel><title>RSS channel</title><link>" + site +
               "</link><image><url>" + site + "logo.png</url></image>" + items + "</channel></rss>";
    case Format::Rdf:
        for (const auto &t : titles)
            items += "<item rdf:about='" + site + t + "'><title>" + t + "</title><link>" + site + t +
                     "</link></item>";
        return "<?xml version='1.0'?><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#' "
               "xmlns='http://purl.org/rss/1.0/'><channel><title>RDF channel</title><link>" +
               site + "</link></channel>" + items + "</rdf:RDF>";
    case Format::Atom:
        for (const auto &t : titles)
            items += "<entry><title>" + t + "</title><link href='" + site + t + "'/></entry>";
        return "<?xml version='1.0'?><feed xmlns='http://www.w3.org/2005/Atom'><title>Atom channel</title>"
               "<link href='" +
               site + "'/>" + items + "</feed>";
    case Format::Page:
        for (const auto &t : titles)
            items += "<tr><td class='title'><a href='" + site + "story/" + t + "'>" + t +
                     "</a></td><td class='summary'>About " + t + "</td></tr>";
        return "<html><head><title>Site</title></head><body><table class='nav'><tr><td class='title'>"
               "<a href='nav.html'>Navigation</a></td></tr></table><table class='headlines'>" +
               items + "</table><div id='footer'></div></body></html>";
    }
    return {};
}

// A web site on 127.0.0.1 with feeds that answer conditional requests, a home page, a favicon and a logo.
class FeedSite {
public:
    struct Resource {
        std::string body;
        std::string type = "text/xml";
        std::string etag;
        int status = 200;
        std::chrono::milliseconds delay{0};
        std::function<void()> beforeAnswer;
    };

    FeedSite()
    {
        server_.serve("/", "<html><head><title>home</title></head><body/></html>", "text/html");
        server_.serve("/favicon.ico", iconBytes, "image/x-icon");
        server_.serve("/logo.png", logoBytes, "image/png");
    }

    std::string site() const { return server_.url("/"); }
    std::string url(const std::string &path) const { return server_.url(path); }
    int hits(const std::string &path) const { return server_.hits(path); }

    void set(const std::string &path, Resource resource)
    {
        std::lock_guard lock(mutex_);
        if (resources_.count(path) == 0)
            server_.server().Get(path, [this, path](const httplib::Request &req, httplib::Response &res) {
                answer(path, req, res);
            });
        resources_[path] = std::move(resource);
    }

    void setFeed(const std::string &path, Format format, const std::vector<std::string> &titles,
                 const std::string &etag)
    {
        Resource resource;
        resource.body = feedDocument(format, site(), titles);
        if (format == Format::Page)
            resource.type = "text/html";
        resource.etag = etag;
        set(path, std::move(resource));
    }

    void setStatus(const std::string &path, int status)
    {
        std::lock_guard lock(mutex_);
        resources_[path].status = status;
    }

    // The If-None-Match header of the last request for the path ("" when it had none).
    std::string lastIfNoneMatch(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        return ifNoneMatch_[path];
    }

    httplib::Server &server() { return server_.server(); }

private:
    void answer(const std::string &path, const httplib::Request &req, httplib::Response &res)
    {
        Resource resource;
        {
            std::lock_guard lock(mutex_);
            resource = resources_[path];
            ifNoneMatch_[path] = req.get_header_value("If-None-Match");
        }
        if (resource.beforeAnswer)
            resource.beforeAnswer();
        std::this_thread::sleep_for(resource.delay);
        if (resource.status != 200) {
            res.status = resource.status;
            res.set_content("failure", "text/plain");
            return;
        }
        if (!resource.etag.empty() && req.get_header_value("If-None-Match") == resource.etag) {
            res.status = 304;
            return;
        }
        if (!resource.etag.empty())
            res.set_header("ETag", resource.etag);
        res.set_content(resource.body, resource.type);
    }

    LocalHttpServer server_;
    std::mutex mutex_;
    std::map<std::string, Resource> resources_;
    std::map<std::string, std::string> ifNoneMatch_;
};

class ChannelUpdate : public testing::Test {
protected:
    void SetUp() override
    {
        Prefs::instance().loadFrom({});
        db.recreate();
    }

    channel_id_t addChannel(const std::string &path, const std::string &name = "unnamed")
    {
        ZdbChannel channel(name, "", site.url(path), "");
        return db.add_channel(channel);
    }

    // Queues one job per channel on the pool and takes their deliveries from the queue, by channel.
    std::map<channel_id_t, std::unique_ptr<ChannelUpdateJob>> refresh(const std::vector<channel_id_t> &cids)
    {
        for (channel_id_t cid : cids)
            pool.queue(std::make_unique<ChannelUpdateJob>(cid, deliveries.target(), dbPath(), clock));
        return collect(cids.size());
    }

    std::unique_ptr<ChannelUpdateJob> refreshOne(channel_id_t cid)
    {
        auto done = refresh({cid});
        return done.empty() ? nullptr : std::move(done.begin()->second);
    }

    std::map<channel_id_t, std::unique_ptr<ChannelUpdateJob>> collect(std::size_t count)
    {
        std::map<channel_id_t, std::unique_ptr<ChannelUpdateJob>> done;
        while (done.size() < count) {
            std::optional<zandrel::platform::Message> message = deliveries.waitNext(60s);
            if (!message) {
                ADD_FAILURE() << "a job was not delivered";
                break;
            }
            EXPECT_EQ(0x812Du, message->id);
            std::unique_ptr<ChannelUpdateJob> job = message->takePayload<ChannelUpdateJob>();
            if (!job) {
                ADD_FAILURE() << "a delivery without its job";
                continue;
            }
            EXPECT_TRUE(job->isDone());
            const channel_id_t cid = job->channelId();
            done[cid] = std::move(job);
        }
        return done;
    }

    ZdbChannel stored(channel_id_t cid)
    {
        ZdbChannel channel;
        EXPECT_TRUE(db.get_channel(cid, channel));
        return channel;
    }

    // Titles of the channel's undeleted items, and those of them still marked new.
    std::vector<std::string> titles(channel_id_t cid, bool onlyNew = false)
    {
        ZdbItems items;
        db.get_items(cid, items);
        std::vector<std::string> result;
        for (const auto &item : items) {
            if (!onlyNew || item.get_new())
                result.push_back(item.get_title());
        }
        std::sort(result.begin(), result.end());
        return result;
    }

    // Rows of the channel, deleted ones included.
    std::int64_t rowCount(channel_id_t cid)
    {
        SQLiteStmt stmt(db.get_handle(), "SELECT count() FROM items WHERE cid = ?");
        stmt.bind(1, cid);
        return stmt.next_row() ? stmt.column_int64(0) : -1;
    }

    std::string dbPath() const { return (home.home() / "zandrel.db").string(); }

    TempHome home;
    FeedSite site;
    Zdb db{dbPath()};
    ManualClock clock{std::time(nullptr)};
    MessageQueue deliveries;
    ThreadPool pool{10};
};

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST_F(ChannelUpdate, FirstRefreshAddsEveryItemOfEachFormat)
{
    struct Case {
        Format format;
        const char *path;
        ChannelType type;
        const char *name;
    };
    const Case cases[] = {
        {Format::Rss, "/rss", ChannelType::Rss, "RSS channel"},
        {Format::Rdf, "/rdf", ChannelType::Rdf, "RDF channel"},
        {Format::Atom, "/atom", ChannelType::Atom, "Atom channel"},
        // A scraped page keeps the name it was given.
        {Format::Page, "/page", ChannelType::Qel, "unnamed"},
    };
    const std::vector<std::string> news = {"one", "two", "three"};
    std::vector<channel_id_t> cids;
    for (const auto &c : cases) {
        site.setFeed(c.path, c.format, news, std::string("\"v1") + c.path + "\"");
        cids.push_back(addChannel(c.path));
        if (c.format == Format::Page) {
            ZdbChannel scraped = stored(cids.back());
            scraped.set_type(ChannelType::Qel);
            scraped.set_data(pageRules);
            db.update(scraped);
        }
    }
    auto done = refresh(cids);
    ASSERT_EQ(cids.size(), done.size());

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.path);
        const ChannelUpdateJob &job = *done[cids[i]];
        EXPECT_EQ(ChannelUpdateJob::finished, job.result());
        EXPECT_EQ(DownloadResult::Ok, job.downloadResult());
        EXPECT_EQ(3, job.newItemCount());
        EXPECT_EQ(3u, job.items().size());

        const ZdbChannel channel = stored(cids[i]);
        EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), channel.get_status());
        EXPECT_EQ(static_cast<int>(c.type), channel.get_type());
        EXPECT_EQ(c.name, channel.get_name());
        EXPECT_EQ(clock.now(), channel.get_updated());
        EXPECT_EQ(std::string("\"v1") + c.path + "\"", channel.get_etag());
        EXPECT_EQ(feedDocument(c.format, site.site(), news), channel.get_raw());
        EXPECT_EQ(ZdbBytes(iconBytes.begin(), iconBytes.end()), channel.icon());
        EXPECT_EQ("image/x-icon", channel.get_icon_mime_type());
        // The job's record is the stored one but for the pictures, which are stored after the items.
        ZdbChannel withoutPictures = channel;
        withoutPictures.set_icon(job.channel().icon());
        withoutPictures.set_icon_url(job.channel().get_icon_url());
        withoutPictures.set_icon_mime_type(job.channel().get_icon_mime_type());
        withoutPictures.set_icon_checked(job.channel().get_icon_checked());
        withoutPictures.set_logo(job.channel().logo());
        withoutPictures.set_logo_checked(job.channel().get_logo_checked());
        EXPECT_EQ(job.channel(), withoutPictures);
        EXPECT_EQ(sorted(news), titles(cids[i], true));
        EXPECT_EQ(3, db.items_in_channel(cids[i]));
    }
    EXPECT_EQ(12, db.item_count());
    // Only the RSS feed names a logo.
    EXPECT_EQ(ZdbBytes(logoBytes.begin(), logoBytes.end()), stored(cids[0]).logo());
    EXPECT_EQ(1, site.hits("/logo.png"));
}

TEST_F(ChannelUpdate, SecondRefreshSendsTheValidatorsAndNotModifiedAddsNothing)
{
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "\"e1\"");
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(2, refreshOne(cid)->newItemCount());
    EXPECT_EQ("", site.lastIfNoneMatch("/rss"));
    const ZdbChannel first = stored(cid);

    clock.advance(60);
    auto job = refreshOne(cid);
    ASSERT_TRUE(job);
    EXPECT_EQ("\"e1\"", site.lastIfNoneMatch("/rss"));
    EXPECT_EQ(DownloadResult::NotModified, job->downloadResult());
    EXPECT_EQ(0, job->newItemCount());
    EXPECT_TRUE(job->items().empty());

    const ZdbChannel second = stored(cid);
    EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), second.get_status());
    EXPECT_EQ(first.get_raw(), second.get_raw());
    EXPECT_EQ("\"e1\"", second.get_etag());
    EXPECT_EQ(first.get_updated(), second.get_updated());
    // A 304 does not end the new marks of the last download's items.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), titles(cid, true));
    // The logo is stored, so it is not asked for again.
    EXPECT_EQ(1, site.hits("/logo.png"));
}

TEST_F(ChannelUpdate, ChangedFeedAddsOnlyTheNewTitles)
{
    site.setFeed("/atom", Format::Atom, {"a", "b", "c"}, "\"1\"");
    const channel_id_t cid = addChannel("/atom");
    ASSERT_EQ(3, refreshOne(cid)->newItemCount());
    // The window has read the counts (so they are counted from now on).
    EXPECT_EQ(3, db.items_in_channel(cid));
    EXPECT_EQ(3, db.item_count());

    // A new title twice in one document is stored once.
    site.setFeed("/atom", Format::Atom, {"d", "a", "e", "b", "e", "c"}, "\"2\"");
    clock.advance(60);
    auto job = refreshOne(cid);
    ASSERT_TRUE(job);
    EXPECT_EQ(2, job->newItemCount());
    EXPECT_EQ(6u, job->items().size());
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "d", "e"}), titles(cid));
    EXPECT_EQ((std::vector<std::string>{"d", "e"}), titles(cid, true));
    EXPECT_EQ(5, db.items_in_channel(cid));
    EXPECT_EQ(clock.now(), stored(cid).get_updated());
    EXPECT_EQ("\"2\"", stored(cid).get_etag());
    // The counts its transaction left go with the result, for the window.
    ASSERT_TRUE(job->counts());
    EXPECT_EQ(5, job->counts()->channel);
    EXPECT_EQ(5, job->counts()->total);

    // Nothing new: the update time stays as it was, and no counts moved.
    const std::time_t updated = clock.now();
    site.setFeed("/atom", Format::Atom, {"a", "b"}, "\"3\"");
    clock.advance(60);
    auto unchanged = refreshOne(cid);
    EXPECT_EQ(0, unchanged->newItemCount());
    EXPECT_FALSE(unchanged->counts());
    EXPECT_EQ(updated, stored(cid).get_updated());
    EXPECT_EQ("\"3\"", stored(cid).get_etag());
}

TEST_F(ChannelUpdate, FailedRefreshMarksTheChannelAndKeepsEverything)
{
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "\"e1\"");
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(2, refreshOne(cid)->newItemCount());
    const ZdbChannel before = stored(cid);

    struct Case {
        const char *name;
        std::function<void()> breakIt;
        DownloadResult result;
    };
    const Case cases[] = {
        {"500", [&] { site.setStatus("/rss", 500); }, DownloadResult::HttpError},
        {"404", [&] { site.setStatus("/rss", 404); }, DownloadResult::HttpError},
        {"not a feed",
         [&] {
             FeedSite::Resource page;
             page.body = "<html><body>moved</body></html>";
             page.type = "text/html";
             site.set("/rss", page);
         },
         DownloadResult::Ok},
        // Broken XML: its fragments would rename the channel and become items; the channel keeps its name
        // and its validators and is marked failed.
        {"broken XML",
         [&] {
             FeedSite::Resource broken;
             broken.body = "<rss version='2.0'><channel><title>Bad <b>broken</x></title>"
                           "<item><title>fragment</title></item></channel></rss>";
             broken.etag = "\"broken\"";
             site.set("/rss", broken);
         },
         DownloadResult::Ok},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt();
        const int iconHits = site.hits("/favicon.ico");
        // A day on: the favicon would be due again.
        clock.advance(86400 + 60);
        auto job = refreshOne(cid);
        ASSERT_TRUE(job);
        EXPECT_EQ(c.result, job->downloadResult());
        EXPECT_EQ(0, job->newItemCount());
        const ZdbChannel after = stored(cid);
        EXPECT_EQ(static_cast<int>(ChannelStatus::Failed), after.get_status());
        EXPECT_EQ(before.get_name(), after.get_name());
        if (c.result == DownloadResult::Ok) {
            // A document that is no feed is refused: no parser takes it (it is still stored), or its XML
            // is broken (nothing of it is stored).
            EXPECT_TRUE(job->documentRefused());
            EXPECT_EQ(std::string(c.name) == "broken XML" ? ChannelUpdateJob::finished
                                                          : ChannelUpdateJob::noParser,
                      job->result());
        } else {
            EXPECT_TRUE(job->httpStatus() == 404 || job->httpStatus() == 500) << job->httpStatus();
            EXPECT_EQ(ChannelUpdateJob::finished, job->result());
            EXPECT_EQ(static_cast<int>(ChannelStatus::Failed), after.get_status());
            EXPECT_EQ(before.get_raw(), after.get_raw());
        }
        EXPECT_EQ(before.get_etag(), after.get_etag());
        EXPECT_EQ(before.get_updated(), after.get_updated());
        EXPECT_EQ((std::vector<std::string>{"a", "b"}), titles(cid));
        // The favicon is asked for (at its known address) only when the site answered the feed's request.
        EXPECT_EQ(c.result == DownloadResult::Ok ? iconHits + 1 : iconHits, site.hits("/favicon.ico"));
        EXPECT_EQ(before.icon(), after.icon());
    }
}

// The time a channel shows (its published time) moves with news only: a feed without a date of its own
// that brings nothing new, a 304 or a failure leave it where the last refresh with news put it.
TEST_F(ChannelUpdate, ShownTimeMovesOnlyWithNews)
{
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "");
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(2, refreshOne(cid)->newItemCount());
    const std::time_t first = stored(cid).get_published();
    EXPECT_EQ(clock.now(), first);

    clock.advance(3600);
    ASSERT_EQ(0, refreshOne(cid)->newItemCount());
    EXPECT_EQ(first, stored(cid).get_published()) << "the same document again";

    site.setStatus("/rss", 404);
    clock.advance(3600);
    ASSERT_EQ(0, refreshOne(cid)->newItemCount());
    EXPECT_EQ(first, stored(cid).get_published()) << "a failure";

    site.setFeed("/rss", Format::Rss, {"a", "b", "c"}, "");
    clock.advance(3600);
    ASSERT_EQ(1, refreshOne(cid)->newItemCount());
    EXPECT_EQ(clock.now(), stored(cid).get_published()) << "news";
    EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), stored(cid).get_status());
}

TEST_F(ChannelUpdate, IncompleteTransferStoresNoDocumentAndNoValidators)
{
    site.server().Get("/cut", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("ETag", "\"never\"");
        res.set_content_provider(
            100000, "text/xml", [](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                if (offset > 0)
                    return false; // the connection drops half way
                const std::string start = feedDocument(Format::Rss, "http://127.0.0.1/", {"x"});
                return sink.write(start.data(), start.size());
            });
    });
    const channel_id_t cid = addChannel("/cut");
    auto job = refreshOne(cid);
    ASSERT_TRUE(job);
    EXPECT_EQ(DownloadResult::NetworkError, job->downloadResult());
    const ZdbChannel after = stored(cid);
    EXPECT_EQ(static_cast<int>(ChannelStatus::Failed), after.get_status());
    EXPECT_EQ("", after.get_etag());
    EXPECT_EQ("", after.get_raw());
    EXPECT_TRUE(titles(cid).empty());
}

TEST_F(ChannelUpdate, StopDuringASlowTransferEndsTheJobWithoutStoringAnything)
{
    std::atomic<bool> sending{false};
    std::atomic<bool> stopServer{false};
    site.server().Get("/slow", [&](const httplib::Request &, httplib::Response &res) {
        res.set_header("ETag", "\"slow\"");
        res.set_chunked_content_provider("text/xml", [&](std::size_t offset, httplib::DataSink &sink) {
            if (offset == 0) {
                const std::string start = "<?xml version='1.0'?><rss version='2.0'><channel><title>t</title>";
                sending = true;
                return sink.write(start.data(), start.size());
            }
            // A trickle for as long as the client listens (bounded, so a broken test cannot hang).
            for (int i = 0; i < 300 && !stopServer; ++i) {
                std::this_thread::sleep_for(100ms);
                if (!sink.write(" ", 1))
                    return false;
            }
            return false;
        });
    });
    const channel_id_t cid = addChannel("/slow");
    const ZdbChannel before = stored(cid);
    pool.queue(std::make_unique<ChannelUpdateJob>(cid, deliveries.target(), dbPath(), clock));
    while (!sending)
        std::this_thread::sleep_for(10ms);
    const auto stopped = std::chrono::steady_clock::now();
    pool.cancelAll();

    auto done = collect(1);
    stopServer = true;
    ASSERT_EQ(1u, done.size());
    const ChannelUpdateJob &job = *done.begin()->second;
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 20s);
    EXPECT_EQ(ChannelUpdateJob::cancelled, job.result());
    EXPECT_EQ(DownloadResult::Cancelled, job.downloadResult());
    EXPECT_EQ(before, stored(cid));
    EXPECT_TRUE(titles(cid).empty());
    EXPECT_EQ(0, site.hits("/favicon.ico"));
}

TEST_F(ChannelUpdate, TenJobsAtOnceOnOneDatabaseAllSucceed)
{
    const folder_id_t folder = db.add_folder(invalid_id, "all");
    std::vector<channel_id_t> cids;
    for (int i = 0; i < 10; ++i) {
        const std::string path = "/feed" + std::to_string(i);
        std::vector<std::string> news;
        for (int n = 0; n < 25; ++n)
            news.push_back("story " + std::to_string(i) + "." + std::to_string(n));
        site.setFeed(path, i % 2 ? Format::Atom : Format::Rss, news, "\"" + std::to_string(i) + "\"");
        cids.push_back(addChannel(path));
        db.add_folder_channel(folder, cids.back());
    }
    auto done = refresh(cids);
    ASSERT_EQ(10u, done.size());
    for (channel_id_t cid : cids) {
        SCOPED_TRACE(cid);
        EXPECT_EQ(ChannelUpdateJob::finished, done[cid]->result());
        EXPECT_EQ(25, done[cid]->newItemCount());
        EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), stored(cid).get_status());
        EXPECT_EQ(25, db.items_in_channel(cid));
    }
    EXPECT_EQ(250, db.item_count());
    EXPECT_EQ(250, db.item_count(folder));
}

TEST_F(ChannelUpdate, OnlyDueChannelsAreDownloaded)
{
    site.setFeed("/rdf", Format::Rdf, {"a"}, "");
    const channel_id_t cid = addChannel("/rdf");
    ASSERT_EQ(1, refreshOne(cid)->newItemCount());
    // RDF without an update period: one day.
    const ZdbChannel channel = stored(cid);
    ASSERT_EQ(86400, channel.get_interval());

    struct Case {
        std::time_t sinceUpdate;
        bool ignoreInterval;
        bool downloaded;
    };
    const Case cases[] = {{86400, false, false}, {86401, false, true}, {10, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sinceUpdate);
        ZdbChannel edit = stored(cid);
        edit.set_updated(clock.now() - c.sinceUpdate);
        edit.set_ignore_interval(c.ignoreInterval);
        db.update(edit);
        const int hits = site.hits("/rdf");
        auto job = refreshOne(cid);
        ASSERT_TRUE(job);
        EXPECT_EQ(ChannelUpdateJob::finished, job->result());
        EXPECT_EQ(c.downloaded ? hits + 1 : hits, site.hits("/rdf"));
        if (!c.downloaded) {
            EXPECT_EQ(DownloadResult::NetworkError, job->downloadResult());
            EXPECT_EQ(edit, stored(cid));
        }
    }
}

TEST_F(ChannelUpdate, MissingChannelIsDeliveredAsFailed)
{
    auto job = refreshOne(4242);
    ASSERT_TRUE(job);
    EXPECT_EQ(ChannelUpdateJob::failed, job->result());
    EXPECT_EQ(0, job->newItemCount());
    EXPECT_EQ(0, site.hits("/favicon.ico"));
}

TEST_F(ChannelUpdate, EditsMadeDuringTheRefreshAreKept)
{
    const channel_id_t cid = addChannel("/rss", "Old name");
    FeedSite::Resource feed;
    feed.body = feedDocument(Format::Rss, site.site(), {"a"});
    // The user edits the channel while its document is on the way.
    feed.beforeAnswer = [&] {
        Zdb ui(dbPath());
        ui.open();
        ZdbChannel edit;
        ui.get_channel(cid, edit);
        edit.set_name("My name");
        edit.set_name_prot(true);
        edit.set_ignore_interval(true);
        edit.set_keep(7 * 86400);
        edit.set_login("me");
        edit.set_password("secret");
        ui.update(edit);
    };
    site.set("/rss", feed);
    ASSERT_EQ(1, refreshOne(cid)->newItemCount());

    const ZdbChannel after = stored(cid);
    EXPECT_EQ("My name", after.get_name());
    EXPECT_TRUE(after.get_name_prot());
    EXPECT_TRUE(after.get_ignore_interval());
    EXPECT_EQ(7 * 86400, after.get_keep());
    EXPECT_EQ("me", after.get_login());
    EXPECT_EQ("secret", after.get_password());
    // What the refresh owns is written all the same.
    EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), after.get_status());
    EXPECT_EQ(feed.body, after.get_raw());
    EXPECT_EQ(site.site(), after.get_site_url());
}

// A channel added with a user name and password in its address ("http://u:p@host/feed") keeps neither in
// the stored address, and its refresh still authenticates: the server answers only with them.
TEST_F(ChannelUpdate, CredentialsTakenOutOfTheAddressAreStillSent)
{
    std::atomic<int> refused{0};
    const std::string document = feedDocument(Format::Rss, site.site(), {"a", "b"});
    site.server().Get("/private", [&](const httplib::Request &req, httplib::Response &res) {
        // "u" and "p@ss w", as Basic authentication carries them.
        if (req.get_header_value("Authorization") != "Basic dTpwQHNzIHc=") {
            ++refused;
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"feeds\"");
            return;
        }
        res.set_content(document, "text/xml");
    });
    std::string typed = site.url("/private");
    typed.insert(typed.find("//") + 2, "u:p%40ss%20w@");
    ZdbChannel channel("Private", "", typed, "");
    const channel_id_t cid = db.add_channel(channel);

    {
        SQLiteStmt columns(db.get_handle(), "SELECT url, site_url, logo_url, icon_url FROM channels");
        ASSERT_TRUE(columns.next_row());
        EXPECT_EQ(columns.column_string(0), site.url("/private"));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(columns.column_string(i).find("p@ss"), std::string::npos) << i;
    }

    const std::unique_ptr<ChannelUpdateJob> job = refreshOne(cid);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(2, job->newItemCount());
    EXPECT_EQ(static_cast<int>(ChannelStatus::UpToDate), stored(cid).get_status());
    EXPECT_EQ(0, refused.load()) << "the credentials went with the first request";
}

TEST_F(ChannelUpdate, DeletedItemStillInTheFeedDoesNotComeBack)
{
    // The feed's items are dated 2005, long past any keep time.
    site.setFeed("/rss", Format::Rss, {"kept", "gone"}, "\"1\"");
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(2, refreshOne(cid)->newItemCount());
    ZdbItems items;
    db.get_items(cid, items);
    for (const auto &item : items)
        db.set_deleted(cid, item.get_iid(), true);

    // Still in the feed: the deleted items stay deleted and are not added again.
    site.setFeed("/rss", Format::Rss, {"kept", "gone"}, "\"2\"");
    clock.advance(60);
    EXPECT_EQ(0, refreshOne(cid)->newItemCount());
    EXPECT_TRUE(titles(cid).empty());
    EXPECT_EQ(2, rowCount(cid));

    // Gone from the feed: purged; the one still carried stays, deleted.
    site.setFeed("/rss", Format::Rss, {"kept"}, "\"3\"");
    clock.advance(60);
    EXPECT_EQ(0, refreshOne(cid)->newItemCount());
    EXPECT_TRUE(titles(cid).empty());
    EXPECT_EQ(1, rowCount(cid));
}

// A logo that fails is not asked for again at the next refreshes that bring a document (each names the
// logo anew), only a day later; a favicon that was found is asked for again a day later too.
TEST_F(ChannelUpdate, ImagesAreAskedForAtMostOnceADay)
{
    auto setFeed = [&](const std::string &etag, const std::vector<std::string> &titles) {
        std::string items;
        for (const auto &t : titles)
            items += "<item><title>" + t + "</title></item>";
        FeedSite::Resource feed;
        feed.body = "<rss version='2.0'><channel><title>t</title><link>" + site.site() +
                    "</link><image><url>" + site.url("/missing-logo.png") + "</url></image>" + items +
                    "</channel></rss>";
        feed.etag = etag;
        site.set("/rss", feed);
    };
    setFeed("\"1\"", {"a"});
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(1, refreshOne(cid)->newItemCount());
    EXPECT_EQ("", stored(cid).get_logo_url());
    EXPECT_FALSE(stored(cid).has_logo());
    EXPECT_TRUE(stored(cid).has_icon());
    EXPECT_EQ(1, site.hits("/missing-logo.png"));
    EXPECT_EQ(1, site.hits("/favicon.ico"));

    // New documents (200, not 304) within the day: neither is asked for.
    for (int i = 2; i <= 3; ++i) {
        setFeed("\"" + std::to_string(i) + "\"", {"a", "b" + std::to_string(i)});
        clock.advance(3600);
        auto job = refreshOne(cid);
        ASSERT_TRUE(job);
        ASSERT_EQ(DownloadResult::Ok, job->downloadResult());
        EXPECT_EQ(1, job->newItemCount());
    }
    EXPECT_EQ(1, site.hits("/missing-logo.png"));
    EXPECT_EQ(1, site.hits("/favicon.ico"));

    // A day after the last attempt: both again, once.
    setFeed("\"4\"", {"a", "b4"});
    clock.advance(86400);
    refreshOne(cid);
    EXPECT_EQ(2, site.hits("/missing-logo.png"));
    EXPECT_EQ(2, site.hits("/favicon.ico"));
    EXPECT_TRUE(stored(cid).has_icon());
}

// A feed on a public host cannot make the program ask a local host for its pictures: its site, favicon and
// logo on the loopback address get no request, while those on public hosts are fetched (here through a
// proxy, which stands in for the public network). A feed on the loopback address itself shows its own
// pictures (the other tests).
TEST_F(ChannelUpdate, PicturesOfAFeedOnAPublicHostComeOnlyFromPublicHosts)
{
    // The test runner exempts every host from proxies; this test needs its proxy.
    const zandrel::test::UnsetEnvironment exemptions({"no_proxy", "NO_PROXY"});
    LocalHttpServer proxy;
    // The pool's workers outlive this server: no connection is kept open to it.
    proxy.server().set_keep_alive_max_count(1);
    const auto feed = [](const std::string &siteUrl, const std::string &logoUrl) {
        return "<rss version='2.0'><channel><title>t</title><link>" + siteUrl + "</link><image><url>" +
               logoUrl +
               "</url></image><item><title>a</title><link>http://news.example/a</link></item></channel></"
               "rss>";
    };
    proxy.serve("http://news.example/local", feed(site.site(), site.url("/logo.png")));
    proxy.serve("http://news.example/public", feed("http://news.example/", "http://logo.example/logo.png"));
    proxy.serve("http://news.example/", "<html><head><title>home</title></head><body/></html>", "text/html");
    proxy.serve("http://news.example/favicon.ico", iconBytes, "image/x-icon");
    proxy.serve("http://logo.example/logo.png", logoBytes, "image/png");
    Prefs::instance().setProxyUrl("127.0.0.1:" + std::to_string(proxy.port()));
    Prefs::instance().setUseProxy(true);

    ZdbChannel local("local", "", "http://news.example/local", "");
    const channel_id_t localPictures = db.add_channel(local);
    ASSERT_EQ(1, refreshOne(localPictures)->newItemCount());
    EXPECT_FALSE(stored(localPictures).has_logo());
    EXPECT_FALSE(stored(localPictures).has_icon());
    EXPECT_EQ(0, site.hits("/") + site.hits("/favicon.ico") + site.hits("/logo.png"));

    ZdbChannel remote("public", "", "http://news.example/public", "");
    const channel_id_t publicPictures = db.add_channel(remote);
    ASSERT_EQ(1, refreshOne(publicPictures)->newItemCount());
    EXPECT_EQ(ZdbBytes(logoBytes.begin(), logoBytes.end()), stored(publicPictures).logo());
    EXPECT_EQ(ZdbBytes(iconBytes.begin(), iconBytes.end()), stored(publicPictures).icon());
    EXPECT_EQ(1, proxy.hits("http://logo.example/logo.png"));
    Prefs::instance().loadFrom({});
}

// A 304 that changes nothing (the channel was up to date, no picture is due) writes nothing to the file;
// a refresh whose document brings nothing new writes neither the document nor the record.
TEST_F(ChannelUpdate, RefreshThatFindsNothingNewWritesNothing)
{
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "\"e\"");
    const channel_id_t cid = addChannel("/rss");
    ASSERT_EQ(2, refreshOne(cid)->newItemCount());
    auto fileVersion = [&] {
        SQLiteStmt stmt(db.get_handle(), "PRAGMA data_version");
        return stmt.next_row() ? stmt.column_int64(0) : -1;
    };

    clock.advance(60);
    std::int64_t before = fileVersion();
    auto job = refreshOne(cid);
    ASSERT_TRUE(job);
    EXPECT_EQ(DownloadResult::NotModified, job->downloadResult());
    EXPECT_EQ(before, fileVersion()) << "a 304 wrote to the file";

    // A dated document again and again without validators: the first time the items lose their new mark
    // and the document is stored; after that nothing is written.
    FeedSite::Resource same;
    same.body =
        "<rss version='2.0'><channel><title>RSS channel</title><lastBuildDate>Mon, 11 Jul 2005 08:30:00 "
        "GMT</lastBuildDate><item><title>a</title></item><item><title>b</title></item></channel></rss>";
    site.set("/rss", same);
    clock.advance(60);
    ASSERT_EQ(0, refreshOne(cid)->newItemCount());
    EXPECT_TRUE(titles(cid, true).empty());
    const ZdbChannel afterFirst = stored(cid);
    clock.advance(60);
    before = fileVersion();
    {
        // Not even the write lock is taken: another connection's long transaction does not hold it up.
        Zdb holder(dbPath());
        holder.open();
        ZdbTransaction held(holder);
        job = refreshOne(cid);
        held.commit();
    }
    ASSERT_TRUE(job);
    EXPECT_EQ(ChannelUpdateJob::finished, job->result());
    EXPECT_EQ(DownloadResult::Ok, job->downloadResult());
    EXPECT_EQ(0, job->newItemCount());
    EXPECT_EQ(afterFirst, stored(cid));
    EXPECT_EQ(before, fileVersion()) << "an unchanged document was written";
}

// A channel deleted while its refresh runs (between its download and its write) gets nothing stored: no
// item outlives it and every count equals a recount.
TEST_F(ChannelUpdate, ChannelDeletedDuringItsRefreshLeavesNoRowsBehind)
{
    const folder_id_t folder = db.add_folder(invalid_id, "f");
    site.setFeed("/keep", Format::Rss, {"k1", "k2"}, "");
    const channel_id_t kept = addChannel("/keep");
    db.add_folder_channel(folder, kept);
    ASSERT_EQ(2, refreshOne(kept)->newItemCount());

    FeedSite::Resource doomed;
    doomed.body = feedDocument(Format::Rss, site.site(), {"d1", "d2", "d3"});
    const channel_id_t cid = addChannel("/doomed");
    db.add_folder_channel(folder, cid);
    db.item_count();
    db.item_count(folder);
    doomed.beforeAnswer = [this, cid] {
        Zdb other(dbPath());
        other.open();
        other.delete_channel(cid);
    };
    site.set("/doomed", doomed);

    auto job = refreshOne(cid);
    ASSERT_TRUE(job);
    EXPECT_EQ(ChannelUpdateJob::failed, job->result());
    EXPECT_EQ(0, job->newItemCount());
    SQLiteStmt orphans(db.get_handle(),
                       "SELECT count() FROM items WHERE cid NOT IN (SELECT cid FROM channels)");
    ASSERT_TRUE(orphans.next_row());
    EXPECT_EQ(0, orphans.column_int64(0));
    EXPECT_EQ(2, db.item_count());
    EXPECT_EQ(2, db.item_total_impl());
    EXPECT_EQ(2, db.item_count(folder));
    EXPECT_EQ(2, db.item_count_impl(folder));
}

// Stop while the job waits for a write lock that another connection holds: the job ends at once,
// cancelled, with nothing stored.
TEST_F(ChannelUpdate, StopEndsAWaitForTheDatabase)
{
    // A job that writes on its own connection, and one whose writes go to a write queue with others'.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "write queue" : "own connection");
        const std::string path = queued ? "/queued" : "/own";
        site.setFeed(path, Format::Rss, {"a", "b"}, "\"e\"");
        const channel_id_t cid = addChannel(path);
        const ZdbChannel before = stored(cid);
        auto writes = std::make_shared<ZdbWriteQueue>(dbPath());

        Zdb holder(dbPath());
        holder.open();
        ZdbTransaction held(holder);
        auto job = std::make_unique<ChannelUpdateJob>(cid, deliveries.target(), dbPath(), clock);
        if (queued)
            job->setWriteQueue(writes);
        pool.queue(std::move(job));
        // The job has everything it needs from the site and waits for the file.
        EXPECT_FALSE(deliveries.waitNext(1500ms)) << "the job did not wait for the write lock";
        EXPECT_GE(site.hits(path), 1);
        const auto stopped = std::chrono::steady_clock::now();
        pool.cancelAll();
        auto done = collect(1);
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
        held.commit();
        ASSERT_EQ(1u, done.size());
        EXPECT_EQ(ChannelUpdateJob::cancelled, done.begin()->second->result());
        EXPECT_EQ(before, stored(cid));
        EXPECT_TRUE(titles(cid).empty());
    }
}

// The pool's workers keep their connections between jobs; a database file made anew in the same place
// (recreate) is followed, and closing the old connections leaves the new file whole.
TEST_F(ChannelUpdate, WorkersFollowADatabaseMadeAnew)
{
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "");
    std::vector<channel_id_t> cids;
    for (int i = 0; i < 10; ++i)
        cids.push_back(addChannel("/rss"));
    for (const auto &[cid, job] : refresh(cids))
        EXPECT_EQ(2, job->newItemCount());

    db.recreate();
    const channel_id_t fresh = addChannel("/rss", "fresh");
    std::vector<channel_id_t> again(10, fresh);
    int added = 0;
    for (channel_id_t cid : again)
        pool.queue(std::make_unique<ChannelUpdateJob>(cid, deliveries.target(), dbPath(), clock));
    for (int i = 0; i < 10; ++i) {
        auto message = deliveries.waitNext(60s);
        ASSERT_TRUE(message);
        auto job = message->takePayload<ChannelUpdateJob>();
        ASSERT_TRUE(job);
        EXPECT_NE(ChannelUpdateJob::failed, job->result());
        added += job->newItemCount();
    }
    EXPECT_EQ(2, added) << "the jobs wrote elsewhere than the new file";
    pool.shutdown();
    db.close();
    Zdb reopened(dbPath());
    reopened.open();
    EXPECT_EQ(1, reopened.channel_count());
    EXPECT_EQ(2, reopened.items_in_channel_impl(fresh));
    EXPECT_EQ(2, reopened.item_count());
}

// A worker keeps its transfer handle: the next job's request to the same host comes over the connection
// the last one left open (the same client port).
TEST_F(ChannelUpdate, WorkerReusesItsConnectionToAHost)
{
    std::mutex mutex;
    std::vector<int> ports;
    const std::string body = feedDocument(Format::Rss, site.site(), {"a"});
    site.server().Get("/counted", [&](const httplib::Request &req, httplib::Response &res) {
        {
            std::lock_guard lock(mutex);
            ports.push_back(req.remote_port);
        }
        res.set_content(body, "text/xml");
    });
    const channel_id_t first = addChannel("/counted");
    const channel_id_t second = addChannel("/counted");
    ThreadPool single(1);
    for (channel_id_t cid : {first, second}) {
        single.queue(std::make_unique<ChannelUpdateJob>(cid, deliveries.target(), dbPath(), clock));
        ASSERT_EQ(1u, collect(1).size());
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(2u, ports.size());
    EXPECT_EQ(ports[0], ports[1]) << "the second job opened a new connection";
}

TEST_F(ChannelUpdate, WithoutAPathTheJobWorksOnTheDatabaseInTheDataFolder)
{
    zandrel::initDataFolder();
    Zdb library(zandrel::makeDataFilePath(Zdb::file_name()).string());
    library.recreate();
    site.setFeed("/rss", Format::Rss, {"a", "b"}, "");
    ZdbChannel channel("", "", site.url("/rss"), "");
    const channel_id_t cid = library.add_channel(channel);

    pool.queue(std::make_unique<ChannelUpdateJob>(cid, deliveries.target()));
    auto done = collect(1);
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(2, done.begin()->second->newItemCount());
    EXPECT_EQ(2, library.items_in_channel(cid));
}
