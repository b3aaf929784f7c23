/*
 * Gives each pool-worker thread one set of reusable resources, reached through a thread-local
 * pointer that each WorkerResources sets when built and restores when destroyed, so nested
 * instances unwind in order. withDatabase uses the worker's kept connection when one is current
 * and otherwise opens a private one; either way it clears the interrupt check once the work ends.
 * database keeps one Zdb per path and reopens it when the file changed, and takeCurl and
 * giveBackCurl lend the single easy handle to one borrower at a time.
 */
#include "engine/worker_resources.h"

#include "model/db/zdb.h"

#include <curl/curl.h>

namespace zandrel {

namespace {

// Null until a WorkerResources is built on this thread; each thread has its own copy.
thread_local WorkerResources *currentResources = nullptr;

} // namespace

WorkerResources::WorkerResources() : previous_(currentResources)
{
    currentResources = this;
}

WorkerResources::~WorkerResources()
{
    currentResources = previous_;
    databases_.clear();
    if (curl_ != nullptr)
        curl_easy_cleanup(static_cast<CURL *>(curl_));
}

WorkerResources *WorkerResources::current()
{
    return currentResources;
}

void WorkerResources::withDatabase(const std::string &path, const std::function<bool()> &interrupted,
                                   const std::function<void(Zdb &)> &work)
{
    WorkerResources *resources = current();
    std::unique_ptr<Zdb> own;
    Zdb *db = nullptr;
    if (resources != nullptr) {
        db = &resources->database(path, interrupted);
    } else {
        own = std::make_unique<Zdb>(path);
        own->set_interrupt_check(interrupted);
        own->open();
        db = own.get();
    }
    db->set_background(true);
    try {
        work(*db);
    } catch (...) {
        // Clears the job's check on the throwing path too, then forgets the kept connection, which
        // the failure may have left in doubt; a private connection ends with `own`.
        db->set_interrupt_check({});
        if (resources != nullptr)
            resources->dropDatabase(path);
        throw;
    }
    // A kept connection outlives this job, so this job's check must not stay in force for the next
    // one.
    db->set_interrupt_check({});
}

Zdb &WorkerResources::database(const std::string &path, std::function<bool()> interrupted)
{
    // operator[] inserts an empty slot for a new path, so there is always a slot to fill below.
    std::unique_ptr<Zdb> &kept = databases_[path];
    if (kept && kept->is_open() && kept->is_same_file()) {
        kept->set_interrupt_check(std::move(interrupted));
        return *kept;
    }
    kept.reset();
    auto db = std::make_unique<Zdb>(path);
    db->set_cache_kib(workerCacheKib);
    db->set_one_thread_at_a_time(true);
    db->set_interrupt_check(std::move(interrupted));
    db->open();
    // The slot takes the new connection only after open() returns, so a failed open leaves nothing
    // kept and the next call tries again.
    kept = std::move(db);
    return *kept;
}

void WorkerResources::dropDatabase(const std::string &path)
{
    databases_.erase(path);
}

void *WorkerResources::takeCurl()
{
    // Only one borrower at a time; a second take before the handle comes back gets null.
    if (curlLent_)
        return nullptr;
    if (curl_ == nullptr)
        curl_ = curl_easy_init();
    // A failed curl_easy_init leaves the handle unlent and returns null; the next take tries
    // again.
    if (curl_ != nullptr)
        curlLent_ = true;
    return curl_;
}

void WorkerResources::giveBackCurl(void *handle)
{
    // A null or foreign handle changes nothing.
    if (handle != nullptr && handle == curl_)
        curlLent_ = false;
}

} // namespace zandrel
