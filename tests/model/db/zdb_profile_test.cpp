#include "foundation/hw_profile.h"
#include "tests/model/db/zdb_test_db.h"

namespace zandrel::test {
namespace {

using ZdbProfiling = ZdbTest;

// The database layer's operations are timed in the process-wide profiler under their own names, charged
// to the unit "zdb"; operations outside the profiled list are not, nor those called once per item (each
// scope takes a process-wide lock twice).
TEST_F(ZdbProfiling, ProfiledOperationsReachTheProfiler)
{
    channel_id_t cid = addChannel("c");
    theProfiler().Clear();
    for (int i = 0; i < 20; ++i) {
        ZdbItem item(cid, "t" + std::to_string(i), "", "u", -1);
        if (db.is_unique(item, cid)) {
            db.insert(item, cid);
        }
        ZdbItems items;
        db.get_items_sorted(cid, items, 2, 0);
        db.set_visited(items.front().get_iid(), true);
        db.channel_count();
    }
    std::string report = theProfiler().Report(0);
    for (const char *label : {"Zdb::get_items_sorted", "Zdb::channel_count"}) {
        EXPECT_NE(report.find(label), std::string::npos) << label << " missing from\n" << report;
    }
    for (const char *label : {"Zdb::is_unique", "Zdb::insert"}) {
        EXPECT_EQ(report.find(label), std::string::npos) << label << " profiled per item in\n" << report;
    }
    EXPECT_NE(report.find("zdb("), std::string::npos) << report;
    EXPECT_EQ(report.find("set_visited"), std::string::npos) << report;
    theProfiler().Clear();
}

} // namespace
} // namespace zandrel::test
