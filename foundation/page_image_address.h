#pragma once
// The addresses the headline page names its pictures by. The page's web engine loads nothing from the
// network itself: every picture a feed names is written into the page under a scheme of the program's
// own, and the program answers those requests (from the image cache, or by a transfer of its own with
// every address check; ui/page_image_scheme.h). The address carries the picture's web address and the
// rule its hosts follow; only the sanitiser writes such addresses, as feed text cannot name the scheme.
//
// Pure functions, without state; no wx, no network.
#include <optional>
#include <string>
#include <string_view>

// Where the pictures of a text may come from.
enum class ImageHosts {
    Public, // only public hosts: no loopback, private, link-local... address, no "localhost"
    Any,    // any host: for a feed that was itself fetched from a host that is not public
};

// The scheme, as the page's content policy and the web engine name it.
inline constexpr const char *kPageImageScheme = "zandrel-image";

// "zandrel-image:public/<address>" or "zandrel-image:any/<address>", the web address percent-encoded
// (every byte but letters, digits and "-._~").
std::string pageImageAddress(std::string_view url, ImageHosts hosts);

struct PageImageRequest {
    std::string url;
    ImageHosts hosts = ImageHosts::Public;
};

// The picture an address of the scheme names; nothing for any other text, an address whose web address
// is not http or https, or (with public hosts only) names a host that is not public.
std::optional<PageImageRequest> readPageImageAddress(std::string_view address);
