#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

class Zdb;

namespace zandrel {

// What a pool worker keeps for its whole life instead of making it anew for every job: one database
// connection per file (with its statement cache; the schema is checked when it first opens) and one
// libcurl handle, whose open connections to a host the next transfer reuses. A worker makes one on its
// own stack; jobs reach it through current() on that thread only.
class WorkerResources {
public:
    WorkerResources();
    ~WorkerResources();
    WorkerResources(const WorkerResources &) = delete;
    WorkerResources &operator=(const WorkerResources &) = delete;

    // The page cache of a worker's connection, in KiB: a job reads a channel's rows, and the other
    // connections' commits empty the cache between jobs anyway, so ten workers need not keep SQLite's
    // default of about 2 MiB each.
    static constexpr int workerCacheKib = 256;

    // The resources of the pool worker running on this thread; null on any other thread.
    static WorkerResources *current();

    // An open connection to the database file at `path`: the kept one, or a new one when there is none
    // yet or the file was replaced since (a connection to a removed file would see nothing new). The
    // interrupt check is in force from the open on, so a cancelled job never waits out the busy limit.
    Zdb &database(const std::string &path, std::function<bool()> interrupted = {});
    // Forgets the kept connection to `path` (after a failure that may have left it in doubt).
    void dropDatabase(const std::string &path);
    // Runs `work` on a background connection to the database file at `path`: the pool worker's kept one
    // (forgotten when `work` throws), or one of its own on any other thread. `interrupted` ends a wait for
    // a lock from the open on, until `work` returns.
    static void withDatabase(const std::string &path, const std::function<bool()> &interrupted,
                             const std::function<void(Zdb &)> &work);

    // The worker's libcurl easy handle (a CURL*), made on first use; null while it is lent out. Give it
    // back with giveBackCurl; the borrower resets its options before use.
    void *takeCurl();
    void giveBackCurl(void *handle);

private:
    std::map<std::string, std::unique_ptr<Zdb>> databases_;
    void *curl_ = nullptr;
    bool curlLent_ = false;
    WorkerResources *previous_;
};

} // namespace zandrel
