#include "model/db/zdb_checkpointer.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_write_gate.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// A log cut to nothing at the end of a refresh waits for readers that are still in it: a few more tries.
constexpr int truncate_tries = 5;
constexpr std::chrono::milliseconds truncate_retry_pause{50};
// Copies that hold no one up are repeated (at most this often) until fewer than `rest_frames` frames came
// in during the last one: the copy writers wait for is then short.
constexpr int passive_passes = 4;
constexpr int rest_frames = 256;

} // namespace

ZdbCheckpointer::ZdbCheckpointer(std::string path) : ZdbCheckpointer(std::move(path), Policy{})
{
}

ZdbCheckpointer::ZdbCheckpointer(std::string path, Policy policy) : path_(std::move(path)), policy_(policy)
{
    thread_ = std::thread([this] { run(); });
    attached_ = ZdbWriteGate::for_path(path_).attach_checkpointer([this](int frames) { signal(frames); },
                                                                  policy_.start_frames);
}

ZdbCheckpointer::~ZdbCheckpointer()
{
    // No commit signals any more once this returns.
    ZdbWriteGate::for_path(path_).detach_checkpointer(attached_);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void ZdbCheckpointer::signal(int frames)
{
    // Called by a committing connection (under its gate's lock): only note it and wake the thread.
    {
        std::lock_guard lock(mutex_);
        copy_due_ = true;
        counts_.largest_log_frames = std::max<std::int64_t>(counts_.largest_log_frames, frames);
    }
    wake_.notify_one();
}

void ZdbCheckpointer::truncate()
{
    {
        std::lock_guard lock(mutex_);
        truncate_due_ = true;
    }
    wake_.notify_one();
}

bool ZdbCheckpointer::wait_idle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return !busy_ && !copy_due_ && !truncate_due_; });
}

ZdbCheckpointer::Counts ZdbCheckpointer::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

void ZdbCheckpointer::run()
{
    Zdb db(path_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || copy_due_ || truncate_due_; });
        if (stopping_) {
            break;
        }
        const bool cut = truncate_due_;
        copy_due_ = false;
        truncate_due_ = false;
        busy_ = true;
        lock.unlock();
        try {
            copy(db, cut);
        } catch (const std::exception &error) {
            // The next commit past the threshold, or the next request, tries again on a fresh connection.
            db.close();
            if (LogFile *log = LogFile::instance()) {
                log->logError("Cannot copy the database log into the file: %s", error.what());
            }
        }
        lock.lock();
        busy_ = false;
        if (!copy_due_ && !truncate_due_) {
            idle_.notify_all();
        }
    }
}

void ZdbCheckpointer::copy(Zdb &db, bool cut)
{
    if (!db.is_open() || !db.is_same_file()) {
        db.close();
        // Nothing to copy into a file that is not there (yet); opening would make one.
        if (!db.exists()) {
            return;
        }
        db.open();
        db.set_background(true);
        db.set_busy_limit(policy_.wait_limit);
    }
    // The bulk of the log first, holding no one up, again while commits keep adding much to it; then the
    // short rest, for which writers wait, after which the log starts over (or is cut to nothing).
    Counts done;
    Zdb::CheckpointResult result = db.checkpoint(Zdb::CheckpointMode::passive);
    done.passive = 1;
    done.largest_log_frames = result.log_frames;
    while (done.passive < passive_passes) {
        const Zdb::CheckpointResult more = db.checkpoint(Zdb::CheckpointMode::passive);
        ++done.passive;
        done.largest_log_frames = std::max<std::int64_t>(done.largest_log_frames, more.log_frames);
        const int added = more.log_frames - result.log_frames;
        result = more;
        if (added < rest_frames)
            break;
    }
    const Zdb::CheckpointMode mode = cut ? Zdb::CheckpointMode::truncate : Zdb::CheckpointMode::restart;
    for (int attempt = 0; attempt < (cut ? truncate_tries : 1); ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(truncate_retry_pause);
        }
        result = db.checkpoint(mode);
        if (!result.busy) {
            (cut ? done.truncates : done.restarts) = 1;
            break;
        }
        ++done.busy;
    }
    std::lock_guard lock(mutex_);
    // Commits past the threshold during the copy asked for what the log's start-over has done.
    if (done.restarts != 0) {
        copy_due_ = false;
    }
    counts_.passive += done.passive;
    counts_.restarts += done.restarts;
    counts_.truncates += done.truncates;
    counts_.busy += done.busy;
    counts_.largest_log_frames = std::max(counts_.largest_log_frames, done.largest_log_frames);
}
