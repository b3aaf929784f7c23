#include "engine/channel_images_job.h"

#include "engine/downloader.h"
#include "engine/favicon_retriever.h"
#include "engine/prefs.h"
#include "engine/worker_resources.h"
#include "foundation/data_folder.h"
#include "foundation/image_check.h"
#include "foundation/log_file.h"
#include "foundation/url_utils.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zandrel {

namespace {

// A channel logo is a small picture; a larger answer is no logo.
constexpr std::uint64_t maxLogoBytes = 4u << 20;
// Like the favicon, the logo is a side matter of a refresh and gets short limits of its own.
constexpr std::chrono::seconds logoTimeout{15};
// A favicon or logo is asked for again this long after the last attempt, whatever it gave.
constexpr std::time_t imageRetrySeconds = 86400;

bool imageDue(std::time_t checked, std::time_t now)
{
    return checked == -1 || now < checked || now - checked >= imageRetrySeconds;
}

} // namespace

ChannelImagesJob::ChannelImagesJob(channel_id_t cid, platform::PostTarget target, std::string databasePath,
                                   const platform::Clock &clock)
    : JobBase(std::move(target), WM_CHANNEL_IMAGES_RESULT), cid_(cid), databasePath_(std::move(databasePath)),
      clock_(&clock)
{
}

bool ChannelImagesJob::due(const ZdbChannel &channel, std::time_t now)
{
    return imageDue(channel.get_icon_checked(), now) ||
           (!channel.get_logo_url().empty() && !channel.has_logo() &&
            imageDue(channel.get_logo_checked(), now));
}

bool ChannelImagesJob::takeKeptIcon(ZdbChannel &channel, std::time_t now, FaviconMemo &memo,
                                    const std::function<bool(std::uint64_t)> &holdDecoded)
{
    if (!imageDue(channel.get_icon_checked(), now))
        return false;
    // An answer that gave no icon counts as a check too, as in fetchAndStoreOn.
    const std::optional<bool> answered =
        takeKeptChannelIcon(channel, localFeedOrigin(channel.get_url()), memo, holdDecoded);
    if (!answered.has_value())
        return false;
    channel.set_icon_checked(now);
    return true;
}

bool ChannelImagesJob::stopped() const
{
    return isCancelled() || (cancelled_ && cancelled_());
}

void ChannelImagesJob::run()
{
    const bool stored = fetchAndStore();
    setDone();
    if (stored)
        notify(std::make_unique<ChannelImagesJob>(std::move(*this)));
}

bool ChannelImagesJob::fetchAndStore()
{
    stored_ = false;
    try {
        if (stopped())
            return false;
        const std::string path =
            databasePath_.empty() ? makeDataFilePath(Zdb::file_name()).string() : databasePath_;
        WorkerResources::withDatabase(
            path, [this] { return stopped(); }, [this](Zdb &db) { fetchAndStoreOn(db); });
    } catch (const std::exception &e) {
        stored_ = false;
        if (LogFile *log = LogFile::instance(); log != nullptr && !stopped())
            log->logError("Pictures of channel %lld not stored: %s", static_cast<long long>(cid_), e.what());
    }
    return stored_;
}

void ChannelImagesJob::fetchAndStoreOn(Zdb &db)
{
    if (!db.get_channel_without_raw(cid_, channel_))
        return;
    const ZdbChannel loaded = channel_;
    ownOrigin_ = localFeedOrigin(channel_.get_url());
    const std::time_t now = clock_->now();
    // The check of a picture decodes it: its pixels count against the budget while it runs.
    std::optional<ByteBudget::Lease> lease;
    if (ByteBudget *budget = decodeBudget_ != nullptr ? decodeBudget_ : byteBudget())
        lease.emplace(*budget);
    const auto holdDecoded = [this, &lease](std::uint64_t bytes) {
        return !lease || lease->hold(bytes, [this] { return stopped(); });
    };
    if (imageDue(channel_.get_icon_checked(), now)) {
        // A failed retrieval keeps the icon the channel had.
        refreshChannelIcon(
            channel_, [this] { return stopped(); }, ownOrigin_, favicons_.get(), holdDecoded);
        channel_.set_icon_checked(now);
        holdDecoded(0);
    }
    if (!channel_.get_logo_url().empty() && !channel_.has_logo() &&
        imageDue(channel_.get_logo_checked(), now)) {
        refreshLogo(holdDecoded);
        channel_.set_logo_checked(now);
        holdDecoded(0);
    }
    if (stopped() || loaded == channel_)
        return;
    ZdbTransaction transaction(db);
    // A channel deleted meanwhile gets no row back.
    if (!db.channel_exists(cid_))
        return;
    db.update_refreshed(loaded, channel_);
    transaction.commit();
    stored_ = true;
}

void ChannelImagesJob::refreshLogo(const std::function<bool(std::uint64_t)> &holdDecoded)
{
    // A site that gave no answer a short while ago is not asked (its favicon may have just found that).
    const std::string site = FaviconRetriever::siteKey(channel_.get_logo_url(), ownOrigin_);
    if (favicons_ && favicons_->siteFailed(site)) {
        channel_.set_logo_url(std::string());
        return;
    }
    Downloader downloader(channel_.get_logo_url());
    TransferLimits limits = Prefs::instance().transferLimits();
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, maxLogoBytes);
    limits.timeout = std::min<std::chrono::milliseconds>(limits.timeout, logoTimeout);
    limits.connectTimeout =
        std::min<std::chrono::milliseconds>(limits.connectTimeout, FaviconRetriever::connectTimeout);
    downloader.setLimits(limits);
    downloader.setCancelCheck([this] { return stopped(); });
    downloader.setPublicHostsOnly(true);
    downloader.setOwnOrigin(ownOrigin_);
    // A failed transfer or bytes no decoder may safely be given keep the stored logo, and the address is not
    // asked for again until the feed names it anew. A transfer Stop ended leaves it to the next refresh.
    const std::vector<unsigned char> bytes =
        downloader.perform() ? downloader.bodyBytes() : std::vector<unsigned char>{};
    if (stopped())
        return;
    if (favicons_ && FaviconRetriever::gotNoAnswer(downloader))
        favicons_->noteSiteFailed(site);
    // The logo's own limits bound what its check decodes.
    if (holdDecoded(decodedBytes(bytes, kLogoLimits)) && isAcceptableImage(bytes, kLogoLimits))
        channel_.set_logo(bytes);
    else
        channel_.set_logo_url(std::string());
}

} // namespace zandrel
