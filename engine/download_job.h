#pragma once
#include "engine/downloader.h"
#include "engine/job_base.h"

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

private:
    std::string url_;
    std::string body_;
    DownloadResult result_ = DownloadResult::NetworkError;
};

} // namespace zandrel
