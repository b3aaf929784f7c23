/*
 * Finds a channel's favicon and stores it in the channel record. A retrieval tries the icon
 * address the record already has, then the icon link the site's home page declares, then
 * favicon.ico at the site root. Each answer passes through the shared FaviconMemo under a key that
 * separates retrievals allowed to reach their feed's own origin, so the channels of one site share
 * one download. Downloads are size- and time-capped and limited to public hosts, and a site that
 * gave no response is marked so that its other addresses are skipped. refreshChannelIcon may use
 * the network; takeKeptChannelIcon uses only kept answers and reports when the network would be
 * needed.
 */
#include "engine/favicon_retriever.h"

#include "foundation/image_check.h"

#include "engine/prefs.h"
#include "foundation/url_utils.h"
#include "foundation/xml_parser.h"
#include "foundation/xpath.h"
#include "model/db/zdb_channel.h"

#include <algorithm>

namespace zandrel {

FaviconRetriever::FaviconRetriever(std::string url, std::string siteUrl, std::string iconUrl, std::string raw)
    : url_(std::move(url)), siteUrl_(std::move(siteUrl)), iconUrl_(std::move(iconUrl)), raw_(std::move(raw))
{
}

// Returns false without a request when cancelled or when the memo marks this site as unanswering.
// body and contentType are written only on success.
bool FaviconRetriever::download(const std::string &url, std::uint64_t cap, std::string &body,
                                std::string &contentType)
{
    if (isCancelled())
        return false;
    const std::string site = siteKey(url, ownOrigin_);
    if (memo_ != nullptr && memo_->siteFailed(site))
        return false;
    Downloader downloader(url, this);
    // The preference limits can only be tightened here: the size cap and the class's own timeouts
    // apply when they are smaller.
    TransferLimits limits = Prefs::instance().transferLimits();
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, cap);
    limits.timeout = std::min<std::chrono::milliseconds>(limits.timeout, transferTimeout);
    limits.connectTimeout = std::min<std::chrono::milliseconds>(limits.connectTimeout, connectTimeout);
    downloader.setLimits(limits);
    downloader.setPublicHostsOnly(true);
    downloader.setOwnOrigin(ownOrigin_);
    // A response with any HTTP status, even an error, leaves the site unmarked; only a network
    // error or timeout with response code 0 marks it.
    if (!downloader.perform()) {
        // No answer at all: the site's other addresses would wait out the same limits.
        if (memo_ != nullptr && gotNoAnswer(downloader))
            memo_->noteSiteFailed(site);
        return false;
    }
    body = downloader.body();
    contentType = downloader.contentType();
    return true;
}

FaviconMemo::Icon FaviconRetriever::fetchIcon(const std::string &url)
{
    FaviconMemo::Icon icon;
    icon.ok = download(url, maxIconBytes, icon.bytes, icon.contentType);
    return icon;
}

// Failure marks are kept per site root, and kept apart for retrievals that may reach their feed's
// own origin.
std::string FaviconRetriever::siteKey(const std::string &url, const std::optional<std::string> &ownOrigin)
{
    const std::string root = siteRoot(url);
    return ownOrigin ? "own " + *ownOrigin + " " + root : root;
}

bool FaviconRetriever::gotNoAnswer(const Downloader &downloader)
{
    const DownloadResult result = downloader.result();
    return downloader.responseCode() == 0 &&
           (result == DownloadResult::NetworkError || result == DownloadResult::TimedOut);
}

std::string FaviconRetriever::memoKey(const std::string &url) const
{
    // What a retrieval that may ask its feed's own host found is never given to one that may not.
    return ownOrigin_ ? "own " + *ownOrigin_ + " " + url : url;
}

// In kept-only mode nothing is fetched or waited for, and a missing answer (or no memo) sets
// needsTheNetwork_, which therefore reflects only the latest call. Otherwise the memo asks or
// waits; without a memo, fetch() runs directly.
template <typename Answer>
std::optional<Answer>
FaviconRetriever::answerFor(const std::string &url,
                            std::optional<Answer> (FaviconMemo::*kept)(const std::string &),
                            Answer (FaviconMemo::*asked)(const std::string &, const std::function<Answer()> &,
                                                         const FaviconMemo::Cancelled &),
                            const std::function<Answer()> &fetch)
{
    if (keptAnswersOnly_) {
        std::optional<Answer> answer = memo_ != nullptr ? (memo_->*kept)(memoKey(url)) : std::nullopt;
        needsTheNetwork_ = !answer;
        return answer;
    }
    return memo_ != nullptr ? (memo_->*asked)(memoKey(url), fetch, cancelled_) : fetch();
}

bool FaviconRetriever::downloadIcon(const std::string &url)
{
    const std::optional<FaviconMemo::Icon> icon = answerFor<FaviconMemo::Icon>(
        url, &FaviconMemo::keptIcon, &FaviconMemo::icon, [&] { return fetchIcon(url); });
    // Without a usable answer, the type and bytes from any earlier attempt stay as they were.
    if (!icon || !icon->ok)
        return false;
    contentType_ = icon->contentType;
    iconBytes_.assign(icon->bytes.begin(), icon->bytes.end());
    return true;
}

FaviconMemo::PageLink FaviconRetriever::fetchPageLink(const std::string &root)
{
    FaviconMemo::PageLink found;
    std::string page;
    std::string pageType;
    found.fetched = download(root, maxPageBytes, page, pageType);
    if (found.fetched)
        found.link = findIconLink(page, root);
    return found;
}

bool FaviconRetriever::retrieve()
{
    needsTheNetwork_ = false;
    // A stored address that answers with an empty body ends the retrieval without looking at the
    // site's page.
    if (!iconUrl_.empty() && downloadIcon(iconUrl_))
        return !iconBytes_.empty();
    // In kept-only mode, a stored address whose answer is not kept stops the retrieval here, so
    // the caller learns that the network is needed.
    if (needsTheNetwork_)
        return false;

    const std::string root = siteRootWithSlash(siteUrl_.empty() ? url_ : siteUrl_);
    if (root.empty())
        return false;

    const std::optional<FaviconMemo::PageLink> page = answerFor<FaviconMemo::PageLink>(
        root, &FaviconMemo::keptPageLink, &FaviconMemo::pageLink, [&] { return fetchPageLink(root); });
    if (!page)
        return false;
    // A fetched page replaces the stored address, even with an empty link. When the page could not
    // be fetched, the stored address stays and is asked again.
    if (page->fetched)
        iconUrl_ = page->link;
    if (iconUrl_.empty())
        iconUrl_ = root + "favicon.ico";

    return downloadIcon(iconUrl_) && !iconBytes_.empty();
}

std::string FaviconRetriever::findIconLink(const std::string &page, const std::string &pageUrl)
{
    const XmlDocument document = parseHtmlMemory(page, pageUrl);
    if (!document)
        return {};
    const XPathContext context = createXPathContext(document.get());
    if (!context)
        return {};
    std::string href;
    // The rel values are compared exactly, so "shortcut icon" wins over "icon", and any other rel
    // value matches neither.
    if (!getXPathAttribute(context.get(), "//html/head/link[@rel='shortcut icon']", "href", href) &&
        !getXPathAttribute(context.get(), "//html/head/link[@rel='icon']", "href", href))
        return {};
    // A relative href is resolved against the page address; one that cannot be resolved counts as
    // no link.
    return resolveUrl(pageUrl, href).value_or(std::string());
}

namespace {

// Runs the retrieval and stores the icon it found in the record, when its bytes may be decoded.
bool storeRetrievedIcon(ZdbChannel &channel, FaviconRetriever &retriever,
                        const std::function<bool(std::uint64_t)> &holdDecoded)
{
    if (!retriever.retrieve())
        return false;
    // Bytes no decoder may safely be given leave the stored icon as it was.
    const std::vector<unsigned char> bytes = retriever.iconBytes();
    // When holdDecoded is given, it receives the size the image would take once decoded and may
    // refuse it before the bytes are checked. Any refusal leaves the record's icon fields
    // untouched.
    if (holdDecoded && !holdDecoded(decodedBytes(bytes, kFaviconLimits)))
        return false;
    if (!isAcceptableImage(bytes, kFaviconLimits))
        return false;
    channel.set_icon_url(retriever.iconUrl());
    channel.set_icon_mime_type(retriever.contentType());
    channel.set_icon(bytes);
    return true;
}

} // namespace

// Returns whether the record's icon address, type and bytes were replaced. With a null memo, every
// address is fetched directly, with no sharing and no failure marks.
bool refreshChannelIcon(ZdbChannel &channel, std::function<bool()> cancelled,
                        const std::optional<std::string> &ownOrigin, FaviconMemo *memo,
                        const std::function<bool(std::uint64_t)> &holdDecoded)
{
    FaviconRetriever retriever(channel.get_url(), channel.get_site_url(), channel.get_icon_url(),
                               channel.get_raw());
    retriever.setCancelCheck(std::move(cancelled));
    retriever.setOwnOrigin(ownOrigin);
    retriever.setMemo(memo);
    return storeRetrievedIcon(channel, retriever, holdDecoded);
}

// Never calls the network: returns nullopt when a needed answer was not kept, and otherwise
// whether the icon was stored.
std::optional<bool> takeKeptChannelIcon(ZdbChannel &channel, const std::optional<std::string> &ownOrigin,
                                        FaviconMemo &memo,
                                        const std::function<bool(std::uint64_t)> &holdDecoded)
{
    FaviconRetriever retriever(channel.get_url(), channel.get_site_url(), channel.get_icon_url(), {});
    retriever.setOwnOrigin(ownOrigin);
    retriever.setMemo(&memo);
    retriever.setKeptAnswersOnly(true);
    const bool stored = storeRetrievedIcon(channel, retriever, holdDecoded);
    if (retriever.needsTheNetwork())
        return std::nullopt;
    return stored;
}

} // namespace zandrel
