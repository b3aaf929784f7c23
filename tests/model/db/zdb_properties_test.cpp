/*
 * Checks Zdb::update_properties, which writes the set fields of a ZdbChannelEdit into a channel
 * row, and ZdbChannelEdit::apply_to, which does the same to a record in memory. Tests read rows
 * back through the fixture's read helper or a raw column dump. This shows that an edit touches
 * only its own columns and leaves the rest alone, including values written meanwhile through
 * another connection.
 */
#include "tests/model/db/zdb_test_db.h"

#include <string>

using zandrel::test::ZdbTest;

namespace {

// An edit with the fields the setter sets.
template <class Set> ZdbChannelEdit edited(Set set)
{
    // A default edit has no field set, so the result carries only what set assigns.
    ZdbChannelEdit edit;
    set(edit);
    return edit;
}

// Adds a raw row dump for comparisons finer than ZdbChannel equality.
class ZdbProperties : public ZdbTest {
protected:
    // The whole row as the file holds it, column by column, for byte comparisons.
    std::string rowDump(channel_id_t cid)
    {
        SQLiteStmt stmt(db.get_handle(), "SELECT * FROM channels WHERE cid = " + std::to_string(cid));
        std::string dump;
        if (!stmt.next_row())
            return "<no row>";
        // Each column gives its storage type code as well as its text, so a value rewritten with
        // another type differs even when the text is equal.
        for (int col = 0; col < stmt.column_count(); ++col)
            dump += std::to_string(stmt.column_type(col)) + ":" + stmt.column_string(col) + "|";
        return dump;
    }
};

} // namespace

TEST_F(ZdbProperties, RefreshStoredThroughAnotherConnectionSurvivesThePropertiesWrite)
{
    const channel_id_t cid = addChannel("feed");
    // The properties dialog opens on this copy.
    const ZdbChannel opened = read(cid);

    // While it is open a refresh finishes on a worker's connection.
    ZdbChannel refreshed = opened;
    refreshed.set_etag("\"v2\"");
    refreshed.set_last_mod("Tue, 02 Jan 2024 00:00:00 GMT");
    refreshed.set_raw("<rss><channel><title>T</title></channel></rss>");
    refreshed.set_icon({7, 8, 9});
    refreshed.set_status(ChannelStatus::UpToDate);
    refreshed.set_updated(1700000000);
    {
        Zdb worker(dbPath());
        worker.open();
        // The worker's connection closes at the end of the block, after its write.
        worker.update_refreshed(opened, refreshed);
    }

    ZdbChannelEdit edit;
    edit.name = "My name";
    edit.name_prot = true;
    // 36500 days is 3153600000 seconds, the value read back below.
    edit.keep = ZdbChannel::keep_from_days(36500);
    // The edit sets only name, name_prot and keep, so the etag, raw text, icon, status and update
    // time written by the worker must survive.
    db.update_properties(cid, edit);

    ZdbChannel expected = read(cid);
    EXPECT_EQ(expected.get_etag(), "\"v2\"");
    EXPECT_EQ(expected.get_raw(), refreshed.get_raw());
    EXPECT_EQ(expected.icon(), refreshed.icon());
    EXPECT_EQ(expected.get_status(), static_cast<int>(ChannelStatus::UpToDate));
    EXPECT_EQ(expected.get_updated(), 1700000000);
    EXPECT_EQ(expected.get_name(), "My name");
    EXPECT_TRUE(expected.get_name_prot());
    EXPECT_EQ(expected.get_keep(), 3153600000LL);
    // The record the dialog worked on, with the edit applied, matches what was stored in the edited
    // columns.
    ZdbChannel mine = opened;
    // The same edit on the stale record must give the same values in the edited columns.
    edit.apply_to(mine);
    EXPECT_EQ(mine.get_name(), expected.get_name());
    EXPECT_EQ(mine.get_keep(), expected.get_keep());
}

TEST_F(ZdbProperties, ProtectedChannelCanBeRenamed)
{
    const channel_id_t cid = addChannel("feed");
    ZdbChannelEdit protect;
    protect.name_prot = true;
    // An edit with only name_prot set.
    db.update_properties(cid, protect);

    ZdbChannelEdit rename;
    rename.name = "Renamed";
    // name_prot blocks set_name on a record, but not an explicit rename through an edit.
    db.update_properties(cid, rename);
    const ZdbChannel stored = read(cid);
    EXPECT_EQ(stored.get_name(), "Renamed");
    EXPECT_TRUE(stored.get_name_prot());

    // The record in memory takes the rename too.
    ZdbChannel record = stored;
    ZdbChannelEdit again;
    again.name = "Again";
    again.apply_to(record);
    EXPECT_EQ(record.get_name(), "Again");
    EXPECT_TRUE(record.get_name_prot());
}

TEST_F(ZdbProperties, EmptyEditLeavesTheRowByteIdentical)
{
    const channel_id_t cid = addChannel("feed");
    const std::string before = rowDump(cid);
    // An edit with nothing set must not rewrite any column, not even with an equal value.
    db.update_properties(cid, ZdbChannelEdit{});
    EXPECT_EQ(rowDump(cid), before);
}

TEST_F(ZdbProperties, EachFieldWritesOnlyItsColumn)
{
    ZdbChannelEdit all;
    all.name = "n";
    all.name_prot = true;
    all.url = "https://moved.test/x";
    all.ignore_interval = true;
    all.keep = 7 * 86400;
    all.data = "<parsedef/>";
    const struct {
        const char *column;
        ZdbChannelEdit edit;
    } cases[] = {
        {"name", edited([&](ZdbChannelEdit &e) { e.name = all.name; })},
        {"name_prot", edited([&](ZdbChannelEdit &e) { e.name_prot = all.name_prot; })},
        {"url", edited([&](ZdbChannelEdit &e) { e.url = all.url; })},
        {"ignore_interval", edited([&](ZdbChannelEdit &e) { e.ignore_interval = all.ignore_interval; })},
        {"keep", edited([&](ZdbChannelEdit &e) { e.keep = all.keep; })},
        {"data", edited([&](ZdbChannelEdit &e) { e.data = all.data; })},
    };
    for (const auto &c : cases) {
        // Each one-field edit gets its own channel, and the stored row must equal the old record
        // with just that edit applied.
        const channel_id_t cid = addChannel(std::string("c_") + c.column);
        ZdbChannel expected = read(cid);
        c.edit.apply_to(expected);
        db.update_properties(cid, c.edit);
        EXPECT_EQ(read(cid), expected) << c.column;
    }
}

TEST_F(ZdbProperties, MissingChannelIsNoError)
{
    ZdbChannelEdit edit;
    edit.name = "x";
    // 12345 names no channel here; the update writes nothing and does not throw.
    EXPECT_NO_THROW(db.update_properties(12345, edit));
}
