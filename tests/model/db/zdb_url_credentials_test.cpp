// A user name and password typed into a channel's address never reach the library in the clear: every
// road that writes an address stores it without them and moves them into the login and protected
// password columns. Checked with a plain SQLite connection of the test's own, as a backup or a sync of the
// file would see it.
#include "platform/secret_store.h"
#include "tests/model/db/zdb_test_db.h"

#include "model/db/zdb_channel_edit.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace zandrel::test {
namespace {

// Every text column of every channel row but the password, read by a connection of the test's own.
std::vector<std::string> clearTextOfChannels(const std::string &path)
{
    std::vector<std::string> texts;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(
                db, "SELECT name, descr, url, site_url, logo_url, icon_url, data, login FROM channels", -1,
                &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    if (const unsigned char *t = sqlite3_column_text(stmt, i))
                        texts.emplace_back(reinterpret_cast<const char *>(t));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return texts;
}

class ZdbUrlCredentials : public ZdbTest {
protected:
    void expectStoredApart(channel_id_t cid, const std::string &url, const std::string &login,
                           const std::string &password)
    {
        const std::string where = " FROM channels WHERE cid = " + std::to_string(cid);
        EXPECT_EQ(text("SELECT url" + where), url);
        EXPECT_EQ(text("SELECT login" + where), login);
        const std::string stored = text("SELECT password" + where);
        EXPECT_TRUE(platform::isProtectedSecret(stored)) << stored;
        EXPECT_EQ(read(cid).get_password(), password);
        for (const std::string &column : clearTextOfChannels(dbPath()))
            EXPECT_EQ(column.find(password), std::string::npos) << column;
    }
};

TEST_F(ZdbUrlCredentials, EveryRoadStoresTheAddressWithoutItsPassword)
{
    const std::string typed = "http://u:secretpw@h.test/f";
    struct Road {
        const char *name;
        std::function<channel_id_t(Zdb &)> store;
    };
    const std::vector<Road> roads = {
        {"add_new_channel", [&](Zdb &db) { return db.add_new_channel("A", typed); }},
        {"add_channel",
         [&](Zdb &db) {
             ZdbChannel channel("B", "", typed, "");
             const channel_id_t cid = db.add_channel(channel);
             EXPECT_EQ(channel.get_url(), "http://h.test/f") << "the caller's record keeps no password";
             EXPECT_EQ(channel.get_password(), "secretpw");
             return cid;
         }},
        {"update",
         [&](Zdb &db) {
             ZdbChannel channel("C", "", "http://h.test/f", "");
             db.add_channel(channel);
             channel.set_url(typed);
             db.update(channel);
             return channel.get_cid();
         }},
        {"update_properties",
         [&](Zdb &db) {
             ZdbChannel channel("D", "", "http://h.test/f", "");
             const channel_id_t cid = db.add_channel(channel);
             ZdbChannelEdit edit;
             edit.url = typed;
             db.update_properties(cid, edit);
             return cid;
         }},
        {"another program's row, then move_url_credentials",
         [&](Zdb &db) {
             SQLiteStmt insert(db.get_handle(), "INSERT INTO channels (name, url) VALUES ('E', ?)");
             insert.bind(1, typed);
             EXPECT_EQ(insert.step(), SQLITE_DONE);
             const channel_id_t cid = sqlite3_last_insert_rowid(db.get_handle());
             EXPECT_EQ(db.move_url_credentials(), 1);
             EXPECT_EQ(db.move_url_credentials(), 0) << "nothing left to move";
             return cid;
         }},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        expectStoredApart(road.store(db), "http://h.test/f", "u", "secretpw");
    }
}

TEST_F(ZdbUrlCredentials, EncodedUserInformationIsStoredDecodedAndOtherAddressesStayAsTheyAre)
{
    expectStoredApart(db.add_new_channel("A", "https://u%40x:p%3Aw%27d@h.test:8443/f?q=1#top"),
                      "https://h.test:8443/f?q=1#top", "u@x", "p:w'd");

    // A user name alone moves too; an "@" in the path or query is no user information.
    const channel_id_t userOnly = db.add_new_channel("B", "http://reader@h.test/f");
    EXPECT_EQ(text("SELECT url FROM channels WHERE cid = " + std::to_string(userOnly)), "http://h.test/f");
    EXPECT_EQ(text("SELECT login FROM channels WHERE cid = " + std::to_string(userOnly)), "reader");
    for (const std::string url :
         {"http://h.test/u@x/feed", "http://h.test/f?mail=a@b.test", "not an address @ all"}) {
        const channel_id_t cid = db.add_new_channel("C", url);
        EXPECT_EQ(text("SELECT url FROM channels WHERE cid = " + std::to_string(cid)), url);
    }
}

} // namespace
} // namespace zandrel::test
