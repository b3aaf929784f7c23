#include "engine/channel_update_job.h"

#include "engine/feed_parser.h"
#include "engine/prefs.h"
#include "engine/worker_resources.h"
#include "foundation/data_folder.h"
#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"
#include "model/db/zdb_transaction.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <ctime>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace zandrel {

ChannelUpdateJob::ChannelUpdateJob(channel_id_t cid, platform::PostTarget target, std::string databasePath,
                                   const platform::Clock &clock)
    : JobBase(std::move(target), WM_CHANNEL_UPDATE_RESULT), cid_(cid), databasePath_(std::move(databasePath)),
      clock_(&clock)
{
}

void ChannelUpdateJob::run()
{
    try {
        // A job that Stop cancelled before it started touches neither the network nor the database.
        if (isCancelled())
            result_ = cancelled;
        else
            update();
    } catch (const std::exception &e) {
        // An open transaction rolls back as the stack unwinds; the record is not written. A wait for the
        // database that Stop ended is a cancellation, not a failure.
        if (isCancelled()) {
            result_ = cancelled;
        } else {
            result_ = failed;
            failureText_ = e.what();
            // The items and counts a write reported are not in the file: its transaction did not commit.
            newItemCount_ = 0;
            counts_.reset();
            const auto *database = dynamic_cast<const ZdbException *>(&e);
            databaseError_ = database != nullptr ? database->get_code() : 0;
            if (LogFile *log = LogFile::instance()) {
                if (databaseError_ != 0)
                    log->logError("Channel %lld not updated: %s: %s (database error %d)",
                                  static_cast<long long>(cid_), e.what(), sqlite3_errstr(databaseError_),
                                  databaseError_);
                else
                    log->logError("Channel %lld not updated: %s", static_cast<long long>(cid_), e.what());
            }
        }
    }
    // The document's bytes leave the budget with the run; the delivered copy is the window's.
    const std::uint64_t mostHeld = lease_ ? lease_->mostHeld() : 0;
    lease_.reset();
    // The refresh's records (and their connection) are the workers' to close, never the window's.
    records_.reset();
    // The pictures come after the items: on the lane they are fetched once the items are delivered;
    // without one, here, after the items are stored.
    std::unique_ptr<ChannelImagesJob> images = imagesDue_ && !isCancelled() ? makeImagesJob() : nullptr;
    const std::shared_ptr<ThreadPool> lane = std::move(imageLane_);
    if (images && !lane) {
        images->setCancelCheck([this] { return isCancelled(); });
        images->setDecodeBudget(byteBudget());
        images->fetchAndStore();
        images.reset();
    }
    setDone();
    notify(std::make_unique<ChannelUpdateJob>(std::move(*this)));
    if (images && lane)
        lane->queue(std::move(images));
    // What a large document took goes back to the system now: the allocator would otherwise keep it in this
    // worker's own arena, and ten workers that each once held a large document would keep ten of them.
    if (mostHeld >= trimAfterBytes)
        returnFreeMemory();
}

const ZdbChannel &ChannelUpdateJob::channel() const
{
    static const ZdbChannel none;
    return record_.value ? *record_.value : none;
}

ZdbChannel &ChannelUpdateJob::record()
{
    if (!record_.value)
        record_.value = std::make_unique<ZdbChannel>();
    return *record_.value;
}

ChannelUpdateJob::RecordHolder::RecordHolder(const RecordHolder &other)
    : value(other.value ? std::make_unique<ZdbChannel>(*other.value) : nullptr)
{
}

bool ChannelUpdateJob::onData(std::size_t)
{
    return !isCancelled();
}

bool ChannelUpdateJob::onProgress(double, double)
{
    return !isCancelled();
}

std::string ChannelUpdateJob::databasePath() const
{
    if (!databasePath_.empty())
        return databasePath_;
    return makeDataFilePath(Zdb::file_name()).string();
}

void ChannelUpdateJob::update()
{
    // The record read with those of the channels queued beside it, when the refresh read it; else the
    // job reads it itself.
    std::unique_ptr<ZdbChannel> taken =
        records_ ? records_->take(cid_, [this] { return isCancelled(); }) : nullptr;
    if (taken) {
        record_.value = std::move(taken);
        if (!due())
            return;
        ZdbChannel loaded = record();
        if (!transfer())
            return;
        // An answer without a document, whose writes go to the write queue, needs no connection of the
        // job's own: a 304 touches the file only when it changes the record.
        if (downloadResult_ != DownloadResult::Ok && writes_) {
            store(nullptr, std::move(loaded));
            return;
        }
        withDatabase([&](Zdb &db) { store(&db, std::move(loaded)); });
        return;
    }
    withDatabase([this](Zdb &db) {
        // The stored document is read only when a new one arrives (store).
        if (!db.get_channel_without_raw(cid_, record()))
            throw std::runtime_error("No channel to update");
        if (!due())
            return;
        ZdbChannel loaded = record();
        if (transfer())
            store(&db, std::move(loaded));
    });
}

void ChannelUpdateJob::withDatabase(const std::function<void(Zdb &)> &work)
{
    // On a pool worker the worker's own connection, kept for its life; elsewhere one of the job's own.
    // Stop ends a wait for a lock that another connection (or process) holds, from the open on; the
    // window's own connection goes first when it waits for the lock too.
    WorkerResources::withDatabase(
        databasePath(), [this] { return isCancelled(); }, work);
}

bool ChannelUpdateJob::due()
{
    if (!record().get_last_mod().empty())
        setHttpValidator(requestProperties_, HttpValidator::LastModified, record().get_last_mod());
    if (!record().get_etag().empty())
        setHttpValidator(requestProperties_, HttpValidator::ETag, record().get_etag());

    if (isCancelled()) {
        result_ = cancelled;
        return false;
    }
    return record().is_due(clock_->now());
}

bool ChannelUpdateJob::transfer()
{
    attempted_ = true;
    const ZdbChannel &channel = record();
    Downloader downloader(channel.get_url(), requestProperties_, this);
    // The password is unprotected here, for the transfer that sends it, and nowhere else on a refresh.
    if (!channel.get_login().empty() || !channel.get_stored_password().empty())
        downloader.setCredentials(channel.get_login(), channel.get_password());
    downloader.setProxyEnvironment(proxyEnvironment_.get());
    if (byteBudget() != nullptr)
        downloader.setMemoryReserve([this](std::size_t bytes) { return holdBytes(bytes); });
    downloader.perform();
    downloadResult_ = downloader.result();
    httpStatus_ = downloader.responseCode();
    transferError_ = downloader.errorText();
    // Stop stores nothing, whatever part of the answer had arrived.
    if (downloadResult_ == DownloadResult::Cancelled || isCancelled()) {
        result_ = cancelled;
        return false;
    }

    switch (downloadResult_) {
    case DownloadResult::Ok:
        takeDocument(downloader);
        record().set_status(documentRefused() ? ChannelStatus::Failed : ChannelStatus::UpToDate);
        break;
    case DownloadResult::NotModified:
        record().set_status(ChannelStatus::UpToDate);
        break;
    default:
        record().set_status(ChannelStatus::Failed);
        break;
    }

    // Only after the site answered: a site that is down or slow is not asked for pictures as well. They
    // are fetched once the items are stored (run).
    imagesDue_ = (downloadResult_ == DownloadResult::Ok || downloadResult_ == DownloadResult::NotModified) &&
                 ChannelImagesJob::due(record(), clock_->now());
    // The favicon that another channel of the site fetched a moment ago is stored with this refresh's
    // writes, in its transaction, instead of by an images job of its own and a write of its own; a logo
    // still due is left to that job.
    if (imagesDue_ && favicons_ &&
        ChannelImagesJob::takeKeptIcon(record(), clock_->now(), *favicons_, [this](std::uint64_t bytes) {
            return holdBytes((lease_ ? lease_->held() : 0) + bytes);
        }))
        imagesDue_ = ChannelImagesJob::due(record(), clock_->now());
    return true;
}

void ChannelUpdateJob::store(Zdb *db, ZdbChannel loaded)
{
    // The document is written only when it differs from the stored one, which is read for that (and
    // counted like one more document of the new one's size).
    if (downloadResult_ == DownloadResult::Ok && !record().get_raw().empty()) {
        if (!holdBytes((lease_ ? lease_->held() : 0) + record().get_raw().size())) {
            result_ = cancelled;
            return;
        }
        loaded.set_raw(db->get_channel_raw(cid_));
    }

    // What to write is found by reads, without the write lock: a refresh that finds nothing to do (a 304,
    // a failure that changes nothing, a document with nothing new whose items are retired already)
    // writes nothing and never waits for other workers' transactions.
    // A refused document has no items to store and spares nothing from the purge: it touches no item.
    const bool documentTaken = downloadResult_ == DownloadResult::Ok && !documentRefused_;
    ItemsToStore store;
    if (documentTaken)
        store = itemsToStore(*db);
    if (store.fresh.empty())
        keepShownTime(loaded);
    if (!store.needed() && loaded == record())
        return;

    // The new items and the record that names their document's validators are stored together, in one
    // write transaction that holds the file only for the writes: the transfers and the parse are done.
    const auto write = [&](Zdb &target) { storeFound(target, loaded, store, documentTaken); };
    // Stop ending the wait for the queue's transaction ends the job as Stop ending a wait for the lock on
    // the job's own connection does (run: cancelled; the worker's connection is closed).
    if (!writes_)
        write(*db);
    else if (!writes_->write(write, [this] { return isCancelled(); }))
        throw std::runtime_error("Stopped while waiting for the database");
}

void ChannelUpdateJob::storeFound(Zdb &db, const ZdbChannel &loaded, const ItemsToStore &items,
                                  bool documentTaken)
{
    ZdbTransaction transaction(db);
    // A channel deleted while it was being refreshed gets nothing: items stored now would outlive their
    // channel, counted in the library's total for ever.
    if (!db.channel_exists(cid_))
        throw std::runtime_error("No channel to update");
    int added = 0;
    if (documentTaken) {
        // Expiry moves with the clock only: no expired row a moment ago, none now.
        if (items.purge)
            db.purge_channel(cid_, items.titles);
        db.retire_items(cid_, items.marked);
        // The title test runs again under the lock, and sees the items inserted before it, so a title
        // twice in one document is stored once.
        if (!items.fresh.empty())
            added = db.add_new_items(cid_, items.fresh);
        if (added != 0)
            record().set_updated(clock_->now());
        else
            keepShownTime(loaded);
    }
    db.update_refreshed(loaded, record());
    std::optional<Zdb::ChannelCounts> counts;
    if (added != 0)
        counts = db.cached_counts_of_channel(cid_);
    transaction.commit();
    newItemCount_ = added;
    counts_ = std::move(counts);
}

void ChannelUpdateJob::takeDocument(Downloader &downloader)
{
    // A refused document leaves the record as it was: its validators too, so that the next refresh asks
    // for the whole document again instead of hearing that nothing changed.
    const ZdbChannel before = record();
    const HttpProperties response = downloader.properties();
    const std::string lastModified = getHttpValidator(response, HttpValidator::LastModified);
    if (!lastModified.empty())
        record().set_last_mod(lastModified);
    const std::string etag = getHttpValidator(response, HttpValidator::ETag);
    if (!etag.empty())
        record().set_etag(etag);

    std::string body = downloader.takeBody();
    if (body.empty())
        return;
    record().set_raw(std::move(body));
    const std::string &document = record().get_raw();
    // The parse builds the whole document tree beside the text, then the items and their way to the
    // database take about as much again: that cost is had before the parse (a wait for memory that Stop
    // ends parses nothing) and kept until the job ends.
    if (!holdBytes(document.capacity() + documentCost(document.size())))
        return;
    bool wellFormed = true;
    if (std::unique_ptr<MFeedParser> parser = createFeedParser(document, record(), *clock_, &wellFormed)) {
        if (wellFormed) {
            parseStarted_ = clock_->now();
            parser->parse(record(), items_);
            parseEnded_ = clock_->now();
            return;
        }
        documentRefused_ = true;
        record() = before;
    } else {
        result_ = noParser;
    }
}

std::uint64_t ChannelUpdateJob::documentCost(std::size_t documentBytes)
{
    return static_cast<std::uint64_t>(documentBytes) * costPerDocumentByte;
}

void ChannelUpdateJob::returnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool ChannelUpdateJob::holdBytes(std::uint64_t bytes)
{
    ByteBudget *budget = byteBudget();
    if (budget == nullptr)
        return true;
    // The lease is taken with the first bytes: a job that holds none (a 304, a failure, a channel not
    // due) never touches the budget's lock.
    if (!lease_)
        lease_ = std::make_shared<ByteBudget::Lease>(*budget);
    return lease_->hold(bytes, [this] { return isCancelled(); });
}

ChannelUpdateJob::ItemsToStore ChannelUpdateJob::itemsToStore(Zdb &db) const
{
    ItemsToStore store;
    for (const ZdbItem &item : items_)
        store.titles.insert(item.get_title());
    // One read of the channel's rows instead of one look-up per item: their titles, whether the purge
    // has work, and where those still marked new lie.
    const Zdb::StoredItems stored = db.stored_items(cid_, store.titles);
    for (const ZdbItem &item : items_) {
        if (stored.titles.count(item.get_title()) == 0)
            store.fresh.push_back(&item);
    }
    store.purge = stored.expired;
    store.marked = stored.marked;
    return store;
}

void ChannelUpdateJob::keepShownTime(const ZdbChannel &loaded)
{
    const std::time_t published = record().get_published();
    if (parseStarted_ != -1 && published >= parseStarted_ && published <= parseEnded_)
        record().set_published(loaded.get_published());
}

std::unique_ptr<ChannelImagesJob> ChannelUpdateJob::makeImagesJob() const
{
    auto images = std::make_unique<ChannelImagesJob>(cid_, target(), databasePath_, *clock_);
    images->setFaviconMemo(favicons_);
    return images;
}

} // namespace zandrel
