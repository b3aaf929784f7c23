#pragma once
#include "engine/downloader.h"
#include "engine/job_base.h"

#include <atomic>
#include <memory>
#include <string>

namespace zandrel {

// Downloads one address on a pool worker and delivers itself, with the body, to the target and message
// given at construction. A failed download delivers an empty body. Stop ends it as it ends a refresh (the
// window counts the fetch among its refresh's jobs, so a fetch that went on would keep the window busy
// after Stop, with nothing left to stop it); the pool's shutdown ends it too.
class DownloadJob : public JobBase {
public:
    DownloadJob(std::string url, platform::PostTarget target, std::uint32_t messageId);

    void run() override;

    const std::string &url() const { return url_; }
    // Empty unless the server answered 200 and the whole body arrived.
    std::string body() const { return body_; }
    DownloadResult result() const { return result_; }
    // Why a download failed: the server's status (0 when none came) and the transfer library's words.
    long responseCode() const { return responseCode_; }
    const std::string &errorText() const { return errorText_; }

    // A flag the queuing window sets to stop this one download (besides Stop, which ends every job), and
    // a count of the bytes received so far that the window may read while it waits. Either may be null.
    void setStopFlag(std::shared_ptr<const std::atomic<bool>> stop) { stop_ = std::move(stop); }
    void setReceivedCount(std::shared_ptr<std::atomic<std::uint64_t>> received)
    {
        received_ = std::move(received);
    }

private:
    class ReceivedCounter;

    std::string url_;
    std::string body_;
    DownloadResult result_ = DownloadResult::NetworkError;
    long responseCode_ = 0;
    std::string errorText_;
    std::shared_ptr<const std::atomic<bool>> stop_;
    std::shared_ptr<std::atomic<std::uint64_t>> received_;
};

} // namespace zandrel
