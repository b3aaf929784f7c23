#pragma once
// Copies the library database's write-ahead log back into the file on a thread and connection of its own,
// so that no commit of the window or of a refresh job pays for it. While it exists, the connections of this
// process to the file never copy the log themselves; they only tell it how long the log has grown.
//
// Policy: once the log holds `start_frames` frames it is copied without holding anyone up (passive, again
// while commits add much to it meanwhile), then started over (the copy waits for the write lock and for
// readers to leave the log, at most `wait_limit`; readers never wait, writers wait for the short rest of the
// copy). A log that cannot be started over
// (a long reader) is tried again at the next commit past the threshold. truncate() copies everything and
// cuts the log file to nothing: the end of a refresh asks for it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class Zdb;

class ZdbCheckpointer {
public:
    struct Policy {
        // 4,096 frames of 4 KiB pages: about 16 MiB of log.
        int start_frames = 4096;
        std::chrono::milliseconds wait_limit{200};
    };

    // For the database file at `path` (UTF-8), which need not exist yet: nothing is opened until there is
    // a log to copy.
    explicit ZdbCheckpointer(std::string path);
    ZdbCheckpointer(std::string path, Policy policy);
    // Stops the thread (a copy in progress finishes first).
    ~ZdbCheckpointer();
    ZdbCheckpointer(const ZdbCheckpointer &) = delete;
    ZdbCheckpointer &operator=(const ZdbCheckpointer &) = delete;

    // Asks for the whole log to be copied and the log file cut to nothing; returns at once.
    void truncate();
    // Waits until every copy asked for so far is done (or `limit` ran out); true when none is pending.
    bool wait_idle(std::chrono::milliseconds limit);

    // What it has done, for benchmarks and tests.
    struct Counts {
        int passive = 0;   // copies that held no one up
        int restarts = 0;  // logs started over
        int truncates = 0; // logs cut to nothing
        int busy = 0;      // starts or cuts that readers or writers kept from finishing
        std::int64_t largest_log_frames = 0;
    };
    Counts counts() const;

private:
    void run();
    void signal(int frames);
    void copy(Zdb &db, bool cut);

    std::string path_;
    Policy policy_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool copy_due_ = false;
    bool truncate_due_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    Counts counts_;
    std::uint64_t attached_ = 0;
    std::thread thread_;
};
