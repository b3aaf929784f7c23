#pragma once
// The main frame's entry into the feed engine. It owns the user-interface thread's database connection and
// the older XML channel library, and starts channel updates: one channel or a folder with all folders below
// it, queued from the calling thread, or one folder or the whole library through a refresh thread that
// reads the channel ids on a connection of its own. Every queued channel is reported to the notify target
// with the registered message "ZandrelEngineMsg".
//
// Messages "ZandrelEngineMsg": wParam channelQueued with lParam the queued channel's whole 64-bit id, one
// per channel in ascending id, each posted before its job is queued (so before the job's result; a refresh
// thread announces all its channels before it queues their jobs, and after a Stop queues the rest born
// cancelled, so that every channel announced gets its result); then wParam refreshQueued with lParam the
// number of channels the refresh queued, once it has queued all it will, also when that is none. The pool's job count ("ZandrelThreadPoolMsg") can touch 0 while a
// refresh is still queueing; the refresh is over when its refreshQueued message has arrived and the last
// job count received is 0 (at once when it queued nothing).
//
// The channels' favicons and logos are fetched after their items, on a lane of workers of the Engine's own
// (never a refresh worker), whose jobs the pool's count leaves out: a site slow to answer holds neither
// a channel's items nor the end of the refresh. What they store arrives as WM_CHANNEL_IMAGES_RESULT. A
// favicon that another channel of the site fetched a moment ago is stored by the refresh with the items
// instead, and arrives with its result.

#include "engine/favicon_memo.h"
#include "engine/proxy_environment.h"
#include "engine/thread_pool.h"
#include "model/channel_library.h"
#include "model/db/zdb.h"
#include "model/db/zdb_checkpointer.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_write_queue.h"
#include "model/i_prog_dlg.h"
#include "model/zdb_converter.h"
#include "platform/post_target.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MHeadlineUi;
class MObserver;

namespace zandrel {
class ChannelUpdateJob;
class RefreshRecords;
} // namespace zandrel

class Engine {
public:
    static constexpr const char *notifyMessageName = "ZandrelEngineMsg";
    // wParam of "ZandrelEngineMsg".
    static constexpr std::uint64_t refreshStarted = 0; // understood by the frame; never posted
    static constexpr std::uint64_t channelQueued = 1;  // lParam: the channel id
    static constexpr std::uint64_t refreshQueued = 2;  // lParam: how many channels the refresh queued
    // Posted just before refreshQueued when the refresh thread's database work failed (not when Stop
    // ended it): lParam the SQLite code, -1 for another error.
    static constexpr std::uint64_t refreshFailed = 3;
    // A write handed off with postWrite() failed: lParam the SQLite code (0 for another error), the payload
    // the error (a platform::ValuePayload<ZdbException>).
    static constexpr std::uint64_t writeFailed = 4;
    // The longest the user-interface thread's connection waits for the database.
    static constexpr std::chrono::milliseconds foregroundBusyLimit{1000};
    // Workers of the lane that fetches the channels' favicons and logos after their items.
    static constexpr int imageLaneWorkers = 4;

    // The database is "zandrel.db" in the data folder unless a path is given; it is opened by the caller.
    // Jobs go to the program's pool unless another is given. Neither interface is owned; either may be null.
    Engine(MHeadlineUi *headlineUi, MObserver *observer, std::string databasePath = {},
           zandrel::ThreadPool *pool = nullptr);
    // Stops the refresh threads and shuts the pool down (see shutdown).
    ~Engine();
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;

    // Where "ZandrelEngineMsg" and the channel update jobs' results go.
    void setNotifyTarget(zandrel::platform::PostTarget target, std::uint32_t messageId);

    // Tells the observer, then queues an update job for the channel; returns the job id. Called on the
    // user-interface thread.
    std::uint32_t queueChannelUpdate(channel_id_t cid);
    // Queues every channel of the folder and of all folders below it, each once, in ascending id, from the
    // calling thread; returns how many. Throws ZdbException when the folder does not exist.
    std::size_t refreshFolderTree(folder_id_t fid);
    // Refreshes the folder's own channels (not those of its sub-folders), or with -1 every channel,
    // through a refresh thread of its own. The thread works in the pool's generation of the moment, so a
    // later Stop cancels what it has queued and what it would still queue, and ends its wait for the
    // database.
    void startRefresh(folder_id_t fid);
    // Stop: every job queued so far is cancelled (running transfers abort and store nothing) and the
    // refresh threads queue nothing more; they end by themselves. Returns at once.
    void stop();
    // The program closes: every job and refresh thread is told to end, and nothing new is queued.
    // Returns at once; isIdle() tells when they have ended.
    void beginShutdown();
    // No job is queued or running and every refresh thread has ended.
    bool isIdle();
    // At exit, before the process-wide objects go: ends the refresh threads and shuts the pool down,
    // waiting up to `wait` for the running jobs (see ThreadPool::shutdown). Done once; later calls do
    // nothing.
    void shutdown(std::chrono::milliseconds wait = zandrel::ThreadPool::defaultShutdownWait);
    // Hands a small write of the window's (an item marked visited) to the refreshes' write queue and
    // returns at once: the window never waits for the write lock a refresh holds. The writes handed off
    // are made in the order they came, before shutdown() returns; one that fails is posted back to the
    // notify target as writeFailed.
    void postWrite(ZdbWriteQueue::Write write);
    // A refresh is over (the window says so): the database log is copied into the file and cut to nothing
    // on the checkpointer's own thread; returns at once.
    void refreshEnded();

    // Converts the older library files into the database when there is no database yet (see
    // convertOlderLibrary); the schedule's folder is rewritten in the preferences.
    void convertOlderLibrary(IProgDlg &progress, const OlderLibraryFiles &files);

    Zdb &database() { return db_; }
    ZdbCheckpointer &checkpointer() { return checkpointer_; }
    ChannelLibrary &library() { return library_; }
    MHeadlineUi *headlineUi() const { return headlineUi_; }
    MObserver *observer() const { return observer_; }

private:
    // What one refresh thread works with: its own copy, so a later startRefresh never changes it.
    struct RefreshThreadParams {
        folder_id_t folderId = -1;
        std::string databasePath;
        zandrel::platform::PostTarget target;
        std::uint32_t message = 0;
        std::uint64_t wParam = channelQueued;
        std::shared_ptr<zandrel::FaviconMemo> favicons;
        std::shared_ptr<zandrel::ThreadPool> imageLane;
        std::shared_ptr<ZdbWriteQueue> writes;
        // The environment's proxy settings, read when the refresh begins.
        std::shared_ptr<const zandrel::ProxyEnvironment> proxyEnvironment;
    };
    struct RefreshThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };

    static void refreshThreadProc(const RefreshThreadParams &params,
                                  const std::shared_ptr<const zandrel::CancelToken> &generation,
                                  zandrel::ThreadPool &pool);
    // Queues a job for each channel, a few hundred at a time; returns how many were queued.
    static std::int64_t queueAll(const RefreshThreadParams &params,
                                 const std::shared_ptr<const zandrel::CancelToken> &generation,
                                 zandrel::ThreadPool &pool, const channel_ids_t &ids,
                                 const std::shared_ptr<zandrel::RefreshRecords> &records);
    // How often the queueing looks again while the pool has no room (a wake-up is what normally ends it).
    static constexpr std::chrono::milliseconds roomPoll{50};
    // What every job of a refresh shares, the environment's proxy settings read once for all of them.
    RefreshThreadParams refreshParams() const;
    std::uint32_t queueChannelUpdate(channel_id_t cid, const RefreshThreadParams &params);
    static std::unique_ptr<zandrel::ChannelUpdateJob>
    makeJob(channel_id_t cid, const RefreshThreadParams &params,
            std::shared_ptr<zandrel::RefreshRecords> records = {});
    // Joins the refresh threads that have ended.
    void reapRefreshThreads();
    // Joins them all; they have been told to end.
    void joinRefreshThreads();

    MHeadlineUi *headlineUi_;
    MObserver *observer_;
    ChannelLibrary library_;
    Zdb db_;
    // Every connection of the program to the database leaves the copying of the log to it.
    ZdbCheckpointer checkpointer_;
    zandrel::ThreadPool &pool_;
    // The channel updates of the program ask each site for its favicon once in a while, not once each.
    std::shared_ptr<zandrel::FaviconMemo> favicons_ = std::make_shared<zandrel::FaviconMemo>();
    // Shared with the jobs that queue on it; shut down with the pool.
    std::shared_ptr<zandrel::ThreadPool> imageLane_ =
        std::make_shared<zandrel::ThreadPool>(imageLaneWorkers, zandrel::ThreadPool::defaultByteBudget / 8);
    // The refreshes' writes, made together on one connection (the window keeps its own).
    std::shared_ptr<ZdbWriteQueue> writes_;
    RefreshThreadParams params_;
    std::mutex threadsMutex_;
    std::vector<RefreshThread> threads_;
    bool shutDown_ = false;
};
