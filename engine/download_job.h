#pragma once
#include "engine/downloader.h"
#include "engine/job_base.h"

#include <string>

namespace zandrel {

// Downloads one address on a pool worker and delivers itself, with the body, to the target and message
// given at construction. A failed download delivers an empty body. Stop does not end it; the pool's
// shutdown does.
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
