#include "engine/download_job.h"

#include "engine/byte_budget.h"

#include <optional>

namespace zandrel {

DownloadJob::DownloadJob(std::string url, platform::PostTarget target, std::uint32_t messageId)
    : JobBase(std::move(target), messageId), url_(std::move(url))
{
}

void DownloadJob::run()
{
    try {
        Downloader downloader(url_);
        // Stop and a closing program end the fetch.
        downloader.setCancelCheck([this] { return isCancelled(); });
        // The body counts against the pool's budget while it arrives.
        std::optional<ByteBudget::Lease> lease;
        if (ByteBudget *budget = byteBudget()) {
            lease.emplace(*budget);
            downloader.setMemoryReserve([this, &lease](std::size_t bytes) {
                return lease->hold(bytes, [this] { return isCancelled(); });
            });
        }
        if (downloader.perform())
            body_ = downloader.takeBody();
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
