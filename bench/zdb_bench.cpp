// The library database under an update-like load: 100,000 items added to 1,000 channels (in 10 folders)
// through Zdb, each with its duplicate test and cached counts, then every count and every channel's sorted
// items read back. The baseline stores the same rows with one bare prepared statement (the items' own
// insert statement and binding, without the duplicate test and the counts) in one transaction;
// the ratios against it are printed after the run.

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "tests/support/temp_home.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each run stores 1,000 × 100 = 100,000 items, and the channels are spread over the 10 folders,
// 100 channels to a folder.
constexpr int channel_count = 1000;
constexpr int items_per_channel = 100;
constexpr int folder_count = 10;
// Item i of a channel is dated base_time + 60·i seconds, so the items of one channel are a minute
// apart.
constexpr std::time_t base_time = 1173864413;

// Must match the function name given to BENCHMARK, because printRatios looks the baseline up by
// that name in the reporter's map.
const char *const baseline_name = "BM_BarePreparedInserts";

// A new database with the channels and folders made and every count read once, as the views would.
struct Library {
    // Members are made in declaration order, so the temporary home exists before the database path
    // is built from it.
    zandrel::test::TempHome home;
    Zdb db{(home.home() / "zandrel.db").string()};
    std::vector<channel_id_t> channels;
    std::vector<folder_id_t> folders;

    // The benchmarks build a Library with timing paused, so recreating the database and the count
    // reads below never count toward a timed result.
    Library()
    {
        db.recreate();
        ZdbTransaction transaction(db);
        for (int f = 0; f < folder_count; ++f) {
            folders.push_back(db.add_folder(-1, "folder " + std::to_string(f)));
        }
        for (int c = 0; c < channel_count; ++c) {
            ZdbChannel channel("channel " + std::to_string(c), "", "http://feeds.test/" + std::to_string(c),
                               "");
            channels.push_back(db.add_channel(channel));
            // Channel c goes to folder c % 10: channel 23 lands in folder 3.
            db.add_folder_channel(folders[static_cast<std::size_t>(c % folder_count)], channels.back());
        }
        transaction.commit();
        for (channel_id_t cid : channels) {
            db.items_in_channel(cid);
        }
        for (folder_id_t fid : folders) {
            db.item_count(fid);
        }
        db.item_count();
    }
};

// The link carries the channel id, so no two channels share an item, and the same (cid, i) always
// gives the same item.
ZdbItem makeItem(channel_id_t cid, int i)
{
    std::string n = std::to_string(i);
    return ZdbItem(cid, "Headline number " + n + " of the channel", "<p>Summary of headline " + n + "</p>",
                   "http://site.test/" + std::to_string(cid) + "/" + n, base_time + i * 60);
}

// When one_transaction is false, outer is committed at once and each channel's transaction stands
// alone; when true, every channel's transaction runs while outer is still open and outer commits
// last.
void addItemsThroughZdb(Library &lib, bool one_transaction)
{
    Zdb &db = lib.db;
    ZdbTransaction outer(db);
    if (!one_transaction) {
        outer.commit();
    }
    for (channel_id_t cid : lib.channels) {
        // As one channel update does it: retire, then the unique items in one transaction.
        db.retire_items(cid);
        ZdbTransaction transaction(db);
        for (int i = 0; i < items_per_channel; ++i) {
            ZdbItem item = makeItem(cid, i);
            // Each item pays for the duplicate test before its insert, which the baseline leaves
            // out.
            if (db.is_unique(item, cid)) {
                db.insert(item, cid);
            }
        }
        transaction.commit();
    }
    if (one_transaction) {
        outer.commit();
    }
}

void BM_BarePreparedInserts(benchmark::State &state)
{
    for (auto _ : state) {
        // Building the database and its 1,000 channels is kept out of the measured time.
        state.PauseTiming();
        Library lib;
        state.ResumeTiming();
        sqlite3 *handle = lib.db.get_handle();
        sqlite_begin(handle);
        {
            // The statement is prepared once and reset after each row for all 100,000 rows; the
            // block ends, and the statement is destroyed, before the commit.
            SQLiteStmt stmt(handle, ZdbItem::insert_sql());
            for (channel_id_t cid : lib.channels) {
                for (int i = 0; i < items_per_channel; ++i) {
                    ZdbItem item = makeItem(cid, i);
                    item.bind_insert(stmt, cid);
                    // A failed step marks the run as skipped, but the loop goes on through the
                    // remaining rows.
                    if (stmt.step() != SQLITE_DONE) {
                        state.SkipWithError("bare insert failed");
                    }
                    stmt.reset();
                }
            }
        }
        sqlite_commit(handle);
        state.PauseTiming();
        // The row total is read with timing paused, so the check adds nothing to the measured
        // time.
        if (lib.db.item_total_impl() != channel_count * items_per_channel) {
            state.SkipWithError("rows missing");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * channel_count * items_per_channel);
}

void BM_ZdbInsertsTransactionPerChannel(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library lib;
        state.ResumeTiming();
        addItemsThroughZdb(lib, false);
        state.PauseTiming();
        // The cached count must reach 100,000, which shows that every insert also moved the
        // counts.
        if (lib.db.item_count() != channel_count * items_per_channel) {
            state.SkipWithError("count differs");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * channel_count * items_per_channel);
}

void BM_ZdbInsertsOneTransaction(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library lib;
        state.ResumeTiming();
        // The timed part is the whole fill: 1,000 channel transactions under one outer
        // transaction.
        addItemsThroughZdb(lib, true);
    }
    state.SetItemsProcessed(state.iterations() * channel_count * items_per_channel);
}

// As the update job stores a download: retire, then add_new_items (counts moved once per channel).
void BM_ZdbBatchInsertsTransactionPerChannel(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library lib;
        // All 100,000 items are built before timing resumes, unlike the other insert benchmarks,
        // which call makeItem inside the timed loop.
        std::vector<ZdbItems> batches;
        for (channel_id_t cid : lib.channels) {
            ZdbItems &batch = batches.emplace_back();
            for (int i = 0; i < items_per_channel; ++i) {
                batch.push_back(makeItem(cid, i));
            }
        }
        state.ResumeTiming();
        for (std::size_t c = 0; c < lib.channels.size(); ++c) {
            // Here retire and add share one transaction per channel, whereas addItemsThroughZdb
            // retires before opening its channel transaction.
            ZdbTransaction transaction(lib.db);
            lib.db.retire_items(lib.channels[c]);
            lib.db.add_new_items(lib.channels[c], batches[c]);
            transaction.commit();
        }
        state.PauseTiming();
        if (lib.db.item_count() != channel_count * items_per_channel) {
            state.SkipWithError("count differs");
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * channel_count * items_per_channel);
}

// Clearing every folder's tree: every item of the 1,000 channels marked deleted, every count redone.
void BM_ZdbClearFolderTrees(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Library lib;
        // Filling the library is not timed; only the clearing of the ten folder trees is.
        addItemsThroughZdb(lib, true);
        state.ResumeTiming();
        for (folder_id_t fid : lib.folders) {
            lib.db.clear_folder_tree(fid);
        }
        state.PauseTiming();
        // Both the cached count and the row total must be zero for the run to count.
        if (lib.db.item_count() != 0 || lib.db.item_total_impl() != 0) {
            state.SkipWithError("items left undeleted");
        }
        state.ResumeTiming();
    }
}

void BM_ZdbReadCountsAndSortedItems(benchmark::State &state)
{
    // The library is built and filled once, so every iteration reads the same 100,000 rows.
    Library lib;
    addItemsThroughZdb(lib, true);
    std::int64_t read = 0;
    for (auto _ : state) {
        read += lib.db.item_count();
        read += lib.db.item_count(folder_ids_t(lib.folders.begin(), lib.folders.end()));
        for (channel_id_t cid : lib.channels) {
            read += lib.db.items_in_channel(cid);
            ZdbItems items;
            read += lib.db.get_items_sorted(cid, items, 10, 1);
        }
    }
    // Summing every result into read and passing it here keeps the reads from being optimised
    // away.
    benchmark::DoNotOptimize(read);
    state.SetItemsProcessed(state.iterations() * channel_count * items_per_channel);
}

// Each insert iteration rebuilds a whole database, so each benchmark runs exactly three
// iterations, reported in milliseconds.
BENCHMARK(BM_BarePreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZdbInsertsTransactionPerChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZdbInsertsOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZdbBatchInsertsTransactionPerChannel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZdbClearFolderTrees)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ZdbReadCountsAndSortedItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// Console output as usual, and each run's time per iteration kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // After the usual console output, each run's adjusted real time is kept by function name; a
    // later run of the same name replaces the earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            times_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        // Nothing is printed when the baseline did not run (for example when a filter left it out)
        // or its time is not positive.
        auto baseline = times_.find(baseline_name);
        if (baseline == times_.end() || baseline->second <= 0) {
            return;
        }
        std::printf("\nRatio of real time against %s (same rows, one transaction):\n", baseline_name);
        for (const auto &[name, time] : times_) {
            // Only the other insert benchmarks are compared; a line reading 2.50x means that
            // benchmark took two and a half times the baseline's real time.
            if (name != baseline_name && name.find("Inserts") != std::string::npos) {
                std::printf("  %-45s %6.2fx\n", name.c_str(), time / baseline->second);
            }
        }
    }

private:
    // A std::map keeps the names sorted, so the ratios print in name order.
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Unrecognised arguments end the program with status 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Called after every benchmark has run, so the baseline's time is already recorded whatever
    // order the runs took.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
