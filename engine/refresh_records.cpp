#include "engine/refresh_records.h"

#include "engine/worker_resources.h"
#include "model/db/zdb.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace zandrel {

namespace {

// How often the read-ahead asks whether it was stopped while it waits for the jobs.
constexpr std::chrono::milliseconds stopPoll{50};

// The records the read-ahead may hold untaken.
constexpr std::size_t readAheadLimit = RefreshRecords::readAheadBatches * Zdb::channel_batch_limit;

} // namespace

RefreshRecords::RefreshRecords(std::vector<channel_id_t> cids, std::string databasePath)
    : cids_(std::move(cids)), databasePath_(std::move(databasePath)), read_(cids_.size())
{
}

RefreshRecords::~RefreshRecords() = default;

std::unique_ptr<ZdbChannel> RefreshRecords::take(channel_id_t cid, const std::function<bool()> &interrupted)
{
    std::unique_lock lock(mutex_);
    const auto place = std::lower_bound(cids_.begin(), cids_.end(), cid);
    if (place == cids_.end() || *place != cid)
        return nullptr;
    const auto index = static_cast<std::size_t>(place - cids_.begin());
    while (next_ <= index) {
        if (reading_)
            changed_.wait(lock);
        else
            readNextBatch(lock, interrupted);
    }
    std::unique_ptr<ZdbChannel> record = std::move(read_[index]);
    if (!record)
        return nullptr;
    --held_;
    // The reader is woken once a whole batch fits again, not by every job: a wake-up per job cost the
    // refresh thread a trip through the scheduler for each channel.
    if (held_ == readAheadLimit - Zdb::channel_batch_limit)
        changed_.notify_all();
    return record;
}

void RefreshRecords::readAhead(const std::function<bool()> &interrupted)
{
    std::unique_lock lock(mutex_);
    while (next_ < cids_.size() && !interrupted()) {
        if (reading_ || held_ + Zdb::channel_batch_limit > readAheadLimit) {
            changed_.wait_for(lock, stopPoll);
            continue;
        }
        try {
            readNextBatch(lock, interrupted);
        } catch (...) {
            return;
        }
    }
}

std::size_t RefreshRecords::held() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

void RefreshRecords::readNextBatch(std::unique_lock<std::mutex> &lock,
                                   const std::function<bool()> &interrupted)
{
    const std::size_t end = std::min(cids_.size(), next_ + Zdb::channel_batch_limit);
    const std::vector<channel_id_t> batch(cids_.begin() + static_cast<std::ptrdiff_t>(next_),
                                          cids_.begin() + static_cast<std::ptrdiff_t>(end));
    reading_ = true;
    lock.unlock();
    ZdbChannels records;
    try {
        // Made again when the file was replaced since (a connection to a removed file would see nothing).
        if (!db_ || !db_->is_open() || !db_->is_same_file()) {
            db_.reset();
            auto db = std::make_unique<Zdb>(databasePath_);
            db->set_background(true);
            db->set_cache_kib(WorkerResources::workerCacheKib);
            db->set_one_thread_at_a_time(true);
            db->set_interrupt_check(interrupted);
            db->open();
            db_ = std::move(db);
        }
        db_->set_interrupt_check(interrupted);
        db_->get_channels_without_raw(batch, records);
        db_->set_interrupt_check({});
    } catch (...) {
        // A connection whose read failed may be in doubt: the next batch opens a new one.
        db_.reset();
        lock.lock();
        reading_ = false;
        changed_.notify_all();
        throw;
    }
    lock.lock();
    // The records come in the order of their ids, as the batch's channels stand in cids_; a channel
    // without a row keeps no record.
    std::size_t place = next_;
    for (ZdbChannel &record : records) {
        const channel_id_t cid = record.get_cid();
        while (place < end && cids_[place] < cid)
            ++place;
        if (place == end || cids_[place] != cid || read_[place])
            continue;
        read_[place] = std::make_unique<ZdbChannel>(std::move(record));
        ++held_;
    }
    next_ = end;
    reading_ = false;
    changed_.notify_all();
}

} // namespace zandrel
