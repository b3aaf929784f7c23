#pragma once
// Small writes the window hands off instead of waiting for the database's write lock itself (an item marked
// visited): each is run in order on a thread and a background connection of their own, in a transaction of
// its own, while the window goes on at once. A refresh may hold the lock for a transaction of many
// channels, and a busy machine stretches that: a window that waited would stall for as long, or give up
// after its wait limit. A write that fails is logged and the next one runs. The writes still waiting when
// the object goes are run first.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class Zdb;

class ZdbDeferredWrites {
public:
    using Write = std::function<void(Zdb &)>;

    // For the database file at `path` (UTF-8); the connection is opened with the first write.
    explicit ZdbDeferredWrites(std::string path);
    ~ZdbDeferredWrites();
    ZdbDeferredWrites(const ZdbDeferredWrites &) = delete;
    ZdbDeferredWrites &operator=(const ZdbDeferredWrites &) = delete;

    // Queues the write; returns at once.
    void post(Write write);
    // Waits until every write posted so far has run (for tests and for a reader that needs them).
    void flush();

private:
    void run();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Write> waiting_;
    bool running_ = false;
    bool stop_ = false;
    std::unique_ptr<Zdb> db_;
    std::thread thread_;
};
