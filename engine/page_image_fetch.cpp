#include "engine/page_image_fetch.h"

#include "engine/byte_budget.h"
#include "engine/downloader.h"
#include "engine/prefs.h"
#include "foundation/url_utils.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace zandrel {

namespace {

// A picture that takes longer than this is not worth the page's wait.
constexpr std::chrono::seconds kPageImageTimeout{30};

std::span<const std::uint8_t> bytesOf(const std::string &text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

std::string imageMimeType(std::span<const std::uint8_t> bytes)
{
    switch (sniffImageFormat(bytes)) {
    case ImageFormat::Png:
        return "image/png";
    case ImageFormat::Gif:
        return "image/gif";
    case ImageFormat::Jpeg:
        return "image/jpeg";
    case ImageFormat::Bmp:
        return "image/bmp";
    case ImageFormat::Ico:
        return "image/x-icon";
    default:
        return {};
    }
}

namespace {

// Formats only the page's engine decodes (with its own decoders; the program never does): known by their
// signature, within the size cap. WebP ("RIFF" size "WEBP") and AVIF (an ISO box "ftyp" naming "avif" or
// "avis").
std::string engineOnlyMimeType(std::string_view bytes)
{
    if (bytes.size() >= 16 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WEBP")
        return "image/webp";
    if (bytes.size() >= 16 && bytes.substr(4, 4) == "ftyp" &&
        (bytes.substr(8, 4) == "avif" || bytes.substr(8, 4) == "avis"))
        return "image/avif";
    return {};
}

} // namespace

std::optional<PageImage> checkedPageImage(std::string bytes)
{
    if (bytes.size() > kPageImageLimits.maxBytes)
        return std::nullopt;
    if (std::string mimeType = engineOnlyMimeType(bytes); !mimeType.empty())
        return PageImage{std::move(bytes), std::move(mimeType)};
    if (!isAcceptableImage(bytesOf(bytes), kPageImageLimits))
        return std::nullopt;
    PageImage image;
    image.mimeType = imageMimeType(bytesOf(bytes));
    image.bytes = std::move(bytes);
    return image;
}

std::optional<PageImage> fetchPageImage(const std::string &url, ImageHosts hosts, ByteBudget *budget,
                                        std::function<bool()> cancelled)
{
    Downloader downloader(url);
    TransferLimits limits = Prefs::instance().transferLimits();
    limits.maxBodyBytes = std::min<std::uint64_t>(limits.maxBodyBytes, kPageImageLimits.maxBytes);
    limits.timeout = std::min<std::chrono::milliseconds>(limits.timeout, kPageImageTimeout);
    downloader.setLimits(limits);
    // A picture of a local feed's own host (the only private one its page names) may be fetched from
    // there; a redirect to any other private host is refused.
    downloader.setPublicHostsOnly(true);
    if (hosts == ImageHosts::Any)
        downloader.setOwnOrigin(urlHostAndPort(url));
    const auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    if (cancelled)
        downloader.setCancelCheck(cancelled);
    std::optional<ByteBudget::Lease> lease;
    if (budget != nullptr) {
        lease.emplace(*budget);
        downloader.setMemoryReserve(
            [&lease, &isCancelled](std::size_t bytes) { return lease->hold(bytes, isCancelled); });
    }
    if (!downloader.perform())
        return std::nullopt;
    std::string bytes = downloader.takeBody();
    // The check decodes some forms in full: their pixels count too.
    if (lease && !lease->hold(bytes.size() + decodedBytes(bytesOf(bytes), kPageImageLimits), isCancelled))
        return std::nullopt;
    return checkedPageImage(std::move(bytes));
}

} // namespace zandrel
