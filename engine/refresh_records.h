#pragma once
#include "model/db/zdb_channel.h"
#include "model/db/zdb_ids.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class Zdb;

namespace zandrel {

// The channel records of one refresh, read a batch at a time shortly before their jobs run, on one
// connection of its own: a refresh of thousands of channels reads them in one statement per batch instead
// of one read of the file per job, and a job whose site answers 304 touches the file not at all. The
// refresh thread reads ahead of the jobs once it has queued them (readAhead); a job that finds its record
// not read yet reads the next batch itself, for the jobs behind it too (the jobs of a refresh run about
// in the order they were queued). What is held is a few batches, never the whole library: a record is
// handed out once and leaves with its job.
class RefreshRecords {
public:
    // The channels in the order their jobs are queued (ascending ids), and the database file (UTF-8) they are
    // read from.
    RefreshRecords(std::vector<channel_id_t> cids, std::string databasePath);
    ~RefreshRecords();
    RefreshRecords(const RefreshRecords &) = delete;
    RefreshRecords &operator=(const RefreshRecords &) = delete;

    // The record of a channel of the refresh, read at most a batch's time ago (without its document), on
    // the heap where the job keeps it; null when the channel is not one of the refresh's, was handed out
    // already, or had no row when its batch was read (the job then reads it itself, and finds out).
    // `interrupted` ends a wait for the file.
    // Throws what the read throws.
    std::unique_ptr<ZdbChannel> take(channel_id_t cid, const std::function<bool()> &interrupted);

    // Reads the records ahead of the jobs, keeping up to readAheadBatches batches that no job has taken
    // yet (it reads the next batch once a whole one fits), until every record is read or `interrupted`
    // answers true (Stop: the jobs left take none). A failed read ends it: the jobs then read their records
    // themselves.
    void readAhead(const std::function<bool()> &interrupted);
    static constexpr std::size_t readAheadBatches = 2;

    // Records read and not yet handed out (for tests).
    std::size_t held() const;

private:
    // Reads the next batch of records, with `lock` released meanwhile; no other read may be running.
    void readNextBatch(std::unique_lock<std::mutex> &lock, const std::function<bool()> &interrupted);

    const std::vector<channel_id_t> cids_;
    const std::string databasePath_;
    mutable std::mutex mutex_;
    // A batch was read or handed out from, or a read ended.
    std::condition_variable changed_;
    // Every channel before this place of cids_ has been read.
    std::size_t next_ = 0;
    // A batch is being read (on db_, by the one caller that set it).
    bool reading_ = false;
    // Each record on the heap, handed to its job as it is (no copy of its columns), at its channel's place
    // in cids_; null before its batch is read and once it is handed out.
    std::vector<std::unique_ptr<ZdbChannel>> read_;
    // Records read and not handed out yet.
    std::size_t held_ = 0;
    std::unique_ptr<Zdb> db_;
};

} // namespace zandrel
