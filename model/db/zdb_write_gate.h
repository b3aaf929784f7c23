#pragma once
// What the connections of this process to one database file share: their turns at the write lock and the
// log's checkpoint policy. Not part of the layer's interface; Zdb and ZdbCheckpointer use it.
//
// Turns: a connection that finds the write lock taken waits in line, the window's (foreground) connections
// before the pool's (background) ones, each group in the order it began to wait. When the lock comes free
// (a commit, a rollback, a checkpoint that held it) only the first in line is woken; the others sleep on.
// The first in line also tries again after a short step of its own, for a lock another process holds or a
// holder that ended without a word; the others never try out of turn. A waiter keeps its place
// while it tries, and leaves the line once it holds the lock (its transaction began, or its statement
// committed) or gives up; one whose try has not come back after a while took the lock with it. While a
// foreground connection waits, background connections that have not begun to wait let it go first.
//
// Checkpoints: after every commit the log's length is reported here. With a checkpointer attached the
// committing connection never copies the log itself; the checkpointer is woken once the log is long enough.
// Without one, the committing connection does what SQLite does by default.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ZdbWriteGate {
public:
    using Clock = std::chrono::steady_clock;

    // One connection's place in line; owned by the connection.
    struct Waiter {
        std::condition_variable woken_cv;
        bool foreground = false;
        bool queued = false;
        // The lock came free for it (while it slept, or while it was trying).
        bool woken = false;
        // Out of its wait, trying to take the lock, since `trying_since`.
        bool trying = false;
        std::chrono::steady_clock::time_point trying_since;
        // Order within its group: taken when a wait begins, kept while the same wait goes on.
        std::uint64_t ticket = 0;
    };

    // The gate of the file at `path`, made on first use and never destroyed.
    static ZdbWriteGate &for_path(const std::string &path);

    // Starts a new wait of the connection (a fresh ticket, last in its group).
    void begin_wait(Waiter &waiter);
    // How a wait for a turn ended.
    enum class Turn {
        woken,      // the lock came free for it
        look_again, // it is first in line and its short step ran out: it tries anyway
        gave_up,    // `give_up` said so (asked now and then while it is not first in line)
    };
    // Waits for the waiter's turn. `short_step` applies while it is first in line; the others wait until
    // they are woken or first, so none tries out of turn. It stays in line while it tries.
    Turn wait_turn(Waiter &waiter, bool foreground, std::chrono::microseconds short_step,
                   const std::function<bool()> &give_up = {});
    // The connection leaves the line: it holds the lock now, or it gave up.
    void leave(Waiter &waiter);
    // The write lock came free: wakes the first in line.
    void released();
    // A background connection about to take the write lock lets a waiting foreground one go first, for at
    // most `limit`.
    void yield_to_foreground(std::chrono::milliseconds limit);

    // Places of write transactions that read their counts, in the order they hold the write lock; and the
    // last one committed.
    std::uint64_t next_counts_sequence();
    void counts_committed(std::uint64_t sequence);
    std::uint64_t committed_counts_sequence();

    // The log holds `frames` frames after a commit. True when the committing connection should copy the log
    // itself (no checkpointer is attached and the log is as long as SQLite's default lets it grow).
    bool committed(int frames);
    // The checkpointer's wake-up: called under the gate's lock with the log's length; it must only signal.
    using CheckpointSignal = std::function<void(int frames)>;
    // With several checkpointers of one file (two Engines in one process) the last attached is told; one
    // that detaches leaves the others attached.
    std::uint64_t attach_checkpointer(CheckpointSignal signal, int threshold_frames);
    void detach_checkpointer(std::uint64_t id);
    bool has_checkpointer();

private:
    void enqueue(Waiter &waiter);
    void dequeue(Waiter &waiter);
    void notify_first();
    // Takes out of line the waiters whose try has not come back: it took the lock.
    void drop_finished_tries(Clock::time_point now);

    std::mutex mutex_;
    // Foreground waiters first, then background ones; each group by ticket.
    std::vector<Waiter *> line_;
    std::uint64_t next_ticket_ = 0;
    int foreground_waiting_ = 0;
    std::condition_variable foreground_gone_;
    std::uint64_t counts_sequence_ = 0;
    std::uint64_t committed_counts_sequence_ = 0;
    struct Checkpointer {
        std::uint64_t id;
        CheckpointSignal signal;
        int threshold_frames;
    };
    std::vector<Checkpointer> checkpointers_;
    std::uint64_t next_checkpointer_ = 0;
};
