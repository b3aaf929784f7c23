/*
 * Tests how Zdb stores and reads channels, using the ZdbTest fixture's db plus its scalar and text
 * helpers to look at raw column values. fullChannel fills every field with quotes, SQL fragments,
 * non-ASCII and binary bytes, so a round trip checks escaping and blob handling. Other tests cover
 * reads that skip the large raw document, stored forms of times, blobs and passwords, clamping of
 * out-of-range numbers, and deletion with its effect on items, folder links and cached counts.
 */
#include "platform/secret_store.h"
#include "tests/model/db/zdb_test_db.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <map>
#include <stdexcept>

namespace zandrel::test {
namespace {

// A channel with every field set; the values carry quotes, semicolons and SQL comment markers so
// that any unescaped text would break or change the statement.
ZdbChannel fullChannel()
{
    ZdbChannel c("It's a \"name\"; DROP TABLE items; --", "Descr with 'quotes'",
                 "http://feeds.test/rss?a=1&b='2'", "http://site.test/");
    c.set_name_prot(true);
    c.set_logo_url("http://site.test/logo.png");
    c.set_logo({0, 1, 2, 255, 0});
    c.set_data("<parsedef a='1'>\xc3\xa9</parsedef>");
    c.set_type(ChannelType::Qel);
    c.set_rating(4);
    c.set_published(1173864413);
    c.set_updated(1173864500);
    c.set_accessed(1173864600);
    c.set_access_count(17);
    c.set_interval(3600);
    c.set_ignore_interval(true);
    c.set_keep(86400 * 7);
    c.set_icon_url("http://site.test/favicon.ico");
    c.set_icon_index(3);
    c.set_icon({9, 8, 7});
    c.set_icon_mime_type("image/x-icon");
    c.set_etag("\"abc;def'\"");
    c.set_last_mod("Wed, 14 Mar 2007 09:26:53 GMT");
    c.set_status(ChannelStatus::UpToDate);
    // sizeof raw - 1 keeps the embedded NUL and the 0xff byte and drops only the terminator;
    // building the string from the pointer alone would stop at the NUL.
    const char raw[] = "<rss>\0binary\xff</rss>";
    c.set_raw(std::string(raw, sizeof raw - 1));
    c.set_sortcol("time");
    c.set_sortord(0);
    c.set_login("user'; --");
    c.set_password("pa'ss;word");
    c.set_charset("windows-1251");
    return c;
}

using ZdbChannelOps = ZdbTest;

TEST_F(ZdbChannelOps, AddedChannelReadsBackWithEveryField)
{
    ZdbChannel channel = fullChannel();
    // add_channel returns a positive new id and also writes it into the channel passed in.
    channel_id_t cid = db.add_channel(channel);
    EXPECT_GT(cid, 0);
    EXPECT_EQ(channel.get_cid(), cid);

    ZdbChannel read;
    ASSERT_TRUE(db.get_channel(cid, read));
    // A record read keeps the password as stored (protected); it reads back as it was set.
    EXPECT_TRUE(platform::isProtectedSecret(read.get_stored_password()));
    EXPECT_EQ(read.get_password(), "pa'ss;word");
    // The stored form of the password differs from what was set, so it is copied over before
    // comparing whole records.
    channel.set_stored_password(read.get_stored_password());
    EXPECT_EQ(read, channel);

    ZdbChannels all;
    EXPECT_EQ(db.get_all_channels(all), 1);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0], channel);
    // The name holds "DROP TABLE items"; the items table still answering count() shows the text
    // was bound as data.
    EXPECT_EQ(scalar("SELECT count() FROM items"), 0) << "quoted text was run as SQL";
}

// Pages a fresh connection reads from the file for the work given.
int pagesRead(const std::string &path, const std::function<void(Zdb &)> &work)
{
    Zdb fresh(path);
    fresh.open();
    int before = 0;
    int highest = 0;
    // A fresh connection starts with an empty page cache. The cumulative cache-miss count (reset
    // flag 0) is taken before and after the work, and the difference is the pages read from the
    // file.
    sqlite3_db_status(fresh.get_handle(), SQLITE_DBSTATUS_CACHE_MISS, &before, &highest, 0);
    work(fresh);
    int after = 0;
    sqlite3_db_status(fresh.get_handle(), SQLITE_DBSTATUS_CACHE_MISS, &after, &highest, 0);
    return after - before;
}

// A channel's document fills hundreds of overflow pages after the columns before it and before those
// that follow it; the record without it, its count, the count of channels and every channel's count are
// read without touching one of them, and give the values the full record holds.
TEST_F(ZdbChannelOps, ReadsWithoutTheDocumentNeverWalkIt)
{
    ZdbChannel channel = fullChannel();
    // A 1 MiB raw document, so the row spans hundreds of overflow pages.
    channel.set_raw(std::string(1 << 20, 'd'));
    const channel_id_t cid = db.add_channel(channel);
    addItem(cid, "one");
    addItem(cid, "two");
    db.items_in_channel(cid);
    ZdbChannel full;
    ASSERT_TRUE(db.get_channel(cid, full));
    // Closed so that each measurement below opens its own connection and reads from the file.
    db.close();

    // A full read must exceed 250 misses, which shows that the bound of 20 below would catch any
    // walk through the document.
    ASSERT_GT(pagesRead(dbPath(), [&](Zdb &fresh) { fresh.get_channel(cid, full); }), 250)
        << "the measure sees the document's pages";
    ZdbChannel without;
    int count = 0;
    int channels = 0;
    std::map<channel_id_t, int> counts;
    std::vector<std::pair<channel_id_t, int>> flat;
    const int pages = pagesRead(dbPath(), [&](Zdb &fresh) {
        EXPECT_TRUE(fresh.get_channel_without_raw(cid, without));
        count = fresh.items_in_channel(cid);
        channels = fresh.channel_count();
        fresh.get_channel_counts(counts);
        fresh.get_channel_counts(flat);
    });
    EXPECT_LT(pages, 20);
    EXPECT_TRUE(without.get_raw().empty());
    // With raw copied back the records are equal, so the read without raw differs from the full
    // record only in raw.
    without.set_raw(full.get_raw());
    EXPECT_EQ(without, full);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(counts, (std::map<channel_id_t, int>{{cid, 2}}));
    EXPECT_EQ(flat, (std::vector<std::pair<channel_id_t, int>>{{cid, 2}}));
}

TEST_F(ZdbChannelOps, ChannelWithoutUrlIsRefused)
{
    // A channel with an empty url is refused before anything is inserted.
    ZdbChannel channel("name", "", "", "");
    EXPECT_THROW(db.add_channel(channel), std::invalid_argument);
    EXPECT_EQ(db.channel_count(), 0);
}

TEST_F(ZdbChannelOps, StoredValuesOfTimesBlobsAndRaw)
{
    struct {
        std::time_t published;
        std::time_t updated;
        const char *published_text;
        const char *updated_text;
    } cases[] = {{-1, 1173864413, "2007-03-14 09:26:53", "2007-03-14 09:26:53"},
                 {-1, -1, "", ""},
                 {0, 1173864413, "1970-01-01 00:00:00", "2007-03-14 09:26:53"}};
    for (const auto &c : cases) {
        ZdbChannel channel("n", "", "http://x/", "");
        channel.set_published(c.published);
        channel.set_updated(c.updated);
        channel_id_t cid = db.add_channel(channel);
        std::string where = " FROM channels WHERE cid = " + std::to_string(cid);
        EXPECT_EQ(text("SELECT published" + where), c.published_text);
        EXPECT_EQ(text("SELECT updated" + where), c.updated_text);
        // Unset logo and icon are stored as NULL, and unset raw as empty text rather than NULL.
        EXPECT_EQ(scalar("SELECT logo IS NULL AND icon IS NULL" + where), 1);
        EXPECT_EQ(scalar("SELECT typeof(raw) = 'text' AND raw = ''" + where), 1);
        ZdbChannel read;
        ASSERT_TRUE(db.get_channel(cid, read));
        EXPECT_FALSE(read.has_logo());
    }
}

TEST_F(ZdbChannelOps, MissingChannelLeavesTheRecordAlone)
{
    ZdbChannel record = fullChannel();
    ZdbChannel before = record;
    // For an unknown id get_channel returns false and leaves the record untouched; updating or
    // deleting that id does not throw.
    EXPECT_FALSE(db.get_channel(12345, record));
    EXPECT_EQ(record, before);
    record.set_cid(12345);
    EXPECT_NO_THROW(db.update(record));
    EXPECT_NO_THROW(db.delete_channel(12345));
}

TEST_F(ZdbChannelOps, PasswordIsStoredProtectedAndPlainOldValuesStillRead)
{
    // Passwords are stored in protected form and the plain text does not appear in the column.
    ZdbChannel channel("n", "", "http://x/", "");
    channel.set_password("hunter2");
    channel_id_t cid = db.add_channel(channel);
    std::string where = " FROM channels WHERE cid = " + std::to_string(cid);
    std::string stored = text("SELECT password" + where);
    EXPECT_TRUE(platform::isProtectedSecret(stored));
    EXPECT_EQ(stored.find("hunter2"), std::string::npos);

    // An older release wrote the password as it was; it reads unchanged and the next update protects it.
    std::string plain = "UPDATE channels SET password = 'old-plain' WHERE cid = " + std::to_string(cid);
    ASSERT_EQ(sqlite_exec(db.get_handle(), plain.c_str()), 0);
    ZdbChannel read;
    ASSERT_TRUE(db.get_channel(cid, read));
    EXPECT_EQ(read.get_password(), "old-plain");
    db.update(read);
    EXPECT_TRUE(platform::isProtectedSecret(text("SELECT password" + where)));
    ASSERT_TRUE(db.get_channel(cid, read));
    EXPECT_EQ(read.get_password(), "old-plain");

    // No password stays empty text.
    read.set_password("");
    db.update(read);
    EXPECT_EQ(text("SELECT password" + where), "");
}

// Values written straight into the table outside the int range: keep reads back whole as
// 3000000000, interval clamps to INT_MIN, and type 77 becomes Unknown.
TEST_F(ZdbChannelOps, OutOfRangeStoredNumbersDoNotWrap)
{
    channel_id_t cid = addChannel("c");
    std::string sql =
        "UPDATE channels SET keep = 3000000000, interval = -3000000000, type = 77 WHERE cid = " +
        std::to_string(cid);
    ASSERT_EQ(sqlite_exec(db.get_handle(), sql.c_str()), 0);
    ZdbChannel read;
    ASSERT_TRUE(db.get_channel(cid, read));
    // A history longer than 68 years is a valid keep time and reads back as stored.
    EXPECT_EQ(read.get_keep(), 3000000000LL);
    EXPECT_EQ(read.get_interval(), INT_MIN);
    EXPECT_EQ(read.get_type(), static_cast<int>(ChannelType::Unknown));
}

// Three channels with two items each plus one kept channel with one item make 7. f1 links all four
// channels, giving 7; f2 links only the kept one, giving 1.
TEST_F(ZdbChannelOps, DeletingChannelsTakesItemsLinksAndRecounts)
{
    folder_id_t f1 = db.add_folder(-1, "f1");
    folder_id_t f2 = db.add_folder(-1, "f2");
    channel_ids_t gone;
    for (const char *name : {"a", "b", "c"}) {
        channel_id_t cid = addChannel(name);
        gone.insert(cid);
        db.add_folder_channel(f1, cid);
        addItem(cid, "x");
        addItem(cid, "y");
    }
    channel_id_t kept = addChannel("kept");
    db.add_folder_channel(f1, kept);
    db.add_folder_channel(f2, kept);
    addItem(kept, "z");
    EXPECT_EQ(db.item_count(), 7);
    EXPECT_EQ(db.item_count(f1), 7);
    EXPECT_EQ(db.item_count(f2), 1);

    // Deleting the three removes their six items and three links to f1, leaving 1 item and the
    // kept channel's 2 links, with the cached counts updated to match.
    db.delete_channels(gone);
    EXPECT_EQ(db.channel_count(), 1);
    EXPECT_EQ(scalar("SELECT count() FROM items"), 1);
    EXPECT_EQ(scalar("SELECT count() FROM folder_channels"), 2);
    EXPECT_EQ(db.cache_get_item_count(f1), 1);
    EXPECT_EQ(db.cache_get_item_count(f2), 1);
    EXPECT_EQ(db.get_num_items(), 1);

    db.delete_channel(kept);
    EXPECT_EQ(db.cache_get_item_count(f1), 0);
    EXPECT_EQ(db.get_num_items(), 0);
}

TEST_F(ZdbChannelOps, ChannelsOfTheLibraryAndOfAFolder)
{
    channel_id_t a = addChannel("a");
    channel_id_t b = addChannel("b");
    channel_id_t c = addChannel("c");
    folder_id_t f = db.add_folder(-1, "f");
    db.add_folder_channel(f, b);

    channel_ids_t all;
    // Folder -1 stands for the whole library, so all three channels are returned in id order.
    EXPECT_EQ(db.get_channels(-1, all), 3);
    EXPECT_EQ(all, (channel_ids_t{a, b, c}));
    channel_ids_t in_folder{a}; // sets are added to, never cleared
    EXPECT_EQ(db.get_channels(f, in_folder), 1);
    EXPECT_EQ(in_folder, (channel_ids_t{a, b}));
}

} // namespace
} // namespace zandrel::test
