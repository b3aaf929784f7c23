/*
 * Fetches each file of each pending update on one worker thread and checks it against the
 * publisher key once it is on disk. start() launches run(), which walks the updates in order and
 * passes each file to downloadFile(), while the caller polls from its own thread. All state the
 * two threads share sits behind one mutex, and done_ is set last, after the worker has stopped
 * reading the list.
 */
#include "updater/package_downloader.h"

#include <system_error>

namespace updater {

PackageDownloader::PackageDownloader(const PackageList &list, TransferLimits limits)
    : list_(list), limits_(limits)
{
}

PackageDownloader::~PackageDownloader()
{
    // Cancel first so that a running transfer stops soon, then join: the thread calls members
    // through this, so it must end before they are destroyed.
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void PackageDownloader::start()
{
    try {
        // std::thread throws std::system_error when no thread can be created; marking the
        // downloader done lets a polling caller stop waiting.
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        std::lock_guard lock(mutex_);
        done_ = true;
        status_ = StatusNoThread;
        failure_ = "The download could not be started.";
    }
}

std::uint32_t PackageDownloader::bytesReceived() const
{
    std::lock_guard lock(mutex_);
    return bytesReceived_;
}

bool PackageDownloader::isDone() const
{
    std::lock_guard lock(mutex_);
    return done_;
}

bool PackageDownloader::hasFailed() const
{
    std::lock_guard lock(mutex_);
    // Any status other than StatusOk counts, so StatusNoThread is a failure too.
    return status_ != StatusOk;
}

void PackageDownloader::cancel()
{
    std::lock_guard lock(mutex_);
    cancel_ = true;
}

std::string PackageDownloader::failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

bool PackageDownloader::cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancel_;
}

void PackageDownloader::fail(std::int32_t status, const std::string &text)
{
    std::lock_guard lock(mutex_);
    status_ = status;
    // The status follows the latest failure, but the text keeps the first.
    if (failure_.empty())
        failure_ = text;
}

void PackageDownloader::run()
{
    try {
        HttpTransfer transfer;
        for (const auto &[section, package] : list_.updates()) {
            if (cancelled())
                break;
            for (const auto &file : package.files) {
                // A failed file ends its package here; the outer loop still goes on to the next
                // package unless cancelled.
                if (cancelled() || !downloadFile(transfer, package, file))
                    break;
            }
        }
    } catch (const std::exception &error) {
        fail(StatusFileFailed, std::string("The download failed: ") + error.what());
    }
    std::lock_guard lock(mutex_);
    done_ = true;
}

bool PackageDownloader::downloadFile(HttpTransfer &transfer, const Package &package, const FileEntry &file)
{
    const std::string url = list_.fileUrl(package, file);
    // A new file below the temporary folder: whatever already has its name, a link included, fails the
    // download instead of being written through.
    const ContainedPath path = list_.downloadPath(file);
    const TransferResult result = downloadToFile(
        transfer, url, path, limits_, [this] { return cancelled(); },
        [this](std::size_t bytes) {
            std::lock_guard lock(mutex_);
            bytesReceived_ += static_cast<std::uint32_t>(bytes);
        });
    // A cancelled transfer is not recorded as a failure.
    if (result.status == TransferResult::Status::Cancelled)
        return false;
    if (!result.ok()) {
        fail(StatusFileFailed, "The file " + url + " could not be downloaded: " + result.error + ".");
        return false;
    }

    std::error_code ec;
    // The file is read back whole, bounded by the transfer's byte limit, and checked as it lies on
    // disk; a failed read, a missing key or a wrong signature each remove it.
    const auto bytes = path.read(ec, limits_.maxBytes);
    const auto &key = list_.publisherKey();
    if (!bytes || !key || !key->verify(*bytes, file.signature)) {
        path.remove();
        fail(StatusFileFailed, "The file " + url +
                                   " does not carry a valid signature of the publisher; it was "
                                   "not installed.");
        return false;
    }
    return true;
}

} // namespace updater
