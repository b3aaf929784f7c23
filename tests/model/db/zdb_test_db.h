#pragma once
// A fresh library database in a temporary home for each test, with a few helpers to fill it and to read
// what the file really holds.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

namespace zandrel::test {

class ZdbTest : public testing::Test {
protected:
    void SetUp() override { db.recreate(); }

    std::string dbPath() const { return (home.home() / "zandrel.db").string(); }

    channel_id_t addChannel(const std::string &name)
    {
        ZdbChannel channel(name, "", "http://example.test/" + name, "");
        return db.add_channel(channel);
    }

    item_id_t addItem(channel_id_t cid, const std::string &title, std::time_t time = -1)
    {
        return db.insert(ZdbItem(cid, title, "", "http://example.test/" + title, time), cid);
    }

    // The channel as the database holds it; a missing one fails the test.
    ZdbChannel read(channel_id_t cid)
    {
        ZdbChannel channel;
        EXPECT_TRUE(db.get_channel(cid, channel)) << cid;
        return channel;
    }

    // One integer the file holds, read with a statement of the test's own.
    std::int64_t scalar(const std::string &sql)
    {
        SQLiteStmt stmt(db.get_handle(), sql);
        EXPECT_TRUE(stmt.next_row()) << sql;
        return stmt.column_int64(0);
    }

    std::string text(const std::string &sql)
    {
        SQLiteStmt stmt(db.get_handle(), sql);
        return stmt.next_row() ? stmt.column_string(0) : std::string("<no row>");
    }

    // Secrets are protected with a key in the temporary home, never the user's own.
    TempHome home;
    Zdb db{dbPath()};
};

} // namespace zandrel::test
