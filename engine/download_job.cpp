#include "engine/download_job.h"

namespace zandrel {

DownloadJob::DownloadJob(std::string url, platform::PostTarget target, std::uint32_t messageId)
    : JobBase(std::move(target), messageId), url_(std::move(url))
{
}

void DownloadJob::run()
{
    try {
        Downloader downloader(url_);
        if (downloader.perform())
            body_ = downloader.body();
        result_ = downloader.result();
    } catch (const std::exception &) {
        // Out of memory on the way: the job still arrives, with an empty body.
        body_.clear();
        result_ = DownloadResult::NetworkError;
    }
    setDone();
    notify(std::make_unique<DownloadJob>(*this));
}

} // namespace zandrel
