#pragma once
#include "engine/downloader.h"

#include <cstdint>
#include <string>
#include <vector>

class ZdbChannel;

namespace zandrel {

// Finds and downloads a channel's favicon: the stored icon address first, then the icon link that the
// site's home page declares, then "/favicon.ico" at the site root. A favicon download is never aborted,
// not even by Stop. Image bytes are capped at maxIconBytes, the home page at maxPageBytes.
class FaviconRetriever : public Downloader::Observer {
public:
    static constexpr std::uint64_t maxIconBytes = 1u << 20;
    static constexpr std::uint64_t maxPageBytes = 4u << 20;

    FaviconRetriever(std::string url, std::string siteUrl, std::string iconUrl, std::string raw);

    // True when icon bytes were received.
    bool retrieve();

    // The address last tried (the one that worked after a successful retrieve).
    std::string iconUrl() const { return iconUrl_; }
    std::string contentType() const { return contentType_; }
    std::vector<unsigned char> iconBytes() const { return iconBytes_; }

    bool onData(std::size_t) override { return true; }
    bool onProgress(double, double) override { return true; }

    // The icon link a page declares in its head (rel "shortcut icon", else "icon"), resolved against the
    // page's address through the shared URL resolver; empty when there is none or it is no web address.
    static std::string findIconLink(const std::string &page, const std::string &pageUrl);

private:
    // Downloads an address; true on a complete 200 answer, whose body and content type are then given.
    bool download(const std::string &url, std::uint64_t cap, std::string &body, std::string &contentType);
    bool downloadIcon(const std::string &url);

    std::string url_;
    std::string siteUrl_;
    std::string iconUrl_;
    std::string raw_;
    std::vector<unsigned char> iconBytes_;
    std::string contentType_;
};

// Refreshes a channel's icon: on success the icon address, MIME type and bytes are stored in the record;
// a failed retrieval leaves the stored icon as it was. Returns whether a new icon was stored.
bool refreshChannelIcon(ZdbChannel &channel);

} // namespace zandrel
