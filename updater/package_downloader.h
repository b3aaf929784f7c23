#pragma once
#include "updater/http_transfer.h"
#include "updater/package_list.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace updater {

// Downloads the files of every update into the temporary folder on a worker thread of its own, while the
// caller polls it. Each file must come with status 200 within the time limit and match its signature;
// a file that does not is removed and counts as failed, the rest of its package is skipped, and the next
// package is still fetched. Cancel is honoured between files and during a transfer.
//
// The list is only read while the thread runs and must not change until isDone(). The destructor cancels
// a running download and waits for the thread.
class PackageDownloader {
public:
    enum Status : std::int32_t { StatusOk = 0, StatusNoThread = 2, StatusFileFailed = 3 };

    PackageDownloader(const PackageList &list, TransferLimits limits);
    virtual ~PackageDownloader();
    PackageDownloader(const PackageDownloader &) = delete;
    PackageDownloader &operator=(const PackageDownloader &) = delete;

    // Starts the thread; when it cannot be started the downloader is done with StatusNoThread.
    void start();

    std::uint32_t bytesReceived() const;
    bool isDone() const;
    bool hasFailed() const;
    void cancel();
    // What went wrong first, for the message shown to the user; empty while all is well.
    std::string failure() const;

private:
    void run();
    bool downloadFile(HttpTransfer &transfer, const Package &package, const FileEntry &file);
    void fail(std::int32_t status, const std::string &text);
    bool cancelled() const;

    const PackageList &list_;
    const TransferLimits limits_;
    mutable std::mutex mutex_;
    std::uint32_t bytesReceived_ = 0;
    bool cancel_ = false;
    bool done_ = false;
    std::int32_t status_ = StatusOk;
    std::string failure_;
    std::thread thread_;
};

} // namespace updater
