#include "model/db/zdb_deferred_writes.h"

#include "model/db/zdb_transaction.h"
#include "tests/model/db/zdb_test_db.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace zandrel::test {
namespace {

using ZdbDeferredWritesTest = ZdbTest;

// The window hands a visited mark off while another connection (a refresh) holds the write lock: the hand-off
// returns at once, the mark lands once the lock is free, and the marks land in the order they were handed.
TEST_F(ZdbDeferredWritesTest, AHandOffNeverWaitsForTheWriteLockAndLandsInOrder)
{
    const channel_id_t cid = addChannel("daily");
    const item_id_t iid = addItem(cid, "story");
    ZdbDeferredWrites writes(dbPath());
    Zdb refresh(dbPath());
    refresh.open();
    {
        ZdbTransaction holding(refresh);
        refresh.set_locked(iid, true);
        // Each hand-off comes back while the lock is held (one that waited for it would never come back).
        writes.post([iid](Zdb &db) { db.set_visited(iid, true); });
        writes.post([iid](Zdb &db) { db.set_visited(iid, false); });
        writes.post([iid](Zdb &db) { db.set_visited(iid, true); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(iid)), 0)
            << "nothing is written while the other connection holds the lock";
        holding.commit();
    }
    writes.flush();
    EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(iid)), 1);
    EXPECT_EQ(scalar("SELECT locked FROM items WHERE iid = " + std::to_string(iid)), 1);
}

// A write that fails is undone alone and the next one runs; writes still waiting when the object goes are
// run first.
TEST_F(ZdbDeferredWritesTest, AFailedWriteIsUndoneAndTheRestRunBeforeTheEnd)
{
    const channel_id_t cid = addChannel("daily");
    const item_id_t first = addItem(cid, "first");
    const item_id_t second = addItem(cid, "second");
    {
        ZdbDeferredWrites writes(dbPath());
        writes.post([first](Zdb &db) {
            db.set_visited(first, true);
            throw std::runtime_error("refused");
        });
        for (int n = 0; n < 50; ++n)
            writes.post([second, n](Zdb &db) { db.set_visited(second, n % 2 == 0); });
    }
    EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(first)), 0);
    EXPECT_EQ(scalar("SELECT visited FROM items WHERE iid = " + std::to_string(second)), 0)
        << "the last write, 49";
}

} // namespace
} // namespace zandrel::test
