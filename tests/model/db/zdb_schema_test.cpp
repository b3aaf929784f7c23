#include "model/db/zdb_creator.h"
#include "platform/secret_store.h"
#include "tests/model/db/zdb_test_db.h"

#include <sqlite3.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace zandrel::test {
namespace {

// Every table, index and trigger of the file with its SQL text, in a stable order.
std::vector<std::string> schemaOf(Zdb &db)
{
    SQLiteStmt stmt(db.get_handle(),
                    "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master "
                    "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
    std::vector<std::string> rows;
    while (stmt.next_row()) {
        rows.push_back(stmt.column_string(0));
    }
    return rows;
}

std::vector<std::string> columnsOf(Zdb &db, const std::string &table)
{
    SQLiteStmt stmt(db.get_handle(), "SELECT name FROM pragma_table_info(?)");
    stmt.bind(1, table);
    std::vector<std::string> names;
    while (stmt.next_row()) {
        names.push_back(stmt.column_string(0));
    }
    return names;
}

void exec(Zdb &db, const char *sql)
{
    ASSERT_EQ(sqlite_exec(db.get_handle(), sql), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db.get_handle());
}

using ZdbSchema = ZdbTest;

TEST_F(ZdbSchema, NewFileHasEveryTableIndexAndTrigger)
{
    std::vector<std::string> names;
    SQLiteStmt stmt(
        db.get_handle(),
        "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (stmt.next_row()) {
        names.push_back(stmt.column_string(0));
    }
    std::vector<std::string> expected{"table props",
                                      "table folders",
                                      "table channels",
                                      "table tags",
                                      "table folder_channels",
                                      "table ftags",
                                      "table ctags",
                                      "table items",
                                      "index unique_item_index",
                                      "table history",
                                      "trigger fk_fc_delfolder",
                                      "trigger fk_fc_delchannel",
                                      "trigger fk_fc_deltag",
                                      // added by the patches that follow the created schema
                                      "index folder_channels_cid_ix",
                                      "index channels_tail_ix"};
    EXPECT_EQ(names, expected);

    std::vector<std::string> channel_columns = columnsOf(db, "channels");
    ASSERT_EQ(channel_columns.size(), 34u);
    EXPECT_EQ(channel_columns[28], "charset");
    EXPECT_EQ(channel_columns[29], "num_items");
    EXPECT_EQ(channel_columns[30], "ignore_interval");
    EXPECT_EQ(channel_columns[31], "icon_mime_type");
    EXPECT_EQ(channel_columns[32], "icon_checked");
    EXPECT_EQ(channel_columns[33], "logo_checked");

    // The file runs in WAL mode.
    EXPECT_EQ(text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(columnsOf(db, "folders").size(), 14u);
    EXPECT_EQ(columnsOf(db, "items").size(), 19u);

    // The props table holds exactly the version.
    EXPECT_EQ(scalar("SELECT count() FROM props"), 1);
    EXPECT_EQ(text("SELECT value FROM props WHERE name = 'version'"), "1");
    EXPECT_EQ(db.get_prop_int64(Zdb::Prop::cur_fid), -1);
}

TEST_F(ZdbSchema, ReopeningChangesNothing)
{
    std::vector<std::string> before = schemaOf(db);
    for (int i = 0; i < 2; ++i) {
        db.close();
        db.open();
        EXPECT_EQ(schemaOf(db), before) << "after reopening " << i + 1 << " time(s)";
    }
    EXPECT_EQ(scalar("SELECT count() FROM props"), 1);
}

TEST_F(ZdbSchema, RecreateReplacesAnExistingFile)
{
    channel_id_t cid = addChannel("old");
    addItem(cid, "x");
    db.recreate();
    EXPECT_EQ(db.channel_count(), 0);
    EXPECT_EQ(scalar("SELECT count() FROM items"), 0);
    EXPECT_EQ(scalar("SELECT count() FROM props"), 1);
}

TEST_F(ZdbSchema, DeletingRowsFollowsTheTriggers)
{
    channel_id_t kept = addChannel("kept");
    channel_id_t gone = addChannel("gone");
    folder_id_t fid = db.add_folder(-1, "F");
    db.add_folder_channel(fid, kept);
    db.add_folder_channel(fid, gone);
    addItem(gone, "a");
    addItem(kept, "b");

    exec(db, ("DELETE FROM channels WHERE cid = " + std::to_string(gone)).c_str());
    EXPECT_EQ(scalar("SELECT count() FROM items WHERE cid = " + std::to_string(gone)), 0);
    EXPECT_EQ(scalar("SELECT count() FROM folder_channels WHERE cid = " + std::to_string(gone)), 0);

    exec(db, ("DELETE FROM folders WHERE fid = " + std::to_string(fid)).c_str());
    EXPECT_EQ(scalar("SELECT count() FROM folder_channels"), 0);
    EXPECT_EQ(db.channel_count(), 1);
    EXPECT_EQ(scalar("SELECT count() FROM items"), 1);
}

TEST_F(ZdbSchema, TwoItemsWithOneTitleAreAllowedByTheSchema)
{
    channel_id_t cid = addChannel("c");
    addItem(cid, "same");
    addItem(cid, "same");
    EXPECT_EQ(scalar("SELECT count() FROM items WHERE title = 'same'"), 2);
}

TEST_F(ZdbSchema, PropsKeepDecimalText)
{
    db.set_prop_int64(Zdb::Prop::cur_fid, 1234567890123LL);
    EXPECT_EQ(db.get_prop_int64(Zdb::Prop::cur_fid), 1234567890123LL);
    db.set_prop_int(Zdb::Prop::lib_sel_cid, -7);
    EXPECT_EQ(db.get_prop_int_or_unset(Zdb::Prop::lib_sel_cid), -7);
    EXPECT_EQ(text("SELECT value FROM props WHERE name = 'lib_sel_cid'"), "-7");

    struct {
        const char *stored;
        std::int64_t read;
    } cases[] = {{"  42abc", 42}, {"+5", 5}, {"abc", 0}, {"-12", -12}};
    for (const auto &c : cases) {
        db.set_prop(Zdb::Prop::cur_fid, c.stored);
        EXPECT_EQ(db.get_prop_int64(Zdb::Prop::cur_fid), c.read) << c.stored;
    }
}

TEST(ZdbOpen, UnopenableFileFailsLoudly)
{
    TempDir dir;
    Zdb db((dir.path() / "missing-folder" / "zandrel.db").string());
    try {
        db.open();
        FAIL() << "open succeeded";
    } catch (const ZdbException &e) {
        EXPECT_EQ(e.get_message(), "Error opening database");
        EXPECT_EQ(e.get_function(), "Zdb::open");
        EXPECT_EQ(e.get_file(), "zdb");
        EXPECT_NE(e.get_code(), 0);
    }
    EXPECT_FALSE(db.is_open());
}

TEST(ZdbOpen, FileTests)
{
    TempDir dir;
    Zdb db((dir.path() / "zandrel.db").string());
    EXPECT_FALSE(db.exists());
    EXPECT_EQ(db.file_size(), 0u);
    writeFile(dir.path() / "zandrel.db", "");
    EXPECT_FALSE(db.exists()) << "an empty file counts as missing";
    db.recreate();
    EXPECT_TRUE(db.exists());
    EXPECT_GT(db.file_size(), 0u);
    EXPECT_STREQ(Zdb::file_name(), "zandrel.db");
}

TEST(ZdbOpen, AFileThatIsNoDatabaseIsRefusedAndItsLogLeftAlone)
{
    TempDir dir;
    const std::filesystem::path path = dir.path() / "zandrel.db";
    for (const std::string &bytes :
         {std::string(4096, 'Z'), std::string(4096, '\0'), std::string("SQLite")}) {
        writeFile(path, bytes);
        writeFile(path.string() + "-wal", "what a log may hold");
        Zdb db(path.string());
        try {
            db.open();
            ADD_FAILURE() << "opened";
        } catch (const ZdbException &e) {
            EXPECT_EQ(e.get_code(), SQLITE_NOTADB);
            EXPECT_EQ(e.get_message(), "Error opening database");
        }
        db.close();
        EXPECT_EQ(readFile(path), bytes);
        EXPECT_EQ(readFile(path.string() + "-wal"), "what a log may hold");
        EXPECT_FALSE(std::filesystem::exists(path.string() + "-shm"));
    }
}

TEST(ZdbOpen, FileSizeCountsTheCommitsStillInTheWriteAheadLog)
{
    TempDir dir;
    const std::filesystem::path path = dir.path() / "zandrel.db";
    Zdb db(path.string());
    db.recreate();
    const channel_id_t cid = db.add_new_channel("c", "http://example.com/c");
    for (int i = 0; i < 200; ++i)
        db.insert(
            ZdbItem(cid, "title " + std::to_string(i), std::string(2000, 's'), "http://example.com/", i),
            cid);
    const std::uintmax_t wal = std::filesystem::file_size(path.string() + "-wal");
    ASSERT_GT(wal, 200u * 2000u) << "the items sit in the log until a checkpoint";
    EXPECT_EQ(db.file_size(), std::filesystem::file_size(path) + wal);
    db.close(); // the last connection copies the log into the file and removes it
    ASSERT_FALSE(std::filesystem::exists(path.string() + "-wal"));
    EXPECT_EQ(db.file_size(), std::filesystem::file_size(path));
    EXPECT_GT(db.file_size(), 200u * 2000u);
}

TEST(ZdbCreatorFailure, StopsWithTheStepsMessage)
{
    TempDir dir;
    Zdb db((dir.path() / "zandrel.db").string());
    db.open();
    ASSERT_EQ(sqlite_exec(db.get_handle(), "CREATE TABLE channels (x)"), SQLITE_OK);
    try {
        ZdbCreator(db).create_all();
        FAIL() << "creation succeeded over an existing table";
    } catch (const ZdbException &e) {
        EXPECT_EQ(e.get_message(), "Error creating channels table");
        EXPECT_EQ(e.get_file(), "zdbcreat");
        EXPECT_EQ(e.get_function(), "ZdbCreator::create_channels_table");
        EXPECT_EQ(e.get_code(), SQLITE_ERROR);
    }
}

// The layout of a file made by an older release: `channels` ends with `charset`, `folders` has no
// count, and the items carry no (cid, title) index.
const char *const older_schema[] = {
    "CREATE TABLE props (name TEXT NOT NULL PRIMARY KEY, value TEXT);",
    "CREATE TABLE folders (fid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, type INTEGER NOT NULL "
    "DEFAULT 0, exp LOGICAL NOT NULL DEFAULT FALSE, icon_index INTEGER, parent_fid INTEGER NOT NULL DEFAULT "
    "-1, "
    "parent_order INTEGER, level INTEGER NOT NULL DEFAULT 0, lineage TEXT NOT NULL DEFAULT '/', sel_cid "
    "INTEGER "
    "DEFAULT -1, sortcol TEXT, sortord INTEGER NOT NULL DEFAULT 0, data TEXT)",
    "CREATE TABLE channels (cid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, name_prot INTEGER NOT "
    "NULL DEFAULT 0, descr TEXT, url TEXT NOT NULL, site_url TEXT, logo_url TEXT, logo BLOB, data TEXT, type "
    "INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT -1, published TIMESTAMP, updated TIMESTAMP, "
    "accessed TIMESTAMP, access_count INTEGER NOT NULL DEFAULT 0, interval INTERVAL, keep INTERVAL, icon_url "
    "TEXT, icon_index INTEGER, icon BLOB, etag TEXT, last_mod TEXT,status INTEGER NOT NULL DEFAULT 0,raw "
    "TEXT,sortcol TEXT,sortord INTEGER NOT NULL DEFAULT 0, login TEXT, password TEXT, charset TEXT)",
    "CREATE TABLE tags (tid INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL)",
    "CREATE TABLE folder_channels (fid INTEGER NOT NULL REFERENCES folders(fid) ON DELETE CASCADE, cid "
    "INTEGER "
    "NOT NULL REFERENCES channels(cid) ON DELETE CASCADE, channel_order INTEGER NOT NULL, CONSTRAINT "
    "pk_folder_channels PRIMARY KEY (fid, cid))",
    "CREATE TABLE ftags (fid INTEGER NOT NULL REFERENCES folders(fid) ON DELETE CASCADE, tid INTEGER NOT "
    "NULL "
    "REFERENCES tags(tid) ON DELETE CASCADE, CONSTRAINT pk_ftags PRIMARY KEY (fid, tid))",
    "CREATE TABLE ctags (cid INTEGER NOT NULL REFERENCES channels(cid) ON DELETE CASCADE, tid INTEGER NOT "
    "NULL "
    "REFERENCES tags(tid) ON DELETE CASCADE, CONSTRAINT pk_ctags PRIMARY KEY (cid, tid))",
    "CREATE TABLE items (iid INTEGER PRIMARY KEY AUTOINCREMENT, cid INTEGER NOT NULL, title TEXT, subtitle "
    "TEXT, uid TEXT, author_name TEXT, author_email TEXT, url TEXT NOT NULL, comments_url TEXT, "
    "comments_feed "
    "TEXT, time TIMESTAMP, visited LOGICAL NOT NULL DEFAULT 0, deleted LOGICAL NOT NULL DEFAULT 0, locked "
    "LOGICAL NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT -1, score INTEGER, encl_url TEXT, encl_loc "
    "TEXT, new LOGICAL NOT NULL DEFAULT 1)",
    "CREATE INDEX items_cid_ix ON items(cid)",
    "CREATE TABLE history (hash TEXT PRIMARY KEY UNIQUE)",
    "CREATE TRIGGER fk_fc_delchannel BEFORE DELETE ON channels FOR EACH ROW BEGIN   DELETE FROM "
    "folder_channels "
    "WHERE cid = OLD.cid;  DELETE FROM items WHERE cid = OLD.cid;  DELETE FROM ctags WHERE cid = "
    "OLD.cid;END;",
    "INSERT INTO props (name, value) VALUES ('version', 1)",
    "INSERT INTO props (name, value) VALUES ('cur_fid', 1)",
    "INSERT INTO folders (name, lineage) VALUES ('News', '/')",
    "INSERT INTO channels (name, url, updated, interval, password) "
    "VALUES ('Old channel', 'http://old.test/rss', '2007-03-14 09:26:53', 3600, 'plain-pw')",
    "INSERT INTO folder_channels (fid, cid, channel_order) VALUES (1, 1, 0)",
    "INSERT INTO items (cid, title, url, time) VALUES (1, 'first', 'http://old.test/1', '2007-03-14 "
    "09:00:00')",
    "INSERT INTO items (cid, title, url, deleted) VALUES (1, 'second', 'http://old.test/2', 1)",
    "INSERT INTO items (cid, title, url) VALUES (1, 'third', 'http://old.test/3')",
};

// A password an older release kept inside a channel's address moves into the protected password column
// when the file is opened; the address keeps no user information.
TEST(ZdbUpgrade, APasswordInAnOlderFilesAddressMovesIntoTheProtectedColumn)
{
    TempHome home;
    std::string path = (home.home() / "zandrel.db").string();
    {
        Zdb raw(path);
        raw.open();
        for (const char *sql : older_schema) {
            exec(raw, sql);
        }
        exec(raw,
             "INSERT INTO channels (name, url) VALUES ('Private', 'http://alice:s3cr%40t@old.test/private')");
    }

    Zdb db(path);
    db.open();
    SQLiteStmt urls(db.get_handle(), "SELECT url, login, password FROM channels WHERE name = 'Private'");
    ASSERT_TRUE(urls.next_row());
    EXPECT_EQ(urls.column_string(0), "http://old.test/private");
    EXPECT_EQ(urls.column_string(1), "alice");
    EXPECT_TRUE(zandrel::platform::isProtectedSecret(urls.column_string(2)));
    ZdbChannel channel;
    ASSERT_TRUE(db.get_channel(2, channel));
    EXPECT_EQ(channel.get_password(), "s3cr@t");
    ASSERT_TRUE(db.get_channel(1, channel));
    EXPECT_EQ(channel.get_url(), "http://old.test/rss");
    EXPECT_EQ(channel.get_password(), "plain-pw") << "a channel without user information is left as it was";
}

TEST(ZdbUpgrade, OlderFileGetsTheNewColumnsAndKeepsItsRows)
{
    TempHome home;
    std::string path = (home.home() / "zandrel.db").string();
    {
        Zdb raw(path);
        raw.open(); // an empty file: nothing to upgrade yet
        for (const char *sql : older_schema) {
            exec(raw, sql);
        }
    }

    Zdb db(path);
    db.open();
    std::vector<std::string> columns = columnsOf(db, "channels");
    ASSERT_EQ(columns.size(), 34u);
    EXPECT_EQ(columns[29], "num_items");
    EXPECT_EQ(columns[30], "ignore_interval");
    EXPECT_EQ(columns[31], "icon_mime_type");
    EXPECT_EQ(columns[32], "icon_checked");
    EXPECT_EQ(columns[33], "logo_checked");
    EXPECT_EQ(columnsOf(db, "folders").back(), "num_items");
    for (const auto &[name, present] : {std::pair{"unique_item_index", 1},
                                        {"folder_channels_cid_ix", 1},
                                        {"channels_tail_ix", 1},
                                        {"items_cid_ix", 0}}) {
        SQLiteStmt index(db.get_handle(), "SELECT count() FROM sqlite_master WHERE name = ?");
        index.bind(1, name);
        ASSERT_TRUE(index.next_row());
        EXPECT_EQ(index.column_int(0), present) << name;
    }

    ZdbChannel channel;
    ASSERT_TRUE(db.get_channel(1, channel));
    EXPECT_EQ(channel.get_name(), "Old channel");
    EXPECT_EQ(channel.get_updated(), 1173864413);
    EXPECT_EQ(channel.get_interval(), 3600);
    EXPECT_FALSE(channel.get_ignore_interval());
    EXPECT_EQ(channel.get_icon_mime_type(), "");
    EXPECT_EQ(channel.get_password(), "plain-pw") << "a plain password of an older file reads as it is";

    // The counts added by the upgrade are not yet counted; the first read counts and stores them.
    EXPECT_EQ(db.cache_get_items_in_channel(1), -1);
    EXPECT_EQ(db.cache_get_item_count(1), -1);
    EXPECT_EQ(db.items_in_channel(1), 2);
    EXPECT_EQ(db.cache_get_items_in_channel(1), 2);
    EXPECT_EQ(db.item_count(folder_id_t{1}), 2);
    EXPECT_EQ(db.cache_get_item_count(1), 2);
    EXPECT_EQ(db.item_count(), 2);
    EXPECT_EQ(db.get_cur_fid(), 1);

    ZdbItems items;
    EXPECT_EQ(db.get_items(1, items), 2);

    // Upgrading once more changes nothing.
    db.close();
    db.open();
    EXPECT_EQ(columnsOf(db, "channels").size(), 34u);
    EXPECT_EQ(db.items_in_channel(1), 2);
}

TEST(ZdbUpgrade, FailingPatchStopsTheOpen)
{
    TempDir dir;
    std::string path = (dir.path() / "zandrel.db").string();
    {
        Zdb raw(path);
        raw.open();
        // An items table without titles cannot take the (cid, title) index: the patch must fail loudly.
        exec(raw, "CREATE TABLE items (iid INTEGER PRIMARY KEY, cid INTEGER)");
    }
    Zdb db(path);
    try {
        db.open();
        FAIL() << "open succeeded";
    } catch (const ZdbException &e) {
        EXPECT_EQ(e.get_function(), "Zdb::upgrade");
        EXPECT_NE(e.get_code(), 0);
    }
    EXPECT_FALSE(db.is_open());
}

} // namespace
} // namespace zandrel::test
