#pragma once
// Writes of several threads to one database file, made on one thread and one connection of its own: the
// writes that arrive while a transaction runs go together into the next one, each in a part of its own
// (ZdbPart), so that one that fails is undone alone and the others are kept.
//
// Why: ten refresh workers that each wrote in a transaction of their own on a connection of their own held
// the file's one write lock most of the time, and paid in it for what one writer does not: the lock's
// hand-over from one worker to the next, a page cache that the other connections' commits had made stale,
// and a commit per worker of the pages they all touch (the items' last pages, the folders' counts).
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
#include <thread>
#include <vector>

class Zdb;

class ZdbWriteQueue {
public:
    using Write = std::function<void(Zdb &)>;
    using Cancelled = std::function<bool()>;

    // For the database file at `path` (UTF-8); nothing is opened until the first write.
    explicit ZdbWriteQueue(std::string path);
    // Finishes the writes given to it first.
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
    void run();
    void write_batch(const std::vector<Pending *> &batch);
    void write_one(Zdb &db, Pending &pending);
    bool all_cancelled() const;
    Zdb &connection();

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Pending *> waiting_;
    bool stopping_ = false;
    // The writer thread's own: its connection and the batch it writes.
    std::unique_ptr<Zdb> db_;
    const std::vector<Pending *> *batch_ = nullptr;
    std::thread thread_;
};
