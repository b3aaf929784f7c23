#include "model/db/zdb_deferred_writes.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <exception>
#include <utility>

ZdbDeferredWrites::ZdbDeferredWrites(std::string path) : path_(std::move(path)), thread_([this] { run(); })
{
}

ZdbDeferredWrites::~ZdbDeferredWrites()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ZdbDeferredWrites::post(Write write)
{
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(write));
    }
    changed_.notify_all();
}

void ZdbDeferredWrites::flush()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void ZdbDeferredWrites::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
        // This is reached with an empty queue only when `stop_` is set, so writes still queued
        // when the destructor runs are applied before its join returns.
        if (waiting_.empty())
            return;
        Write write = std::move(waiting_.front());
        waiting_.pop_front();
        // The write has already left the queue, so `running_` is what keeps `flush` waiting until
        // it has finished.
        running_ = true;
        lock.unlock();
        try {
            // A library made anew since (a damaged file set aside) is opened again.
            if (db_ && !db_->is_same_file())
                db_.reset();
            if (!db_) {
                db_ = std::make_unique<Zdb>(path_);
                db_->set_background(true);
                db_->open();
            }
            ZdbTransaction transaction(*db_);
            write(*db_);
            transaction.commit();
        } catch (const std::exception &error) {
            if (LogFile *log = LogFile::instance())
                log->logError("A deferred database write failed: %s", error.what());
        }
        lock.lock();
        running_ = false;
        // `changed_` is shared by `flush`, `post` and this loop, so every waiter is woken to check
        // its own condition.
        changed_.notify_all();
    }
}
