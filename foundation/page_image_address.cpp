/*
 * Turns a web image URL into an address of the page-image scheme and reads it back. The address is
 * the scheme, then a prefix that says which hosts are allowed ("public/" or "any/"), then the URL
 * percent-encoded byte by byte. Reading undoes each of these steps and gives nothing when any step
 * fails.
 */
#include "foundation/page_image_address.h"

#include "foundation/url_utils.h"

#include <fmt/format.h>

namespace {

constexpr std::string_view kPublicPrefix = "public/";
constexpr std::string_view kAnyPrefix = "any/";

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        // A '%' needs two hex digits after it. A cut-off or non-hex escape rejects the whole
        // address instead of passing the '%' through.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        plain += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return plain;
}

} // namespace

std::string pageImageAddress(std::string_view url, ImageHosts hosts)
{
    std::string address = std::string(kPageImageScheme) + ":";
    address += hosts == ImageHosts::Any ? kAnyPrefix : kPublicPrefix;
    for (char c : url) {
        if (isUnreserved(c))
            address += c;
        else
            address += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
    return address;
}

std::optional<PageImageRequest> readPageImageAddress(std::string_view address)
{
    const std::string scheme = std::string(kPageImageScheme) + ":";
    if (!address.starts_with(scheme))
        return std::nullopt;
    address.remove_prefix(scheme.size());
    PageImageRequest request;
    if (address.starts_with(kPublicPrefix)) {
        address.remove_prefix(kPublicPrefix.size());
    } else if (address.starts_with(kAnyPrefix)) {
        address.remove_prefix(kAnyPrefix.size());
        request.hosts = ImageHosts::Any;
    } else {
        return std::nullopt;
    }
    const std::optional<std::string> url = percentDecoded(address);
    if (!url)
        return std::nullopt;
    // The decoded text is checked again because an address can come from anywhere, not only from
    // pageImageAddress. A public request also needs hasPublicHost to accept the checked URL.
    std::optional<std::string> checked = checkedUrl(*url);
    if (!checked || (request.hosts == ImageHosts::Public && !hasPublicHost(*checked)))
        return std::nullopt;
    request.url = std::move(*checked);
    return request;
}
