#include "engine/engine.h"

#include "engine/channel_update_job.h"
#include "engine/m_observer.h"
#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/log_file.h"
#include "foundation/xml_parser.h"
#include "model/db/zdb_exception.h"

#include <exception>
#include <thread>
#include <utility>

namespace {

std::string defaultDatabasePath(std::string path)
{
    if (!path.empty())
        return path;
    return zandrel::makeDataFilePath(Zdb::file_name()).string();
}

// What a write handed off threw, as a database error (code 0 for another exception).
ZdbException asDatabaseError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ZdbException &thrown) {
        return thrown;
    } catch (const std::exception &thrown) {
        return ZdbException(thrown.what());
    } catch (...) {
        return ZdbException("unknown error");
    }
}

} // namespace

Engine::Engine(MHeadlineUi *headlineUi, MObserver *observer, std::string databasePath,
               zandrel::ThreadPool *pool)
    : headlineUi_(headlineUi), observer_(observer), db_(defaultDatabasePath(std::move(databasePath))),
      checkpointer_(db_.get_path()), pool_(pool != nullptr ? *pool : zandrel::ThreadPool::instance()),
      writes_(std::make_shared<ZdbWriteQueue>(db_.get_path()))
{
    // The window's connection: a wait for a lock another process holds ends with a database error after
    // a second rather than freezing the window (this process's own workers stand back for it).
    db_.set_busy_limit(foregroundBusyLimit);
    // libxml2's process-wide settings are made here, on the thread that starts the program, before any
    // worker parses a feed.
    initXmlParser();
}

Engine::~Engine()
{
    shutdown();
}

void Engine::setNotifyTarget(zandrel::platform::PostTarget target, std::uint32_t messageId)
{
    params_.target = std::move(target);
    params_.message = messageId;
    params_.wParam = channelQueued;
}

void Engine::postWrite(ZdbWriteQueue::Write write)
{
    writes_->post(std::move(write), [target = params_.target,
                                     message = params_.message](const std::exception_ptr &error) {
        const ZdbException failure = asDatabaseError(error);
        // The window tells the user (a full disk) and logs it; with no window to tell, the log says it.
        const bool told = message != 0 && target.post(message, writeFailed, failure.get_code(),
                                                      zandrel::platform::makePayload<ZdbException>(failure));
        if (LogFile *log = LogFile::instance(); log != nullptr && !told)
            log->logError("Engine::postWrite(): %s (code %d)", failure.what(), failure.get_code());
    });
}

std::unique_ptr<zandrel::ChannelUpdateJob> Engine::makeJob(channel_id_t cid,
                                                           const RefreshThreadParams &params,
                                                           std::shared_ptr<zandrel::RefreshRecords> records)
{
    auto job = std::make_unique<zandrel::ChannelUpdateJob>(cid, params.target, params.databasePath);
    job->setFaviconMemo(params.favicons);
    job->setImageLane(params.imageLane);
    job->setWriteQueue(params.writes);
    job->setRecords(std::move(records));
    job->setProxyEnvironment(params.proxyEnvironment);
    return job;
}

Engine::RefreshThreadParams Engine::refreshParams() const
{
    RefreshThreadParams params = params_;
    params.databasePath = db_.get_path();
    params.favicons = favicons_;
    params.imageLane = imageLane_;
    params.writes = writes_;
    params.proxyEnvironment =
        std::make_shared<const zandrel::ProxyEnvironment>(zandrel::ProxyEnvironment::read());
    return params;
}

std::uint32_t Engine::queueChannelUpdate(channel_id_t cid)
{
    return queueChannelUpdate(cid, refreshParams());
}

std::uint32_t Engine::queueChannelUpdate(channel_id_t cid, const RefreshThreadParams &params)
{
    if (observer_ != nullptr)
        observer_->onChannelUpdateStarted(cid);
    return pool_.queue(makeJob(cid, params));
}

std::size_t Engine::refreshFolderTree(folder_id_t fid)
{
    folder_ids_t fids;
    db_.get_folder_tree(fid, fids);
    channel_ids_t all;
    for (folder_id_t folder : fids) {
        channel_ids_t ids;
        db_.get_channels(folder, ids);
        all.insert(ids.begin(), ids.end());
    }
    const RefreshThreadParams params = refreshParams();
    for (channel_id_t cid : all)
        queueChannelUpdate(cid, params);
    if (params_.message != 0)
        params_.target.post(params_.message, refreshQueued, static_cast<std::int64_t>(all.size()));
    return all.size();
}

void Engine::startRefresh(folder_id_t fid)
{
    reapRefreshThreads();
    RefreshThreadParams params = refreshParams();
    params.folderId = fid;
    RefreshThread refresh{{}, std::make_shared<std::atomic<bool>>(false)};
    refresh.thread =
        std::thread([params, generation = pool_.currentGeneration(), ended = refresh.ended, &pool = pool_] {
            refreshThreadProc(params, generation, pool);
            ended->store(true);
        });
    std::lock_guard lock(threadsMutex_);
    threads_.push_back(std::move(refresh));
}

void Engine::refreshThreadProc(const RefreshThreadParams &params,
                               const std::shared_ptr<const zandrel::CancelToken> &generation,
                               zandrel::ThreadPool &pool)
{
    std::int64_t queued = 0;
    std::shared_ptr<zandrel::RefreshRecords> records;
    std::thread reader;
    try {
        channel_ids_t ids;
        {
            Zdb db(params.databasePath);
            // Stop ends a wait for a lock another process holds, from the open on.
            db.set_interrupt_check([&generation] { return generation->isCancelled(); });
            db.set_background(true);
            db.open();
            if (params.folderId == -1)
                db.get_all_channels(ids);
            else
                db.get_channels(params.folderId, ids);
        }
        // The jobs' records are read a batch at a time as the jobs come to run, not one read per job, on a
        // thread of their own beside the queueing.
        records = std::make_shared<zandrel::RefreshRecords>(std::vector<channel_id_t>(ids.begin(), ids.end()),
                                                            params.databasePath);
        if (!generation->isCancelled()) {
            reader = std::thread([&records, &generation] {
                records->readAhead([&generation] { return generation->isCancelled(); });
            });
            queued = queueAll(params, generation, pool, ids, records);
        }
    } catch (const ZdbException &e) {
        // The channels queued so far stay queued. A wait that Stop ended is no failure.
        if (!generation->isCancelled()) {
            if (LogFile *log = LogFile::instance())
                log->logError("Engine::refreshThreadProc(): %s (code %d)", e.get_message(), e.get_code());
            if (params.message != 0)
                params.target.post(params.message, refreshFailed, e.get_code());
        }
    } catch (const std::exception &e) {
        if (LogFile *log = LogFile::instance())
            log->logError("Engine::refreshThreadProc(): %s", e.what());
        if (params.message != 0)
            params.target.post(params.message, refreshFailed, -1);
    }
    // Always said, so a refresh that queued nothing is seen to be over.
    if (params.message != 0)
        params.target.post(params.message, refreshQueued, queued);
    if (reader.joinable())
        reader.join();
}

std::int64_t Engine::queueAll(const RefreshThreadParams &params,
                              const std::shared_ptr<const zandrel::CancelToken> &generation,
                              zandrel::ThreadPool &pool, const channel_ids_t &ids,
                              const std::shared_ptr<zandrel::RefreshRecords> &records)
{
    // The pool's count includes every channel from the start, and every channel is announced before any
    // job is queued (so before its result); the jobs themselves go in a few hundred at a time, as the
    // workers take them, so that a refresh holds the jobs in flight rather than one for every channel.
    pool.reserve(ids.size());
    if (params.message != 0 && params.target.isAlive())
        for (channel_id_t cid : ids)
            params.target.post(params.message, params.wParam, cid);
    std::int64_t queued = 0;
    try {
        // After a Stop the rest are queued too, born cancelled: each announced channel gets its result.
        for (channel_id_t cid : ids) {
            while (!pool.waitForRoom(roomPoll)) {
            }
            pool.queueReserved(makeJob(cid, params, records), generation);
            ++queued;
        }
    } catch (...) {
        pool.release(ids.size() - static_cast<std::size_t>(queued));
        throw;
    }
    return queued;
}

void Engine::reapRefreshThreads()
{
    std::vector<RefreshThread> ended;
    {
        std::lock_guard lock(threadsMutex_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if (it->ended->load()) {
                ended.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (RefreshThread &refresh : ended)
        refresh.thread.join();
}

void Engine::joinRefreshThreads()
{
    std::vector<RefreshThread> threads;
    {
        std::lock_guard lock(threadsMutex_);
        threads.swap(threads_);
    }
    // Each has been cancelled: it queues nothing more and its database wait ends within a step.
    for (RefreshThread &refresh : threads)
        refresh.thread.join();
}

void Engine::stop()
{
    // The refresh threads work in the generation this cancels: they stop queueing by themselves, and what
    // they queue meanwhile is born cancelled.
    pool_.cancelAll();
    imageLane_->cancelAll();
    reapRefreshThreads();
}

void Engine::beginShutdown()
{
    pool_.beginShutdown();
    imageLane_->beginShutdown();
}

bool Engine::isIdle()
{
    reapRefreshThreads();
    std::lock_guard lock(threadsMutex_);
    return threads_.empty() && pool_.jobCount() == 0 && imageLane_->jobCount() == 0;
}

void Engine::refreshEnded()
{
    checkpointer_.truncate();
}

void Engine::shutdown(std::chrono::milliseconds wait)
{
    if (shutDown_)
        return;
    shutDown_ = true;
    pool_.beginShutdown();
    imageLane_->beginShutdown();
    joinRefreshThreads();
    pool_.shutdown(wait);
    // The refresh workers queue no more pictures now; those being fetched end within a second.
    imageLane_->shutdown(wait);
    // The window's writes handed off are not lost with the program.
    writes_->flush();
}

void Engine::convertOlderLibrary(IProgDlg &progress, const OlderLibraryFiles &files)
{
    ::convertOlderLibrary(library_, db_, progress, files, [](const ZdbConverter &converter) {
        Prefs &prefs = Prefs::instance();
        ScheduleSettings schedule = prefs.schedule();
        schedule.setFolder(converter.newFolderId(schedule.storedFolder()));
        prefs.setSchedule(schedule);
    });
}
