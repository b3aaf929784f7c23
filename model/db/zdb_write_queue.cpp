#include "model/db/zdb_write_queue.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// How often a waiting caller asks whether it was cancelled.
constexpr std::chrono::milliseconds cancel_poll{50};

} // namespace

struct ZdbWriteQueue::Pending {
    Pending(const Write &write, const Cancelled &cancelled) : write(&write), cancelled(&cancelled) {}

    const Write *write;
    const Cancelled *cancelled;
    bool taken = false;   // in the writer's hands: the caller can no longer take it back
    bool done = false;    // the transaction it was in has ended
    bool dropped = false; // cancelled before it began: nothing written
    std::exception_ptr error;
    // Woken when its transaction ended: only the writes of that transaction wake.
    std::condition_variable ended;

    bool is_cancelled() const { return *cancelled && (*cancelled)(); }
};

ZdbWriteQueue::ZdbWriteQueue(std::string path) : path_(std::move(path))
{
}

ZdbWriteQueue::~ZdbWriteQueue()
{
    {
        std::lock_guard lock(handoff_mutex_);
        stop_handoffs_ = true;
    }
    handoff_changed_.notify_all();
    if (handoff_thread_.joinable()) {
        handoff_thread_.join();
    }
}

void ZdbWriteQueue::post(Write write, Failed failed)
{
    {
        std::lock_guard lock(handoff_mutex_);
        handoffs_.push_back({std::move(write), std::move(failed)});
        if (!handoff_thread_.joinable()) {
            handoff_thread_ = std::thread([this] { make_handoffs(); });
        }
    }
    handoff_changed_.notify_all();
}

void ZdbWriteQueue::flush()
{
    std::unique_lock lock(handoff_mutex_);
    handoff_changed_.wait(lock, [this] { return handoffs_.empty() && !handing_off_; });
}

void ZdbWriteQueue::make_handoffs()
{
    std::unique_lock lock(handoff_mutex_);
    for (;;) {
        handoff_changed_.wait(lock, [this] { return stop_handoffs_ || !handoffs_.empty(); });
        // Stopping: only once every write handed off has been made.
        if (handoffs_.empty()) {
            return;
        }
        const Handoff handoff = std::move(handoffs_.front());
        handoffs_.pop_front();
        handing_off_ = true;
        lock.unlock();
        try {
            write(handoff.write);
        } catch (...) {
            report_failure(handoff, std::current_exception());
        }
        lock.lock();
        handing_off_ = false;
        handoff_changed_.notify_all();
    }
}

void ZdbWriteQueue::report_failure(const Handoff &handoff, const std::exception_ptr &error)
{
    if (handoff.failed) {
        handoff.failed(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &thrown) {
        if (LogFile *log = LogFile::instance()) {
            log->logError("A database write handed off failed: %s", thrown.what());
        }
    } catch (...) {
        if (LogFile *log = LogFile::instance()) {
            log->logError("A database write handed off failed");
        }
    }
}

bool ZdbWriteQueue::write(const Write &write, const Cancelled &cancelled)
{
    Pending pending(write, cancelled);
    std::unique_lock lock(mutex_);
    waiting_.push_back(&pending);
    while (!pending.done) {
        if (!writing_) {
            lead(lock);
            continue;
        }
        if (!pending.taken && pending.is_cancelled()) {
            waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &pending));
            return false;
        }
        pending.ended.wait_for(lock, cancel_poll);
    }
    lock.unlock();
    if (pending.error) {
        std::rethrow_exception(pending.error);
    }
    return !pending.dropped;
}

std::size_t ZdbWriteQueue::waiting()
{
    std::lock_guard lock(mutex_);
    return waiting_.size();
}

void ZdbWriteQueue::lead(std::unique_lock<std::mutex> &lock)
{
    // The caller writes the transaction: its own write and those waiting before it.
    writing_ = true;
    std::vector<Pending *> batch;
    while (!waiting_.empty() && batch.size() < batch_limit) {
        batch.push_back(waiting_.front());
        batch.back()->taken = true;
        waiting_.pop_front();
    }
    lock.unlock();
    write_batch(batch);
    lock.lock();
    for (Pending *pending : batch) {
        pending->done = true;
        pending->ended.notify_one();
    }
    writing_ = false;
    // The first of those that came meanwhile writes the next transaction.
    if (!waiting_.empty()) {
        waiting_.front()->ended.notify_one();
    }
}

void ZdbWriteQueue::write_batch(const std::vector<Pending *> &batch)
{
    batch_ = &batch;
    try {
        Zdb &db = connection();
        ZdbTransaction transaction(db);
        for (Pending *pending : batch) {
            write_one(db, *pending);
        }
        transaction.commit();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        for (Pending *pending : batch) {
            // A cancelled caller whose transaction did not commit (Stop ended its wait for the lock) had
            // nothing written: dropped, not failed.
            if (pending->is_cancelled()) {
                pending->dropped = true;
                pending->error = nullptr;
            } else if (!pending->error) {
                pending->error = error;
            }
        }
        // A connection whose transaction failed may be in doubt: the next batch opens a new one.
        db_.reset();
    }
    batch_ = nullptr;
}

void ZdbWriteQueue::write_one(Zdb &db, Pending &pending)
{
    // A caller cancelled while the transaction waited for the lock or for the writes before it gets
    // nothing written.
    if (pending.is_cancelled()) {
        pending.dropped = true;
        return;
    }
    try {
        ZdbPart part(db);
        (*pending.write)(db);
        part.commit();
    } catch (...) {
        pending.error = std::current_exception();
    }
}

bool ZdbWriteQueue::all_cancelled() const
{
    return batch_ != nullptr && std::all_of(batch_->begin(), batch_->end(),
                                            [](const Pending *pending) { return pending->is_cancelled(); });
}

Zdb &ZdbWriteQueue::connection()
{
    if (db_ && db_->is_open() && db_->is_same_file()) {
        return *db_;
    }
    db_.reset();
    auto db = std::make_unique<Zdb>(path_);
    db->set_background(true);
    // Every write is a savepoint; the copies of the pages a transaction's writes change pass SQLite's
    // 64 KiB in memory within a few channels, and would then go to a temporary file made for each
    // transaction (a third of the writes' time in a big refresh).
    db->set_journal_in_memory(true);
    // A wait for the write lock (another process's, or the window's) ends once no write of the batch is
    // wanted any more.
    db->set_interrupt_check([this] { return all_cancelled(); });
    db->open();
    db_ = std::move(db);
    return *db_;
}
