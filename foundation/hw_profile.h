#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

// A hierarchical wall-clock profiler. Enter and Leave bracket an operation; time is charged as self time
// (while an inner operation runs, its caller's clock is stopped), kept apart per thread, and summed per
// entry. An entry is keyed by the file text and by the very function text pointer, so callers pass string
// literals that live as long as the profiler. A calibration at construction measures the profiler's own
// cost and takes it off the figures. Every operation holds one lock for its whole run.
//
// Callers bracket with CHWProfileScope, never with bare Enter/Leave pairs, so no frame is left open.
class CHWProfile {
public:
    // A monotonic counter in ticks; frequency is its ticks per second.
    using Counter = std::function<std::int64_t()>;

    // Measures with the steady clock in nanoseconds, calibrated.
    CHWProfile();
    // Measures with the given counter; calibration is optional so that tests can use a counter they step.
    CHWProfile(Counter counter, std::int64_t frequency, bool calibrate);
    CHWProfile(const CHWProfile &) = delete;
    CHWProfile &operator=(const CHWProfile &) = delete;
    ~CHWProfile();

    void Enter(const char *file, int line, const char *function);
    void Leave();
    // Writes the report (below) to the standard error stream.
    void Dump(int limit);
    // The report: entries by their self time, largest first. limit >= 1 lists the entries that make up
    // all but 1/limit of the time (20 gives 95 %); limit <= 0 lists at most -limit entries (all for 0).
    // Entries without time at the end are never listed.
    std::string Report(int limit) const;
    // Closes every open frame and forgets all entries.
    void Clear();

    // The measured cost of resuming a clock, in ticks (0 without calibration).
    std::int64_t resumeCost() const;

    // A duration of ticks / n as the report writes it: "12h", "1:30", ":05:30", "25.0s", "250ms", "2.50µs"...
    static std::string TimeText(std::int64_t ticks, std::int64_t n, std::int64_t frequency);

private:
    struct Entry {
        const char *file;
        int line; // -1 marks a calibration entry
        const char *function;
        std::int64_t total = 0; // self time in ticks
        std::int64_t calls = 0;
    };
    // An open operation. Its clock's start lives here rather than in the entry, so two threads in the same
    // operation do not restart each other's clocks.
    struct Frame {
        Entry *entry;
        std::int64_t start;
    };
    struct Key {
        std::string_view file;
        const char *function;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key &key) const;
    };

    void calibrate();
    void computeCorrections();
    void leaveLocked(std::int64_t now);

    mutable std::mutex mutex_;
    Counter counter_;
    std::int64_t frequency_;
    std::int64_t resumeCost_ = 0;
    std::int64_t suspendCost_ = 0;
    std::deque<Entry> entries_; // in order of creation
    std::unordered_map<Key, Entry *, KeyHash> index_;
    std::unordered_map<std::thread::id, std::vector<Frame>> stacks_;
};

// The process-wide profiler of the database layer; made on first use and never destroyed.
CHWProfile &theProfiler();

// Times one operation for the lifetime of the object.
class CHWProfileScope {
public:
    CHWProfileScope(const char *file, int line, const char *function, CHWProfile &profiler = theProfiler())
        : profiler_(profiler)
    {
        profiler_.Enter(file, line, function);
    }
    CHWProfileScope(const CHWProfileScope &) = delete;
    CHWProfileScope &operator=(const CHWProfileScope &) = delete;
    ~CHWProfileScope() { profiler_.Leave(); }

private:
    CHWProfile &profiler_;
};
