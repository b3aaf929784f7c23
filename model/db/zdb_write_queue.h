#pragma once
// Writes of several threads to one database file, made on one connection of its own: the writes that
// arrive while a transaction runs go together into the next one, each in a part of its own (ZdbPart), so
// that one that fails is undone alone and the others are kept. The transaction is written by the first
// caller that finds none running (on its own thread); the others wait for it to end.
//
// Why: ten refresh workers that each wrote in a transaction of their own on a connection of their own held
// the file's one write lock most of the time, and paid in it for what one connection does not: the lock's
// hand-over from one worker to the next, a page cache that the other connections' commits had made stale,
// and a commit per worker of the pages they all touch (the items' last pages, the folders' counts). The
// callers take turns at writing rather than handing their writes to a thread of the queue's own: a thread
// that wrote all the time would have the scheduler's lowest claim on a busy machine, and every refresh
// would wait for it.
//
// The connection is a background one (the window's writes go first) and is made again when the file was
// replaced. A write not begun yet is dropped when its caller is cancelled; a wait for the write lock ends
// once every write it would serve is cancelled.
//
// A thread that must not wait for the write lock (the window's, marking an item visited) hands its write
// off with post() instead: a thread of the queue's own, started with the first hand-off and serving only
// those, makes them one after the other in the order they came, each through write() like any caller's.
// A refresh may hold the lock for a transaction of many channels, and a busy machine stretches that: a
// window that waited would stall as long, or give up after its wait limit and lose the write.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class Zdb;

class ZdbWriteQueue {
public:
    using Write = std::function<void(Zdb &)>;
    using Cancelled = std::function<bool()>;
    // Told, on the queue's own thread, what a write handed off threw; it must not throw.
    using Failed = std::function<void(const std::exception_ptr &)>;

    // For the database file at `path` (UTF-8); nothing is opened until the first write.
    explicit ZdbWriteQueue(std::string path);
    // Only once no write() is running. The writes handed off and not made yet are made first.
    ~ZdbWriteQueue();
    ZdbWriteQueue(const ZdbWriteQueue &) = delete;
    ZdbWriteQueue &operator=(const ZdbWriteQueue &) = delete;

    // Runs `write` on the queue's connection inside a write transaction (nested ZdbTransaction levels in it
    // do not commit it) and returns true once that transaction committed. What `write` throws is thrown here,
    // its changes undone; a transaction that could not begin or commit throws its error to each of its
    // writes. False: `cancelled` answered true before the write began, or before its transaction committed
    // (Stop ended the wait for the lock), and nothing of it was written.
    bool write(const Write &write, const Cancelled &cancelled = {});
    // Hands `write` off and returns at once: it is made after every write handed off before it, never
    // cancelled. One that fails is undone alone (the others of its transaction are kept); what it threw
    // goes to `failed`, or to the log when there is none.
    void post(Write write, Failed failed = {});
    // Waits until every write handed off so far has been made (at exit, before the database goes).
    void flush();
    // How many writes wait for the next transaction (for tests).
    std::size_t waiting();

    // At most this many writes share a transaction, so that a window waiting for the lock is not held long.
    static constexpr std::size_t batch_limit = 32;

private:
    struct Pending;
    struct Handoff {
        Write write;
        Failed failed;
    };
    // The queue's own thread: makes the writes handed off until the queue goes.
    void make_handoffs();
    static void report_failure(const Handoff &handoff, const std::exception_ptr &error);
    // Writes the next transaction on the caller's thread; `lock` holds mutex_ before and after.
    void lead(std::unique_lock<std::mutex> &lock);
    void write_batch(const std::vector<Pending *> &batch);
    void write_one(Zdb &db, Pending &pending);
    bool all_cancelled() const;
    Zdb &connection();

    std::string path_;
    std::mutex mutex_;
    std::deque<Pending *> waiting_;
    // A caller is writing a transaction.
    bool writing_ = false;
    // The writing caller's alone: the connection and the batch it writes.
    std::unique_ptr<Zdb> db_;
    const std::vector<Pending *> *batch_ = nullptr;

    // The writes handed off: those not begun, whether one is being made, whether the queue goes.
    std::mutex handoff_mutex_;
    std::condition_variable handoff_changed_;
    std::deque<Handoff> handoffs_;
    bool handing_off_ = false;
    bool stop_handoffs_ = false;
    std::thread handoff_thread_;
};
