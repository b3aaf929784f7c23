#include "engine/engine.h"

#include "engine/channel_images_job.h"
#include "engine/channel_update_job.h"
#include "engine/m_observer.h"
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb_exception.h"
#include "platform/post_target.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/local_http_server.h"
#include "tests/support/null_observer.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using zandrel::ChannelUpdateJob;
using zandrel::ThreadPool;
using zandrel::platform::Message;
using zandrel::platform::MessageQueue;
using zandrel::platform::registerMessage;
using zandrel::test::emptyRle8Bmp;
using zandrel::test::LocalHttpServer;
using zandrel::test::NullObserver;
using zandrel::test::TempHome;

// The observer of the main frame; the engine tells it which channels it queues from the calling thread.
class RecordingObserver : public NullObserver {
public:
    void onChannelUpdateStarted(channel_id_t cid) override { started.push_back(cid); }
    std::vector<channel_id_t> started;
};

std::string rssDocument(const std::string &title)
{
    return "<?xml version='1.0'?><rss version='2.0'><channel><title>" + title +
           "</title><link>http://127.0.0.1/</link><item><title>" + title +
           " item</title><link>http://127.0.0.1/item</link></item></channel></rss>";
}

// Another process that holds the database's lock ("write" or "exclusive", see db_lock_holder) from its
// construction, once it has said so, to its destruction.
class OtherProcessLock {
public:
    OtherProcessLock(const std::string &database, const char *mode)
    {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = DB_LOCK_HOLDER;
        std::vector<char *> argv{program.data(), const_cast<char *>(database.c_str()),
                                 const_cast<char *>(mode), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        pollfd ready{out[0], POLLIN, 0};
        char line[16] = {};
        locked_ = pid_ > 0 && poll(&ready, 1, 20000) == 1 && read(out[0], line, sizeof line - 1) > 0 &&
                  std::string(line).starts_with("locked");
        close(out[0]);
    }
    ~OtherProcessLock()
    {
        if (stdin_ >= 0)
            close(stdin_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    OtherProcessLock(const OtherProcessLock &) = delete;
    OtherProcessLock &operator=(const OtherProcessLock &) = delete;

    bool locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool locked_ = false;
};

// One message of a refresh as the frame would see it.
struct Event {
    enum Kind { queued, queuedAll, failed, delivered, count } kind;
    std::int64_t value; // channel id, number queued, database error code, or job count
    int result = -1;    // of a delivered job
    bool icon = false;  // a delivered job's record holds a favicon
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        Prefs::instance().loadFrom({});
        pool.setNotifyTarget(queue.target(), poolMessage);
        engine = std::make_unique<Engine>(nullptr, &observer, (home.home() / "zandrel.db").string(), &pool);
        engine->setNotifyTarget(queue.target(), engineMessage);
        engine->database().recreate();
        server.server().Get("/slow", [this](const httplib::Request &, httplib::Response &res) {
            for (int i = 0; i < 2000 && !release.load(); ++i)
                std::this_thread::sleep_for(10ms);
            res.set_content(rssDocument("slow"), "text/xml");
        });
    }

    void TearDown() override
    {
        release = true;
        engine.reset();
    }

    channel_id_t addChannel(const std::string &name, bool slow = false)
    {
        if (!slow)
            server.serve("/" + name, rssDocument(name));
        ZdbChannel channel(name, "", server.url(slow ? "/slow" : "/" + name), "");
        return engine->database().add_channel(channel);
    }

    folder_id_t addFolder(folder_id_t parent, const std::string &name, const std::vector<channel_id_t> &cids)
    {
        const folder_id_t fid = engine->database().add_folder(parent, name);
        for (channel_id_t cid : cids)
            engine->database().add_folder_channel(fid, cid);
        return fid;
    }

    // The messages of one refresh, up to the point where the frame knows it is over: the engine has said
    // it queued all it will, and the last job count is 0.
    std::vector<Event> collectRefresh()
    {
        std::vector<Event> events;
        bool allQueued = false;
        std::int64_t lastCount = 0;
        while (!(allQueued && lastCount == 0)) {
            std::optional<Message> message = queue.waitNext(60s);
            if (!message) {
                ADD_FAILURE() << "the refresh did not end";
                break;
            }
            if (message->id == engineMessage) {
                const bool all = message->wParam == Engine::refreshQueued;
                allQueued = allQueued || all;
                events.push_back({all                                        ? Event::queuedAll
                                  : message->wParam == Engine::refreshFailed ? Event::failed
                                                                             : Event::queued,
                                  message->lParam});
            } else if (message->id == poolMessage) {
                lastCount = message->lParam;
                events.push_back({Event::count, message->lParam});
            } else if (message->id == zandrel::WM_CHANNEL_UPDATE_RESULT) {
                auto job = message->takePayload<ChannelUpdateJob>();
                EXPECT_NE(nullptr, job);
                if (job)
                    events.push_back(
                        {Event::delivered, job->channelId(), job->result(), job->channel().has_icon()});
            } else if (message->id == zandrel::WM_CHANNEL_IMAGES_RESULT) {
                ++pictures;
            } else {
                ADD_FAILURE() << "unexpected message " << message->id;
            }
        }
        return events;
    }

    // Waits until this many channels' pictures have been stored in all; false when they were not within
    // the time.
    bool waitForPictures(int count, std::chrono::milliseconds within = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + within;
        while (pictures < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            std::optional<Message> message = queue.waitNext(std::max(left, 0ms));
            if (!message)
                return false;
            if (message->id == zandrel::WM_CHANNEL_IMAGES_RESULT)
                ++pictures;
        }
        return true;
    }

    static std::vector<std::int64_t> values(const std::vector<Event> &events, Event::Kind kind)
    {
        std::vector<std::int64_t> found;
        for (const Event &event : events)
            if (event.kind == kind)
                found.push_back(event.value);
        return found;
    }

    // Every channel queued once in ascending id, each announced before its result, every result before
    // the final count of 0.
    static void expectOrderedRefresh(const std::vector<Event> &events, const std::vector<channel_id_t> &cids,
                                     bool announced)
    {
        if (announced) {
            EXPECT_EQ(std::vector<std::int64_t>(cids.begin(), cids.end()), values(events, Event::queued));
        }
        std::vector<std::int64_t> delivered = values(events, Event::delivered);
        EXPECT_EQ(std::set<std::int64_t>(cids.begin(), cids.end()),
                  std::set<std::int64_t>(delivered.begin(), delivered.end()));
        EXPECT_EQ(cids.size(), delivered.size());
        EXPECT_EQ(std::vector<std::int64_t>{static_cast<std::int64_t>(cids.size())},
                  values(events, Event::queuedAll));
        std::set<std::int64_t> announcedSoFar;
        std::size_t lastDelivery = 0;
        std::size_t lastCount = 0;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i].kind == Event::queued)
                announcedSoFar.insert(events[i].value);
            if (events[i].kind == Event::count)
                lastCount = i;
            if (events[i].kind == Event::delivered) {
                lastDelivery = i;
                if (announced) {
                    EXPECT_EQ(1u, announcedSoFar.count(events[i].value)) << "result before announcement";
                }
            }
        }
        // The last count is 0 and comes after every delivery; the refresh thread's own last message may
        // come after it (all its jobs can be done before it says it has queued them all).
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(Event::count, events[lastCount].kind);
        EXPECT_EQ(0, events[lastCount].value);
        EXPECT_LT(lastDelivery, lastCount);
    }

    TempHome home;
    LocalHttpServer server;
    std::atomic<bool> release{false};
    MessageQueue queue;
    ThreadPool pool{4};
    const std::uint32_t poolMessage = registerMessage(ThreadPool::notifyMessageName);
    const std::uint32_t engineMessage = registerMessage(Engine::notifyMessageName);
    RecordingObserver observer;
    std::unique_ptr<Engine> engine;
    int pictures = 0;
};

TEST_F(EngineTest, OneChannelIsToldToTheObserverAndDelivered)
{
    const channel_id_t cid = addChannel("one");
    engine->queueChannelUpdate(cid);
    EXPECT_EQ(std::vector<channel_id_t>{cid}, observer.started);

    std::vector<Event> events;
    while (events.empty() || events.back().kind != Event::count || events.back().value != 0) {
        std::optional<Message> message = queue.waitNext(60s);
        ASSERT_TRUE(message);
        if (message->id == poolMessage)
            events.push_back({Event::count, message->lParam});
        else if (auto job = message->takePayload<ChannelUpdateJob>())
            events.push_back({Event::delivered, job->channelId(), job->result()});
    }
    EXPECT_EQ(std::vector<std::int64_t>{cid}, values(events, Event::delivered));
    ZdbItems items;
    engine->database().get_items(cid, items);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ("one item", items[0].get_title());
}

TEST_F(EngineTest, FolderTreeQueuesEveryChannelBelowOnce)
{
    const channel_id_t c1 = addChannel("c1");
    const channel_id_t c2 = addChannel("c2");
    const channel_id_t c3 = addChannel("c3");
    const channel_id_t c4 = addChannel("c4");
    const folder_id_t a = addFolder(-1, "A", {c2, c1});
    const folder_id_t a1 = addFolder(a, "A1", {c2, c3});
    addFolder(a1, "A1a", {});
    addFolder(-1, "B", {c4});

    EXPECT_EQ(3u, engine->refreshFolderTree(a));
    EXPECT_EQ((std::vector<channel_id_t>{c1, c2, c3}), observer.started);
    expectOrderedRefresh(collectRefresh(), {c1, c2, c3}, false);
}

TEST_F(EngineTest, RefreshThreadQueuesTheFolderOwnChannelsOrTheWholeLibrary)
{
    const channel_id_t c1 = addChannel("c1");
    const channel_id_t c2 = addChannel("c2");
    const channel_id_t c3 = addChannel("c3");
    const folder_id_t a = addFolder(-1, "A", {c2, c1});
    addFolder(a, "A1", {c3});

    engine->startRefresh(a);
    expectOrderedRefresh(collectRefresh(), {c1, c2}, true);

    engine->startRefresh(-1);
    expectOrderedRefresh(collectRefresh(), {c1, c2, c3}, true);
    EXPECT_TRUE(observer.started.empty()); // the frame learns of these from the messages
}

// More channels than the records read at a time, each answered 304 to its own validator: every request
// carries its channel's own, every channel is refreshed once and in order, and nothing is written to the
// file (another connection sees no commit).
TEST_F(EngineTest, ChannelsWhoseSitesAnswer304SendTheirOwnValidatorsAndWriteNothing)
{
    std::mutex mutex;
    std::map<std::string, std::string> asked;
    server.server().Get(R"(/etag/(\d+))", [&](const httplib::Request &req, httplib::Response &res) {
        const std::string index = req.matches[1];
        const std::string validator = req.get_header_value("If-None-Match");
        {
            std::lock_guard lock(mutex);
            asked[index] = validator;
        }
        if (validator == "\"" + index + "\"") {
            res.status = 304;
            return;
        }
        res.set_content(rssDocument("changed " + index), "text/xml");
    });
    const int channels = 3 * static_cast<int>(Zdb::channel_batch_limit) + 7;
    std::vector<channel_id_t> cids;
    for (int i = 0; i < channels; ++i) {
        ZdbChannel channel("c" + std::to_string(i), "", server.url("/etag/" + std::to_string(i)), "");
        channel.set_etag("\"" + std::to_string(i) + "\"");
        channel.set_status(ChannelStatus::UpToDate);
        cids.push_back(engine->database().add_channel(channel));
        // Its pictures were looked for a moment ago.
        ZdbChannel added;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cids.back(), added));
        ZdbChannel checked = added;
        checked.set_icon_checked(std::time(nullptr));
        checked.set_logo_checked(std::time(nullptr));
        engine->database().update_refreshed(added, checked);
    }
    sqlite3 *other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open((home.home() / "zandrel.db").c_str(), &other));
    const auto dataVersion = [other] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(other, "PRAGMA data_version", -1, &stmt, nullptr);
        const std::int64_t version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return version;
    };
    // The log copied into the file after the additions is no change either.
    engine->checkpointer().wait_idle(10s);
    const std::int64_t before = dataVersion();

    engine->startRefresh(-1);
    const std::vector<Event> events = collectRefresh();
    expectOrderedRefresh(events, cids, true);
    for (const Event &event : events) {
        if (event.kind == Event::delivered) {
            EXPECT_EQ(ChannelUpdateJob::finished, event.result) << event.value;
        }
    }
    EXPECT_EQ(before, dataVersion());
    sqlite3_close(other);
    ASSERT_EQ(static_cast<std::size_t>(channels), asked.size());
    for (const auto &[index, validator] : asked)
        EXPECT_EQ("\"" + index + "\"", validator);
    for (channel_id_t cid : cids) {
        ZdbItems items;
        engine->database().get_items(cid, items);
        EXPECT_TRUE(items.empty());
    }
}

// The channels of one site, refreshed together, ask the site for its home page and favicon once.
TEST_F(EngineTest, ChannelsOfOneSiteAskItForItsFaviconOnce)
{
    server.serve("/", "<html><head><title>home</title></head><body></body></html>", "text/html");
    server.serve("/favicon.ico", zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_valid.gif"),
                 "image/gif");
    std::vector<channel_id_t> cids;
    for (const char *name : {"a", "b", "c", "d"}) {
        server.serve(std::string("/") + name, "<rss version='2.0'><channel><title>" + std::string(name) +
                                                  "</title><link>" + server.url("/") +
                                                  "</link><item><title>x</title></item></channel></rss>");
        ZdbChannel channel(name, "", server.url(std::string("/") + name), "");
        cids.push_back(engine->database().add_channel(channel));
    }
    engine->startRefresh(-1);
    const std::vector<Event> events = collectRefresh();
    expectOrderedRefresh(events, cids, true);
    // A channel whose refresh found the site's answers kept already stored its icon with its items; the
    // others' come from the image lane.
    const auto fromTheLane = std::count_if(events.begin(), events.end(), [](const Event &event) {
        return event.kind == Event::delivered && !event.icon;
    });
    ASSERT_TRUE(waitForPictures(static_cast<int>(fromTheLane)));
    for (channel_id_t cid : cids) {
        ZdbChannel stored;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cid, stored));
        EXPECT_TRUE(stored.has_icon()) << cid;
    }
    EXPECT_EQ(1, server.hits("/"));
    EXPECT_EQ(1, server.hits("/favicon.ico"));
}

// Once a site's favicon is known (another channel of the site fetched it a moment ago), a refresh of its
// other channels stores the icon with their items, in the same write, and leaves nothing to the image
// lane; the site is not asked again.
TEST_F(EngineTest, ChannelsOfASiteWhoseFaviconIsKnownStoreItWithTheirItems)
{
    server.serve("/", "<html><head><title>home</title></head><body></body></html>", "text/html");
    server.serve("/favicon.ico", zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_valid.gif"),
                 "image/gif");
    const auto addSiteChannel = [this](const std::string &name) {
        server.serve("/" + name, "<rss version='2.0'><channel><title>" + name + "</title><link>" +
                                     server.url("/") +
                                     "</link><item><title>x</title></item></channel></rss>");
        ZdbChannel channel(name, "", server.url("/" + name), "");
        return engine->database().add_channel(channel);
    };
    const channel_id_t first = addSiteChannel("first");
    engine->startRefresh(-1);
    expectOrderedRefresh(collectRefresh(), {first}, true);
    ASSERT_TRUE(waitForPictures(1));

    std::vector<channel_id_t> others;
    for (const char *name : {"b", "c", "d"})
        others.push_back(addSiteChannel(name));
    engine->startRefresh(-1);
    const std::vector<Event> events = collectRefresh();
    for (channel_id_t cid : others) {
        const auto delivered = std::find_if(events.begin(), events.end(), [cid](const Event &event) {
            return event.kind == Event::delivered && event.value == cid;
        });
        ASSERT_NE(events.end(), delivered) << cid;
        EXPECT_TRUE(delivered->icon) << cid;
        ZdbChannel stored;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cid, stored));
        EXPECT_TRUE(stored.has_icon()) << cid;
        EXPECT_EQ(server.url("/favicon.ico"), stored.get_icon_url()) << cid;
        EXPECT_NE(-1, stored.get_icon_checked()) << cid;
        ZdbItems items;
        engine->database().get_items(cid, items);
        EXPECT_EQ(1u, items.size()) << cid;
    }
    EXPECT_EQ(1, pictures) << "only the first channel's icon came from the lane";
    EXPECT_EQ(1, server.hits("/"));
    EXPECT_EQ(1, server.hits("/favicon.ico"));
}

// Items come before pictures: channels whose site never answers for its pictures have their items stored and
// delivered, and the refresh is over, while every favicon and logo lookup still waits; the pictures' answers
// (none) come after, on the image lane. The site is the feeds' own host and port, the one other than a
// public host that their pictures may come from: its feeds answer, its home page, favicon and logo hold
// every request until the test has seen the refresh end.
TEST_F(EngineTest, ItemsOfChannelsWhoseSitesNeverAnswerComeBeforeAnyFaviconLookupEnds)
{
    const auto held = std::make_shared<std::atomic<int>>(0);
    for (const char *path : {"/", "/favicon.ico", "/logo.png"}) {
        server.server().Get(path, [this, held](const httplib::Request &, httplib::Response &res) {
            ++*held;
            for (int i = 0; i < 6000 && !release.load(); ++i)
                std::this_thread::sleep_for(10ms);
            res.status = 503;
        });
    }
    std::vector<channel_id_t> cids;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "c" + std::to_string(i);
        server.serve("/" + name, "<rss version='2.0'><channel><title>" + name + "</title><link>" +
                                     server.url("/") + "</link><image><url>" + server.url("/logo.png") +
                                     "</url></image><item><title>" + name +
                                     " item</title></item></channel></rss>");
        ZdbChannel channel(name, "", server.url("/" + name), "");
        cids.push_back(engine->database().add_channel(channel));
    }
    engine->startRefresh(-1);
    const auto events = collectRefresh();
    expectOrderedRefresh(events, cids, true);
    for (channel_id_t cid : cids) {
        ZdbItems items;
        engine->database().get_items(cid, items);
        EXPECT_EQ(1u, items.size()) << cid;
        ZdbChannel stored;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cid, stored));
        EXPECT_EQ(-1, stored.get_icon_checked()) << "no favicon lookup has ended yet";
    }
    EXPECT_EQ(0, pictures);
    EXPECT_LT(0, held->load()) << "the lookups were under way";

    // Each channel's pictures are then given up (none stored, the favicon asked for again a day later); the
    // channels of the site shared the one answer of its home page.
    release = true;
    ASSERT_TRUE(waitForPictures(static_cast<int>(cids.size())));
    for (channel_id_t cid : cids) {
        ZdbChannel stored;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cid, stored));
        EXPECT_NE(-1, stored.get_icon_checked());
        EXPECT_FALSE(stored.has_icon());
        EXPECT_FALSE(stored.has_logo());
    }
    EXPECT_EQ(1, server.hits("/"));
}

// A feed on a host that is not public may have its favicon and logo from its own host and port, and from no
// other such host: a site, an icon link or a logo on another local server, or a redirect there from the
// feed's own host, is refused before a request reaches that server.
TEST_F(EngineTest, ALocalFeedsPicturesComeFromItsOwnHostAndPortOnly)
{
    const std::string picture = zandrel::test::readFile(ZANDREL_TEST_DATA "/images/gif_valid.gif");
    ASSERT_FALSE(picture.empty());
    const auto homePage = [](const std::string &iconLink) {
        return "<html><head><title>home</title><link rel='icon' href='" + iconLink +
               "'></head><body></body></html>";
    };
    LocalHttpServer other; // another private host and port, which no feed below may reach
    other.serve("/", homePage("/i.gif"), "text/html");
    for (const char *path : {"/i.gif", "/favicon.ico", "/logo.gif"})
        other.serve(path, picture, "image/gif");

    // Each case's feed is on a server of its own: its own origin, whose home page is the case's.
    struct Case {
        const char *name;
        std::function<void(LocalHttpServer &own)> serveSite;
        std::function<std::string(LocalHttpServer &own)> link;
        std::function<std::string(LocalHttpServer &own)> logo;
        bool pictures;
    };
    const auto ownLink = [](LocalHttpServer &own) { return own.url("/"); };
    const auto ownLogo = [](LocalHttpServer &own) { return own.url("/logo.gif"); };
    const Case cases[] = {
        {"own host and port",
         [&](LocalHttpServer &own) {
             own.serve("/", homePage("/i.gif"), "text/html");
             own.serve("/i.gif", picture, "image/gif");
             own.serve("/logo.gif", picture, "image/gif");
         },
         ownLink, ownLogo, true},
        {"site and logo on another local server", [](LocalHttpServer &) {},
         [&](LocalHttpServer &) { return other.url("/"); },
         [&](LocalHttpServer &) { return other.url("/logo.gif"); }, false},
        {"icon link to another local server",
         [&](LocalHttpServer &own) { own.serve("/", homePage(other.url("/i.gif")), "text/html"); }, ownLink,
         [](LocalHttpServer &) { return std::string(); }, false},
        {"redirects to another local server",
         [&](LocalHttpServer &own) {
             own.serve("/", homePage("/i.gif"), "text/html");
             for (const char *path : {"/i.gif", "/favicon.ico", "/logo.gif"})
                 own.server().Get(path, [&other, path](const httplib::Request &, httplib::Response &res) {
                     res.set_redirect(other.url(path));
                 });
         },
         ownLink, ownLogo, false},
    };
    std::vector<std::unique_ptr<LocalHttpServer>> sites;
    std::vector<channel_id_t> cids;
    for (const Case &c : cases) {
        LocalHttpServer &own = *sites.emplace_back(std::make_unique<LocalHttpServer>());
        // No kept connection: the workers' transfer handles outlive the test's servers, which then stop at
        // once instead of when an idle connection times out.
        own.server().set_keep_alive_max_count(1);
        c.serveSite(own);
        const std::string logo = c.logo(own);
        own.serve("/feed", "<rss version='2.0'><channel><title>" + std::string(c.name) + "</title><link>" +
                               c.link(own) + "</link>" +
                               (logo.empty() ? "" : "<image><url>" + logo + "</url></image>") +
                               "<item><title>x</title></item></channel></rss>");
        ZdbChannel channel(c.name, "", own.url("/feed"), "");
        cids.push_back(engine->database().add_channel(channel));
    }
    engine->startRefresh(-1);
    expectOrderedRefresh(collectRefresh(), cids, true);
    ASSERT_TRUE(waitForPictures(static_cast<int>(cids.size())));

    for (std::size_t i = 0; i < cids.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        ZdbChannel stored;
        ASSERT_TRUE(engine->database().get_channel_without_raw(cids[i], stored));
        EXPECT_NE(-1, stored.get_icon_checked());
        EXPECT_EQ(cases[i].pictures, stored.has_icon());
        if (!cases[i].logo(*sites[i]).empty()) {
            EXPECT_EQ(cases[i].pictures, stored.has_logo());
        }
    }
    EXPECT_EQ(0, other.totalHits()) << "no request reached the other local server";
    // The redirecting site was asked; its redirects were not followed.
    EXPECT_EQ(1, sites[3]->hits("/i.gif"));
    EXPECT_EQ(1, sites[3]->hits("/logo.gif"));
}

TEST_F(EngineTest, MessagesCarryTheWholeChannelId)
{
    SQLiteStmt stmt(engine->database().get_handle(),
                    "INSERT INTO channels (cid, name, url) VALUES (8589934593, 'big', ?1)");
    server.serve("/big", rssDocument("big"));
    stmt.bind(1, server.url("/big"));
    ASSERT_EQ(101, stmt.step());
    stmt.finalize();

    engine->startRefresh(-1);
    expectOrderedRefresh(collectRefresh(), {8589934593LL}, true);
}

TEST_F(EngineTest, RefreshThatQueuesNothingStillEnds)
{
    const folder_id_t empty = addFolder(-1, "Empty", {});
    const struct {
        const char *name;
        std::function<void()> start;
    } cases[] = {
        {"emptyFolder", [&] { engine->startRefresh(empty); }},
        {"missingFolder", [&] { engine->startRefresh(empty + 100); }},
        {"emptyLibrary", [&] { engine->startRefresh(-1); }},
        {"emptyFolderTree", [&] { EXPECT_EQ(0u, engine->refreshFolderTree(empty)); }},
    };
    for (const auto &c : cases) {
        c.start();
        std::vector<Event> events = collectRefresh();
        ASSERT_EQ(1u, events.size()) << c.name;
        EXPECT_EQ(Event::queuedAll, events[0].kind) << c.name;
        EXPECT_EQ(0, events[0].value) << c.name;
    }
}

// The refresh thread cannot read the library (its file was replaced by one that is no database): the
// refresh says why and ends, and nothing was queued.
TEST_F(EngineTest, ARefreshWhoseDatabaseWorkFailsSaysSoAndEnds)
{
    addChannel("kept");
    const std::string database = engine->database().get_path();
    engine->database().close();
    for (const char *suffix : {"-wal", "-shm"})
        std::filesystem::remove(database + suffix);
    {
        std::ofstream garbage(database, std::ios::binary | std::ios::trunc);
        garbage << std::string(8192, 'Z');
    }
    engine->startRefresh(-1);
    const std::vector<Event> events = collectRefresh();
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(Event::failed, events[0].kind);
    EXPECT_EQ(SQLITE_NOTADB, events[0].value & 0xff);
    EXPECT_EQ(Event::queuedAll, events[1].kind);
    EXPECT_EQ(0, events[1].value);
    EXPECT_EQ(0, server.totalHits());
}

TEST_F(EngineTest, StopEndsARefreshInProgress)
{
    std::vector<channel_id_t> cids;
    for (int i = 0; i < 3; ++i)
        cids.push_back(addChannel("slow" + std::to_string(i), true));
    engine->startRefresh(-1);
    while (server.hits("/slow") == 0)
        std::this_thread::sleep_for(5ms);
    engine->stop();

    std::vector<Event> events = collectRefresh();
    for (const Event &event : events) {
        if (event.kind == Event::delivered) {
            EXPECT_EQ(ChannelUpdateJob::cancelled, event.result) << event.value;
        }
    }
    EXPECT_EQ(0, events.back().value);
    // Nothing was stored for the cancelled channels.
    for (channel_id_t cid : cids) {
        ZdbItems items;
        engine->database().get_items(cid, items);
        EXPECT_TRUE(items.empty());
    }
}

// Another program holds the database: with the write lock the jobs wait to store what they fetched; with
// the whole file the refresh thread waits to read the channels, and the workers to open it. Stop returns
// at once either way, and the refresh is over within a second, every job cancelled.
TEST_F(EngineTest, RefreshStoppedWhileAnotherProcessHoldsTheLockIsIdleWithinASecond)
{
    const std::string database = engine->database().get_path();
    for (const char *mode : {"write", "exclusive"}) {
        SCOPED_TRACE(mode);
        std::vector<channel_id_t> cids;
        for (int i = 0; i < 3; ++i)
            cids.push_back(addChannel(std::string(mode) + std::to_string(i)));
        engine->database().close(); // the window has no statement open meanwhile
        auto lock = std::make_unique<OtherProcessLock>(database, mode);
        ASSERT_TRUE(lock->locked());
        const int served = server.hits("/" + std::string(mode) + "0");

        engine->startRefresh(-1);
        if (std::string(mode) == "write") {
            // Fetched: the jobs now wait for the lock to store the items.
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (server.hits("/" + std::string(mode) + "2") == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(5ms);
        }
        std::this_thread::sleep_for(200ms);
        const auto stopped = std::chrono::steady_clock::now();
        engine->stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 500ms) << "Stop waited for the database";
        const std::vector<Event> events = collectRefresh();
        EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s)
            << "the refresh was not idle within a second";
        for (const Event &event : events) {
            if (event.kind == Event::delivered) {
                EXPECT_EQ(ChannelUpdateJob::cancelled, event.result) << event.value;
            }
        }
        if (std::string(mode) == "exclusive") {
            EXPECT_EQ(served, server.hits("/" + std::string(mode) + "0")) << "a channel was fetched";
        }
        lock.reset();
        engine->database().open();
    }
}

// The check of a channel's logo decodes it: the pixels count against the pool's byte budget, not only the
// few bytes that came in, and are given back when the job ends.
TEST_F(EngineTest, ALogosDecodedPixelsCountAgainstTheByteBudget)
{
    server.serve("/logo.bmp", emptyRle8Bmp(1024, 1024), "image/bmp");
    server.serve("/pictured",
                 "<?xml version='1.0'?><rss version='2.0'><channel><title>Pictured</title>"
                 "<image><url>" +
                     server.url("/logo.bmp") +
                     "</url></image>"
                     "<item><title>One</title><link>http://127.0.0.1/1</link></item></channel></rss>");
    ZdbChannel channel("Pictured", "", server.url("/pictured"), "");
    const channel_id_t cid = engine->database().add_channel(channel);
    ThreadPool pool(1, 1ull << 30);
    MessageQueue results;
    pool.queue(std::make_unique<ChannelUpdateJob>(cid, results.target(), engine->database().get_path()));
    std::optional<Message> message = results.waitNext(60s);
    ASSERT_TRUE(message);
    auto job = message->takePayload<ChannelUpdateJob>();
    ASSERT_TRUE(job);
    EXPECT_EQ(ChannelUpdateJob::finished, job->result());
    EXPECT_EQ(1, server.hits("/logo.bmp"));
    EXPECT_GE(pool.byteBudget().peak(), 1024u * 1024u * 4u);
    EXPECT_EQ(pool.byteBudget().inUse(), 0u);
}

// Documents far over the pool's byte budget: each job waits its turn for memory and none fails; the
// bytes counted at once stay within the budget plus what one job holds.
TEST_F(EngineTest, JobsOverTheByteBudgetWaitTheirTurnAndAllFinish)
{
    std::string big = "<?xml version='1.0'?><rss version='2.0'><channel><title>Big</title>";
    for (int i = 0; big.size() < 200000; ++i)
        big += "<item><title>Item " + std::to_string(i) + "</title><link>http://127.0.0.1/" +
               std::to_string(i) + "</link><description>" + std::string(200, 'd') + "</description></item>";
    big += "</channel></rss>";
    constexpr std::uint64_t budget = 64 * 1024;
    ThreadPool small(4, budget);
    MessageQueue results;
    std::vector<channel_id_t> cids;
    for (int i = 0; i < 6; ++i) {
        server.serve("/big" + std::to_string(i), big);
        ZdbChannel channel("Big " + std::to_string(i), "", server.url("/big" + std::to_string(i)), "");
        cids.push_back(engine->database().add_channel(channel));
    }
    for (channel_id_t cid : cids)
        small.queue(std::make_unique<ChannelUpdateJob>(cid, results.target(), engine->database().get_path()));
    for (std::size_t i = 0; i < cids.size(); ++i) {
        std::optional<Message> message = results.waitNext(60s);
        ASSERT_TRUE(message);
        auto job = message->takePayload<ChannelUpdateJob>();
        ASSERT_TRUE(job);
        EXPECT_EQ(ChannelUpdateJob::finished, job->result()) << job->channelId();
        EXPECT_EQ(zandrel::DownloadResult::Ok, job->downloadResult()) << job->channelId();
        EXPECT_GT(job->newItemCount(), 100) << job->channelId();
    }
    const std::uint64_t oneJob = big.capacity() * (2 + ChannelUpdateJob::costPerDocumentByte) + (1u << 20);
    EXPECT_LE(small.byteBudget().peak(), budget + oneJob);
    EXPECT_EQ(small.byteBudget().inUse(), 0u);
}

TEST_F(EngineTest, DestroyingTheEngineEndsItsRefreshAndThePool)
{
    for (int i = 0; i < 3; ++i)
        addChannel("slow" + std::to_string(i), true);
    engine->startRefresh(-1);
    while (server.hits("/slow") == 0)
        std::this_thread::sleep_for(5ms);
    engine.reset();
    EXPECT_EQ(0u, pool.jobCount());
    // The pool takes no more work.
    pool.queue(std::make_unique<ChannelUpdateJob>(1, queue.target(), (home.home() / "zandrel.db").string()));
    EXPECT_EQ(0u, pool.jobCount());
}

// The window hands an item's visited mark off while another program holds the write lock: the hand-off
// returns at once, and the mark is not lost when the program closes meanwhile: shutdown() makes it once
// the lock is free.
TEST_F(EngineTest, AWriteHandedOffWhileAnotherProcessHoldsTheLockIsMadeBeforeShutdownEnds)
{
    const channel_id_t cid = addChannel("daily");
    const item_id_t iid = engine->database().insert(
        ZdbItem(cid, "Story", "", "http://127.0.0.1/story", std::time(nullptr)), cid);
    const std::string database = engine->database().get_path();
    engine->database().close();
    auto lock = std::make_unique<OtherProcessLock>(database, "write");
    ASSERT_TRUE(lock->locked());
    const auto handed = std::chrono::steady_clock::now();
    engine->postWrite([iid](Zdb &db) { db.set_visited(iid, true); });
    EXPECT_LT(std::chrono::steady_clock::now() - handed, 100ms) << "the hand-off waited for the lock";
    std::thread letGo([&lock] {
        std::this_thread::sleep_for(500ms);
        lock.reset();
    });
    engine->shutdown();
    letGo.join();
    Zdb reader(database);
    reader.open();
    ZdbItem item;
    ASSERT_TRUE(reader.get_item(iid, item));
    EXPECT_TRUE(item.get_visited()) << "the mark was lost at exit";
}

// A write handed off that fails (a full disk) comes back to the window with its code and error, so that the
// window tells it as it tells its own.
TEST_F(EngineTest, AWriteHandedOffThatFailsComesBackAsWriteFailed)
{
    engine->postWrite([](Zdb &) { throw ZdbException(SQLITE_FULL, "database or disk is full"); });
    std::optional<Message> message = queue.waitNext(10s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->id, engineMessage);
    EXPECT_EQ(message->wParam, Engine::writeFailed);
    EXPECT_EQ(message->lParam, SQLITE_FULL);
    using Failure = zandrel::platform::ValuePayload<ZdbException>;
    const auto *failure = message->payloadAs<Failure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->value.get_code(), SQLITE_FULL);
    EXPECT_STREQ(failure->value.what(), "database or disk is full");
}

class SilentProgress : public IProgDlg {
public:
    void Show() override {}
    void Hide() override {}
    void SetRange(unsigned) override {}
    void SetPos(unsigned) override {}
    void Step() override {}
    void SetText(int) override {}
};

TEST_F(EngineTest, ConvertingAnOlderLibraryMovesTheScheduleToTheNewFolder)
{
    const auto folder = home.home() / "older";
    zandrel::test::writeFile(folder / "ZandrelLibrary.xml", R"(<ZandrelLibrary>
  <NetChannel id="1" name="One" uri="http://one.test/"/>
  <LibFolder id="3" folderName="Three"/><LibFolder id="4" folderName="Four"><ChannelId>1</ChannelId></LibFolder>
</ZandrelLibrary>)");
    Prefs::instance().loadFrom(home.home() / "zandrel.ini");
    ScheduleSettings schedule = Prefs::instance().schedule();
    schedule.setWhat(ScheduleSettings::whatFolder);
    schedule.setFolder(4);
    Prefs::instance().setSchedule(schedule);

    engine->database().close();
    std::filesystem::remove(engine->database().get_path());
    SilentProgress progress;
    engine->convertOlderLibrary(progress, OlderLibraryFiles::inFolder(folder.string()));

    folder_ids_t fids;
    engine->database().get_folder_ids(fids);
    ASSERT_EQ(2u, fids.size());
    const folder_id_t four = *fids.rbegin();
    ZdbFolder record;
    ASSERT_TRUE(engine->database().get_folder(four, record));
    EXPECT_EQ("Four", record.get_name());
    EXPECT_EQ(four, Prefs::instance().schedule().folder());
    // The preferences file says so too.
    Prefs::instance().loadFrom(home.home() / "zandrel.ini");
    EXPECT_EQ(four, Prefs::instance().schedule().folder());
    Prefs::instance().loadFrom({});
}

} // namespace
