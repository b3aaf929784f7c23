#include "tests/model/db/zdb_test_db.h"

#include <sqlite3.h>

#include <set>
#include <string>

using zandrel::test::ZdbTest;

namespace {

class ZdbRefresh : public ZdbTest {};

} // namespace

TEST_F(ZdbRefresh, WritesOnlyWhatTheRefreshChangedAndKeepsEditsMadeMeanwhile)
{
    const channel_id_t cid = addChannel("feed");
    const ZdbChannel loaded = read(cid);

    // The refresh's copy: feed fields, validators, document, icon and status.
    ZdbChannel refreshed = loaded;
    refreshed.set_name("Feed title");
    refreshed.set_descr("about");
    refreshed.set_site_url("http://site.test/");
    refreshed.set_type(ChannelType::Atom);
    refreshed.set_interval(900);
    refreshed.set_updated(1700000000);
    refreshed.set_published(1690000000);
    refreshed.set_etag("\"e\"");
    refreshed.set_last_mod("Mon, 01 Jan 2024 00:00:00 GMT");
    refreshed.set_raw("<feed/>");
    refreshed.set_icon({1, 2, 3});
    refreshed.set_icon_url("http://site.test/favicon.ico");
    refreshed.set_icon_mime_type("image/x-icon");
    refreshed.set_logo({4, 5});
    refreshed.set_status(ChannelStatus::UpToDate);

    // Meanwhile the user edits the channel on another connection.
    ZdbChannel edit = loaded;
    edit.set_url("http://moved.test/feed");
    edit.set_ignore_interval(true);
    edit.set_keep(86400);
    edit.set_login("me");
    edit.set_password("pw");
    edit.set_sortcol("title");
    edit.set_charset("windows-1251");
    edit.set_rating(5);
    {
        Zdb other(dbPath());
        other.open();
        other.update(edit);
    }

    db.update_refreshed(loaded, refreshed);
    const ZdbChannel stored = read(cid);
    ZdbChannel expected = refreshed;
    expected.set_url(edit.get_url());
    expected.set_ignore_interval(true);
    expected.set_keep(86400);
    expected.set_login("me");
    EXPECT_EQ(stored.get_password(), "pw");
    expected.set_stored_password(stored.get_stored_password());
    expected.set_sortcol("title");
    expected.set_charset("windows-1251");
    expected.set_rating(5);
    EXPECT_EQ(expected, stored);
}

TEST_F(ZdbRefresh, FeedNamesAChannelOnlyWhileTheStoredRowDoesNotProtectIt)
{
    struct Case {
        bool protectedMeanwhile;
        bool refreshRenames;
        const char *expected;
    };
    const Case cases[] = {
        {false, true, "From feed"},
        {true, true, "User's"},
        // The refresh did not touch the name: a rename made meanwhile stands, protected or not.
        {false, false, "User's"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        const channel_id_t cid = addChannel("feed");
        const ZdbChannel loaded = read(cid);
        ZdbChannel refreshed = loaded;
        if (c.refreshRenames)
            refreshed.set_name("From feed");
        ZdbChannel edit = loaded;
        edit.set_name("User's");
        edit.set_name_prot(c.protectedMeanwhile);
        db.update(edit);
        db.update_refreshed(loaded, refreshed);
        EXPECT_EQ(c.expected, read(cid).get_name());
        EXPECT_EQ(c.protectedMeanwhile, read(cid).get_name_prot());
    }
}

TEST_F(ZdbRefresh, AnUnchangedRecordWritesNothing)
{
    const channel_id_t cid = addChannel("feed");
    ZdbChannel loaded = read(cid);
    loaded.set_status(ChannelStatus::UpToDate);
    db.update(loaded);
    loaded = read(cid);
    const int before = sqlite3_total_changes(db.get_handle());
    db.update_refreshed(loaded, loaded);
    EXPECT_EQ(sqlite3_total_changes(db.get_handle()), before) << "a refresh that changed nothing wrote";
    EXPECT_EQ(loaded, read(cid));

    // A changed status alone is written.
    ZdbChannel failed = loaded;
    failed.set_status(ChannelStatus::Failed);
    db.update_refreshed(loaded, failed);
    EXPECT_EQ(read(cid).get_status(), static_cast<int>(ChannelStatus::Failed));

    // A record whose row is gone: nothing to write, no failure.
    db.delete_channel(cid);
    EXPECT_NO_THROW(db.update_refreshed(loaded, loaded));
}

TEST_F(ZdbRefresh, PurgeSparesDeletedItemsTheFeedStillCarries)
{
    const channel_id_t cid = addChannel("feed");
    const std::time_t now = std::time(nullptr);
    const std::time_t old = now - 40 * 86400;
    struct Row {
        const char *title;
        std::time_t time;
        bool deleted;
        bool inFeed;
        bool remains;
    };
    const Row rows[] = {
        {"old deleted, gone from the feed", old, true, false, false},
        {"old deleted, still in the feed", old, true, true, true},
        {"old, not deleted", old, false, false, true},
        {"recent deleted", now - 86400, true, false, true},
        {"deleted without a time", -1, true, false, true},
    };
    std::set<std::string> feed;
    for (const auto &row : rows) {
        const item_id_t iid = addItem(cid, row.title, row.time);
        if (row.deleted)
            db.set_deleted(cid, iid, true);
        if (row.inFeed)
            feed.insert(row.title);
    }
    const int undeleted = db.items_in_channel(cid);
    db.purge_channel(cid, feed);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        SQLiteStmt stmt(db.get_handle(), "SELECT count() FROM items WHERE title = ?");
        stmt.bind(1, row.title);
        ASSERT_TRUE(stmt.next_row());
        EXPECT_EQ(row.remains ? 1 : 0, stmt.column_int(0));
    }
    EXPECT_EQ(undeleted, db.items_in_channel(cid));
}

TEST_F(ZdbRefresh, PurgeKeepTimesOutOfRangeMeanTheDefault)
{
    struct Case {
        int keep;
        std::time_t age;
        bool purged;
    };
    const Case cases[] = {
        {-86400, 86400 * 2, false}, // a negative keep is the 30 days' default, never "at once"
        {0, 86400 * 29, false},     {0, 86400 * 31, true},
        {86400, 86400 * 2, true},   {std::numeric_limits<int>::max(), 86400 * 3650, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keep);
        const channel_id_t cid = addChannel("feed");
        ZdbChannel channel = read(cid);
        channel.set_keep(c.keep);
        db.update(channel);
        const item_id_t iid = addItem(cid, "x", std::time(nullptr) - c.age);
        db.set_deleted(cid, iid, true);
        db.purge_channel(cid, {});
        ZdbItem item;
        EXPECT_EQ(!c.purged, db.get_item(iid, item));
    }
}
