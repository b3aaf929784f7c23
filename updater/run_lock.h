#pragma once
#include <filesystem>
#include <optional>

namespace updater {

// Keeps two updaters from working on one installation at once: an exclusive lock on the updater's
// folder (the folder of the local catalogue), held for as long as the object lives and released by the
// system when the process ends, however it ends. Locking the folder needs no file of its own, so it also
// works where the folder cannot be written.
class UpdateRunLock {
public:
    enum class Result {
        Acquired,
        Held,        // another process (or another lock in this one) holds it
        Unavailable, // the folder cannot be opened or locked; the run goes on unguarded
    };

    // Tries once, without waiting.
    static Result tryAcquire(const std::filesystem::path &folder, std::optional<UpdateRunLock> &lock);

    ~UpdateRunLock();
    UpdateRunLock(UpdateRunLock &&other) noexcept;
    UpdateRunLock &operator=(UpdateRunLock &&other) noexcept;
    UpdateRunLock(const UpdateRunLock &) = delete;
    UpdateRunLock &operator=(const UpdateRunLock &) = delete;

private:
    explicit UpdateRunLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace updater
