#pragma once
#include "engine/downloader.h"
#include "engine/favicon_memo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ZdbChannel;

namespace zandrel {

// Finds and downloads a channel's favicon: the stored icon address first, then the icon link that the
// site's home page declares, then "/favicon.ico" at the site root. Each download has a short time limit
// of its own and ends when the cancel check (Stop) says so. Image bytes are capped at maxIconBytes, the
// home page at maxPageBytes. Every address comes from feed content (the site, the page's icon link), so
// the downloads, redirects included, reach public hosts only (engine/downloader.h), and besides them the
// feed's own host and port when the feed is on a host that is not public (setOwnOrigin). With a memo, the
// home page's icon link and each icon address's answer come from what another channel's retrieval found a
// short while ago, when it did, and a site that gave no answer a short while ago is not asked at all.
class FaviconRetriever : public Downloader::Observer {
public:
    static constexpr std::uint64_t maxIconBytes = 1u << 20;
    static constexpr std::uint64_t maxPageBytes = 4u << 20;
    // A favicon is a side matter of a refresh: a slow site must not hold the worker for the feed's limit.
    static constexpr std::chrono::seconds transferTimeout{15};
    // A site whose name is not found or that takes no connection within this is given up.
    static constexpr std::chrono::seconds connectTimeout{3};

    FaviconRetriever(std::string url, std::string siteUrl, std::string iconUrl, std::string raw);

    // True when icon bytes were received.
    bool retrieve();

    // The address last tried (the one that worked after a successful retrieve).
    std::string iconUrl() const { return iconUrl_; }
    std::string contentType() const { return contentType_; }
    std::vector<unsigned char> iconBytes() const { return iconBytes_; }

    // True aborts the running download and every later one.
    void setCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // The feed's own "host:port" when the feed is on a host that is not public (foundation/url_utils.h
    // localFeedOrigin): addresses there are asked as well as public ones; every other host that is not
    // public is refused before a request. None (the default) asks public hosts only.
    void setOwnOrigin(std::optional<std::string> origin) { ownOrigin_ = std::move(origin); }
    // Shares the site's answers with the other retrievals of the program (not owned; may be null).
    void setMemo(FaviconMemo *memo) { memo_ = memo; }
    // Only the memo's kept answers are used: nothing is downloaded and no other retrieval is waited for.
    // A retrieval that needs an answer the memo does not hold ends there (needsTheNetwork).
    void setKeptAnswersOnly(bool on) { keptAnswersOnly_ = on; }
    // Whether the last retrieve (with kept answers only) ended for want of an answer the memo did not hold.
    bool needsTheNetwork() const { return needsTheNetwork_; }

    bool onData(std::size_t) override { return !isCancelled(); }
    bool onProgress(double, double) override { return !isCancelled(); }

    // The key under which the memo keeps what the site of an address answered: retrievals of different own
    // origins (none included) share nothing.
    static std::string siteKey(const std::string &url, const std::optional<std::string> &ownOrigin);
    // Whether a failed transfer got no answer at all from its site (no lookup, no connection or nothing
    // back in time), as opposed to an answer it did not want.
    static bool gotNoAnswer(const Downloader &downloader);

    // The icon link a page declares in its head (rel "shortcut icon", else "icon"), resolved against the
    // page's address through the shared URL resolver; empty when there is none or it is no web address.
    static std::string findIconLink(const std::string &page, const std::string &pageUrl);

private:
    // Downloads an address; true on a complete 200 answer, whose body and content type are then given.
    bool download(const std::string &url, std::uint64_t cap, std::string &body, std::string &contentType);
    bool downloadIcon(const std::string &url);
    // The memo's key of an address: retrievals of different own origins (none included) share nothing.
    std::string memoKey(const std::string &url) const;
    FaviconMemo::Icon fetchIcon(const std::string &url);
    FaviconMemo::PageLink fetchPageLink(const std::string &root);
    // The site's answer for an address: with kept answers only, what the memo kept (none, and
    // needsTheNetwork, when it kept nothing); else the memo's answer, or without a memo fetch()'s.
    template <typename Answer>
    std::optional<Answer>
    answerFor(const std::string &url, std::optional<Answer> (FaviconMemo::*kept)(const std::string &),
              Answer (FaviconMemo::*asked)(const std::string &, const std::function<Answer()> &,
                                           const FaviconMemo::Cancelled &),
              const std::function<Answer()> &fetch);
    bool isCancelled() const { return cancelled_ && cancelled_(); }

    std::string url_;
    std::string siteUrl_;
    std::string iconUrl_;
    std::string raw_;
    std::vector<unsigned char> iconBytes_;
    std::string contentType_;
    std::function<bool()> cancelled_;
    std::optional<std::string> ownOrigin_;
    bool keptAnswersOnly_ = false;
    bool needsTheNetwork_ = false;
    FaviconMemo *memo_ = nullptr;
};

// Refreshes a channel's icon: on success the icon address, MIME type and bytes are stored in the record;
// a failed retrieval leaves the stored icon as it was. Returns whether a new icon was stored. `cancelled`
// (may be empty) ends the retrieval; ownOrigin as FaviconRetriever::setOwnOrigin; `memo` (may be null)
// shares the site's answers with the retrievals of the same own origin. `holdDecoded` (may be
// empty) is asked for the bytes the icon's pixels take once decoded before the icon is checked; false
// leaves the stored icon as it was.
bool refreshChannelIcon(ZdbChannel &channel, std::function<bool()> cancelled = {},
                        const std::optional<std::string> &ownOrigin = std::nullopt,
                        FaviconMemo *memo = nullptr,
                        const std::function<bool(std::uint64_t)> &holdDecoded = {});

// The same from the memo's kept answers alone (FaviconRetriever::setKeptAnswersOnly): no download, no
// wait. None when the memo lacks an answer the retrieval needs; otherwise whether a new icon was stored.
std::optional<bool> takeKeptChannelIcon(ZdbChannel &channel, const std::optional<std::string> &ownOrigin,
                                        FaviconMemo &memo,
                                        const std::function<bool(std::uint64_t)> &holdDecoded = {});

} // namespace zandrel
