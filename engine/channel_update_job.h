#pragma once
#include "engine/byte_budget.h"
#include "engine/channel_images_job.h"
#include "engine/downloader.h"
#include "engine/favicon_memo.h"
#include "engine/job_base.h"
#include "engine/refresh_records.h"
#include "engine/thread_pool.h"
#include "model/db/zdb.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_item.h"
#include "model/db/zdb_write_queue.h"
#include "platform/clock.h"
#include "platform/post_target.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zandrel {

// The message a finished channel update arrives with; its payload is the job itself.
inline constexpr std::uint32_t WM_CHANNEL_UPDATE_RESULT = platform::kMessageApp + 0x12D;

// Refreshes one channel on a pool worker: loads the record on a database connection of its own (or takes it
// from the records its refresh read for a batch of channels at once), and when
// the channel is due downloads its document with the stored validators, stores the document and the new
// validators, adds the items whose titles are new to the channel and writes back what it changed. It then
// delivers itself to its target with WM_CHANNEL_UPDATE_RESULT, also when the channel was not due, the
// update failed or it was cancelled. The favicon and the logo come after the items (ChannelImagesJob):
// queued on the image lane once the items are delivered, or without a lane fetched before the delivery,
// after the items are stored. A favicon whose every answer the shared memo already holds (another channel of
// the site fetched it a moment ago) is stored with the items instead, in their transaction.
//
// Only a transfer that completed with status 200 stores anything of the document, and only when its XML
// is well formed: a broken document marks the channel failed and stores nothing of itself (a name or
// items made of fragments would replace good ones); a cancelled job (Stop)
// stores nothing at all, also when Stop ends its wait for the database. The record is written back column
// by column, only the columns a refresh owns and only those it changed, so that an edit made meanwhile (a
// new name, interval override, login or password) is kept and a refresh that finds nothing new writes
// nothing. A channel deleted during its refresh gets nothing stored (result failed). The favicon and the
// logo are asked for after an answer from the site only, at most once a day each, and only from public
// hosts, unless the feed itself came from a host that is not public (a home server's feed).
//
// On a pool the document's bytes count against the pool's budget while the job holds them: its body as
// it grows, and the parse's cost before the parse. A job over budget waits (Stop ends the wait). The job
// takes its lease with its first bytes, so that one that holds none (a 304, a failure) never takes the
// budget's lock.
class ChannelUpdateJob : public JobBase, public Downloader::Observer {
public:
    // What the run came to.
    enum Result : int {
        finished = 0,  // not due, or updated (the channel's status tells how)
        noParser = 1,  // the document was stored, but no parser takes it
        cancelled = 2, // Stop came before anything was stored
        failed = 4,    // an exception ended the run (no channel with the id, a database error)
    };

    // The database is "zandrel.db" in the data folder unless a path is given; the clock says when the
    // channel is due and stamps its update time.
    ChannelUpdateJob(channel_id_t cid, platform::PostTarget target, std::string databasePath = {},
                     const platform::Clock &clock = platform::SystemClock::instance());
    ChannelUpdateJob(const ChannelUpdateJob &) = default;
    ChannelUpdateJob(ChannelUpdateJob &&) = default;

    // The favicon answers this job shares with the program's other channel updates (none unless given).
    void setFaviconMemo(std::shared_ptr<FaviconMemo> memo) { favicons_ = std::move(memo); }
    // The workers the pictures are fetched on once the items are delivered (none: the job fetches them).
    void setImageLane(std::shared_ptr<ThreadPool> lane) { imageLane_ = std::move(lane); }
    // The writer the job's writes go to, with the other refreshes' (none: the job writes them itself).
    void setWriteQueue(std::shared_ptr<ZdbWriteQueue> writes) { writes_ = std::move(writes); }
    // The records of the refresh the job belongs to, read a batch at a time (none: the job reads its own).
    void setRecords(std::shared_ptr<RefreshRecords> records) { records_ = std::move(records); }
    // The environment's proxy settings as the refresh read them (none: libcurl reads them itself).
    void setProxyEnvironment(std::shared_ptr<const ProxyEnvironment> environment)
    {
        proxyEnvironment_ = std::move(environment);
    }

    // Never throws; always delivers the job.
    void run() override;

    // Stop aborts the transfer: both answer false once the pool's jobs are cancelled.
    bool onData(std::size_t bytes) override;
    bool onProgress(double total, double now) override;

    channel_id_t channelId() const { return cid_; }
    // The record as the run left it; its document only when a new one arrived.
    const ZdbChannel &channel() const;
    // The items the parser produced, in document order (stored or not).
    const ZdbItems &items() const { return items_; }
    int newItemCount() const { return newItemCount_; }
    // The cached counts of the channel, its folders and the library as the run's transaction left them;
    // only when it stored new items (the window takes them instead of reading them anew).
    const std::optional<Zdb::ChannelCounts> &counts() const { return counts_; }
    int result() const { return result_; }

    // What a document costs its job on top of its text, per byte of text: the parsed tree, then the items
    // taken from it on their way to the database. About ten times the text on feeds of many small items,
    // where the tree costs most (bench/memory_budget_bench); counted a little higher, so that what the
    // allocator keeps between jobs stays within the count too.
    static constexpr std::uint64_t costPerDocumentByte = 12;
    static std::uint64_t documentCost(std::size_t documentBytes);
    // A job that held at least this much gives the memory it freed back to the system when it ends.
    static constexpr std::uint64_t trimAfterBytes = 4u << 20;
    // How the channel's document transfer ended; NetworkError also when none was made.
    DownloadResult downloadResult() const { return downloadResult_; }
    // Whether the channel was due and its document was asked for.
    bool attempted() const { return attempted_; }
    // The final HTTP status of the transfer (0: no answer) and the transfer library's words when it got no
    // answer.
    long httpStatus() const { return httpStatus_; }
    const std::string &transferError() const { return transferError_; }
    // The document arrived but is no feed: no parser takes it, or its XML has markup errors (nothing of it
    // is taken then: a broken document's fragments are no names or items).
    bool documentRefused() const { return documentRefused_ || result_ == noParser; }
    // What ended a failed run (an exception's text); empty otherwise.
    const std::string &failureText() const { return failureText_; }
    // The database's result code when a database error ended the run (SQLite's extended code:
    // SQLITE_FULL for a full disk); 0 otherwise. A failed run stored nothing: it carries no new items and
    // no counts.
    int databaseError() const { return databaseError_; }

private:
    void update();
    // Runs `work` on the worker's connection (see WorkerResources::withDatabase).
    void withDatabase(const std::function<void(Zdb &)> &work);
    // Takes the validators from the record; whether the channel is due (and the job not cancelled).
    bool due();
    // Downloads the document and sets the status from the answer; false when Stop came (nothing is to be
    // stored then).
    bool transfer();
    // Stores what the answer brought, against the record as it was loaded: reads and writes on `db`, which
    // is null only for an answer without a document whose writes go to the write queue.
    void store(Zdb *db, ZdbChannel loaded);
    // Keeps the validators and the document of a complete 200 answer and parses the document.
    void takeDocument(Downloader &downloader);
    // What a document asks to write, found by reads: the items whose titles are new to the channel (as
    // far as the file shows before the write lock), the titles it carries (the purge spares them; gathered
    // only for a channel that holds items), and whether a purge or a retirement has rows to touch.
    struct ItemsToStore {
        // Items of items_, which outlives it.
        std::vector<const ZdbItem *> fresh;
        std::set<std::string> titles;
        bool purge = false;
        // Where the rows still marked new lay: the write retires them through it.
        Zdb::MarkedNew marked;
        bool needed() const { return !fresh.empty() || purge || marked.count != 0; }
    };
    ItemsToStore itemsToStore(Zdb &db) const;
    // Stores what the refresh found, in one transaction (or one part of the write queue's).
    void storeFound(Zdb &db, const ZdbChannel &loaded, const ItemsToStore &items, bool documentTaken);
    // A refresh that stores no new items leaves the time the channel shows as it was: a feed without a date
    // of its own is dated by its parse, which is no update to show.
    void keepShownTime(const ZdbChannel &loaded);
    // The favicon and the logo's job, for this channel's feed.
    std::unique_ptr<ChannelImagesJob> makeImagesJob() const;
    std::string databasePath() const;
    // Holds that many bytes of the pool's budget (waiting for them when they do not fit); false when Stop
    // ended the wait. Always true off a pool.
    bool holdBytes(std::uint64_t bytes);
    static void returnFreeMemory();

    ZdbItems items_;
    // The record on the heap, copied with the job: a queued job (a refresh queues the whole library at
    // once) holds little until it runs.
    struct RecordHolder {
        RecordHolder() = default;
        RecordHolder(const RecordHolder &other);
        RecordHolder(RecordHolder &&) noexcept = default;
        RecordHolder &operator=(const RecordHolder &) = delete;
        RecordHolder &operator=(RecordHolder &&) noexcept = default;
        std::unique_ptr<ZdbChannel> value;
    };
    // The record, made empty on first use.
    ZdbChannel &record();

    RecordHolder record_;
    HttpProperties requestProperties_;
    int result_ = finished;
    channel_id_t cid_;
    int newItemCount_ = 0;
    std::optional<Zdb::ChannelCounts> counts_;
    DownloadResult downloadResult_ = DownloadResult::NetworkError;
    bool attempted_ = false;
    // The clock's reading before and after the parse: a published time between them is the parser's
    // stand-in for a feed without a date.
    std::time_t parseStarted_ = -1;
    std::time_t parseEnded_ = -1;
    long httpStatus_ = 0;
    std::string transferError_;
    bool documentRefused_ = false;
    std::string failureText_;
    int databaseError_ = 0;
    // The site answered and a picture is due.
    bool imagesDue_ = false;
    std::string databasePath_;
    const platform::Clock *clock_;
    // The job's share of the pool's byte budget from its first bytes to its end; shared only so that the
    // job stays copyable.
    std::shared_ptr<ByteBudget::Lease> lease_;
    std::shared_ptr<FaviconMemo> favicons_;
    std::shared_ptr<ThreadPool> imageLane_;
    std::shared_ptr<ZdbWriteQueue> writes_;
    std::shared_ptr<RefreshRecords> records_;
    std::shared_ptr<const ProxyEnvironment> proxyEnvironment_;
};

} // namespace zandrel
