#pragma once
#include "engine/byte_budget.h"
#include "engine/favicon_memo.h"
#include "engine/job_base.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_ids.h"
#include "platform/clock.h"
#include "platform/post_target.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class Zdb;

namespace zandrel {

// The message a channel's pictures arrive with when they changed; its payload is the job itself.
inline constexpr std::uint32_t WM_CHANNEL_IMAGES_RESULT = platform::kMessageApp + 0x12E;

// Fetches a channel's favicon and logo after its refresh has stored and delivered the items, so that a
// site that answers slowly or not at all never holds the items back. Runs on a lane of workers of its own
// (the Engine's), never on a refresh worker. It reads the record on a connection of its own, asks for the
// favicon and for a missing logo (each at most once a day), writes back only the picture columns that
// changed and delivers itself with WM_CHANNEL_IMAGES_RESULT when it stored anything. Stop stores nothing;
// a channel deleted meanwhile gets nothing. The pictures come from public hosts, and for a feed on a host
// that is not public from the feed's own host and port too (foundation/url_utils.h localFeedOrigin,
// decided by the channel's address as the page decides it), never from another such host.
class ChannelImagesJob : public JobBase {
public:
    ChannelImagesJob(channel_id_t cid, platform::PostTarget target, std::string databasePath,
                     const platform::Clock &clock = platform::SystemClock::instance());
    ChannelImagesJob(const ChannelImagesJob &) = default;
    ChannelImagesJob(ChannelImagesJob &&) = default;

    // Whether a refresh that found the channel's site answering should ask for its pictures now.
    static bool due(const ZdbChannel &channel, std::time_t now);
    // When the favicon is due and the memo holds every answer its retrieval needs (another channel of the
    // site asked a moment ago): takes it into the record from those answers alone, with its check's time,
    // as this job would store it, and answers true. No download, no wait; false leaves the record as it was.
    static bool takeKeptIcon(ZdbChannel &channel, std::time_t now, FaviconMemo &memo,
                             const std::function<bool(std::uint64_t)> &holdDecoded);

    // The favicon answers shared with the program's other retrievals (none unless given).
    void setFaviconMemo(std::shared_ptr<FaviconMemo> memo) { favicons_ = std::move(memo); }
    // A cancel check of its own besides the pool's (a refresh job that fetches the pictures itself).
    void setCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // The budget the decoded pixels of a picture's check count against when the job runs outside a pool (a
    // refresh job that fetches the pictures itself gives its pool's); on a pool, the pool's own.
    void setDecodeBudget(ByteBudget *budget) { decodeBudget_ = budget; }

    // Never throws; delivers the job when it stored anything.
    void run() override;
    // The work of run() without the delivery, on the calling thread; true when it stored anything.
    bool fetchAndStore();

    channel_id_t channelId() const { return cid_; }

private:
    void fetchAndStoreOn(Zdb &db);
    void refreshLogo(const std::function<bool(std::uint64_t)> &holdDecoded);
    bool stopped() const;

    channel_id_t cid_;
    std::string databasePath_;
    const platform::Clock *clock_;
    // The channel's own origin when its feed is on a host that is not public; set from the record read.
    std::optional<std::string> ownOrigin_;
    bool stored_ = false;
    ZdbChannel channel_;
    std::shared_ptr<FaviconMemo> favicons_;
    std::function<bool()> cancelled_;
    ByteBudget *decodeBudget_ = nullptr;
};

} // namespace zandrel
