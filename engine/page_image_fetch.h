#pragma once
// A picture the headline page names, fetched for the page by the program itself (the page's web engine
// loads nothing from the network; ui/page_image_scheme.h answers its requests). The transfer takes the
// checked road of every address a feed names: public hosts only, the address of every socket checked,
// redirects included (unless the feed itself came from a host that is not public), the proxy and the
// transfer limits of the preferences, a size cap, memory held in a byte budget, and the bytes checked
// before anything decodes them. No wx; runs on any thread.
#include "foundation/image_check.h"
#include "foundation/page_image_address.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace zandrel {

class ByteBudget;

// What a picture of the page may be: the size of the largest pictures articles carry.
inline constexpr ImageLimits kPageImageLimits{8u << 20, 4096, 4096, 32u << 20};

struct PageImage {
    std::string bytes;
    std::string mimeType;
};

// Downloads the picture at `url` (hosts: whether it may come from any host) and checks it; nothing when
// the transfer fails, is refused or cancelled, or the bytes are no picture a decoder may be given. The
// body grows and the check decodes within `budget` when one is given.
std::optional<PageImage> fetchPageImage(const std::string &url, ImageHosts hosts,
                                        ByteBudget *budget = nullptr, std::function<bool()> cancelled = {});

// The check of a picture's bytes: PNG, GIF, JPEG, BMP and icon files as the program's own image check
// passes them (foundation/image_check.h); WebP and AVIF, which only the page's engine decodes, by their
// signature; nothing else (SVG among it). Also for a picture read back from a file (the image cache).
std::optional<PageImage> checkedPageImage(std::string bytes);

// The MIME type of a picture by its signature ("image/png"); empty for bytes of no known format.
std::string imageMimeType(std::span<const std::uint8_t> bytes);

} // namespace zandrel
