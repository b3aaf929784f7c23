#include "engine/download_job.h"

#include "engine/byte_budget.h"

#include <optional>

namespace zandrel {

// Counts what arrives for the window that waits for it.
class DownloadJob::ReceivedCounter : public Downloader::Observer {
public:
    explicit ReceivedCounter(std::atomic<std::uint64_t> &received) : received_(received) {}
    bool onData(std::size_t bytes) override
    {
        received_ += bytes;
        return true;
    }
    bool onProgress(double, double) override { return true; }

private:
    std::atomic<std::uint64_t> &received_;
};

DownloadJob::DownloadJob(std::string url, platform::PostTarget target, std::uint32_t messageId)
    : JobBase(std::move(target), messageId), url_(std::move(url))
{
}

void DownloadJob::run()
{
    try {
        std::optional<ReceivedCounter> counter;
        if (received_)
            counter.emplace(*received_);
        Downloader downloader(url_, counter ? &*counter : nullptr);
        // Stop, the window's own stop and a closing program end the fetch.
        downloader.setCancelCheck([this] { return isCancelled() || (stop_ && stop_->load()); });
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
        responseCode_ = downloader.responseCode();
        errorText_ = downloader.errorText();
    } catch (const std::exception &) {
        // Out of memory on the way: the job still arrives, with an empty body.
        body_.clear();
        result_ = DownloadResult::NetworkError;
    }
    setDone();
    notify(std::make_unique<DownloadJob>(*this));
}

} // namespace zandrel
