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

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Zdb;

class ZdbWriteQueue {
public:
    using Write = std::function<void(Zdb &)>;
    using Cancelled = std::function<bool()>;

    // For the database file at `path` (UTF-8); nothing is opened until the first write.
    explicit ZdbWriteQueue(std::string path);
    // Only once no write() is running.
    ~ZdbWriteQueue();
    ZdbWriteQueue(const ZdbWriteQueue &) = delete;
    ZdbWriteQueue &operator=(const ZdbWriteQueue &) = delete;

    // Runs `write` on the queue's connection inside a write transaction (nested ZdbTransaction levels in it
    // do not commit it) and returns true once that transaction committed. What `write` throws is thrown here,
    // its changes undone; a transaction that could not begin or commit throws its error to each of its
    // writes. False: `cancelled` answered true before the write began, or before its transaction committed
    // (Stop ended the wait for the lock), and nothing of it was written.
    bool write(const Write &write, const Cancelled &cancelled = {});
    // How many writes wait for the next transaction (for tests).
    std::size_t waiting();

    // At most this many writes share a transaction, so that a window waiting for the lock is not held long.
    static constexpr std::size_t batch_limit = 32;

private:
    struct Pending;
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
};
