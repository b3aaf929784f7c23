#include "foundation/url_utils.h"

#include "foundation/public_address.h"

#include <curl/curl.h>
#include <memory>

namespace {

struct CurlUrlFree {
    void operator()(CURLU *url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

struct CurlStringFree {
    void operator()(char *s) const noexcept { curl_free(s); }
};
using CurlString = std::unique_ptr<char, CurlStringFree>;

// Blanks are percent-encoded rather than refused, as browsers do with links in pages.
constexpr unsigned kParseFlags = CURLU_ALLOW_SPACE | CURLU_URLENCODE;

bool isC0ControlOrSpace(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

// A link as browsers read it from an attribute: leading and trailing control characters and blanks
// dropped, tabs and line breaks inside dropped. Text containing other control characters (or NUL) is
// refused by the URL parser later.
std::string cleanLink(std::string_view s)
{
    while (!s.empty() && isC0ControlOrSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isC0ControlOrSpace(s.back()))
        s.remove_suffix(1);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c != '\t' && c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The scheme of a cleaned URL: a letter, then letters, digits, "+", "-" or ".", then ":".
std::string schemeOf(std::string_view s)
{
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isSchemeChar = [&](char c) {
        return isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    };
    if (s.empty() || !isAlpha(s.front()))
        return {};
    std::size_t i = 1;
    while (i < s.size() && isSchemeChar(s[i]))
        ++i;
    if (i >= s.size() || s[i] != ':')
        return {};
    std::string scheme;
    for (char c : s.substr(0, i))
        scheme += lower(c);
    return scheme;
}

bool isWebScheme(const std::string &scheme)
{
    return scheme == "http" || scheme == "https";
}

std::optional<std::string> urlText(CURLU *url)
{
    char *text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) != CURLUE_OK)
        return std::nullopt;
    CurlString owned(text);
    return std::string(text);
}

// A cleaned absolute http or https URL, parsed into a handle; null when it does not parse.
CurlUrl parseWebUrl(const std::string &cleaned)
{
    if (!isWebScheme(schemeOf(cleaned)) || cleaned.find('\0') != std::string::npos)
        return nullptr;
    CurlUrl url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), kParseFlags) != CURLUE_OK)
        return nullptr;
    // A URL must name a host; the parser accepts some texts without one.
    char *host = nullptr;
    if (curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return nullptr;
    CurlString ownedHost(host);
    if (host == nullptr || *host == '\0')
        return nullptr;
    return url;
}

std::optional<std::string> checkedCleanUrl(const std::string &cleaned, UrlSchemes allowed)
{
    const std::string scheme = schemeOf(cleaned);
    if (scheme == "mailto") {
        if (allowed != UrlSchemes::WebAndMail || cleaned.size() <= 7)
            return std::nullopt;
        for (char c : cleaned) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                return std::nullopt;
        }
        return "mailto:" + cleaned.substr(7);
    }
    CurlUrl url = parseWebUrl(cleaned);
    if (!url)
        return std::nullopt;
    return urlText(url.get());
}

} // namespace

std::string urlScheme(std::string_view url)
{
    return schemeOf(cleanLink(url));
}

std::optional<std::string> checkedUrl(std::string_view url, UrlSchemes allowed)
{
    return checkedCleanUrl(cleanLink(url), allowed);
}

bool isAllowedUrl(std::string_view url, UrlSchemes allowed)
{
    return checkedUrl(url, allowed).has_value();
}

std::optional<std::string> resolveUrl(std::string_view base, std::string_view link, UrlSchemes allowed)
{
    const std::string cleaned = cleanLink(link);
    if (cleaned.empty())
        return std::nullopt;
    if (!schemeOf(cleaned).empty())
        return checkedCleanUrl(cleaned, allowed);

    CurlUrl url = parseWebUrl(cleanLink(base));
    if (!url || cleaned.find('\0') != std::string::npos)
        return std::nullopt;

    if (cleaned.front() == '#') {
        // A fragment-only link keeps the whole base, query included, and replaces its fragment.
        if (curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK)
            return std::nullopt;
        const auto withoutFragment = urlText(url.get());
        if (!withoutFragment)
            return std::nullopt;
        return checkedCleanUrl(*withoutFragment + cleaned, allowed);
    }

    // With a URL already in the handle, setting another one resolves it as a reference against the first.
    if (curl_url_set(url.get(), CURLUPART_URL, cleaned.c_str(), kParseFlags) != CURLUE_OK)
        return std::nullopt;
    const auto resolved = urlText(url.get());
    if (!resolved)
        return std::nullopt;
    return checkedCleanUrl(*resolved, allowed);
}

namespace {

std::optional<std::string> urlPart(CURLU *url, CURLUPart part)
{
    char *text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    CurlString owned(text);
    return std::string(text);
}

} // namespace

std::optional<std::string> urlHost(std::string_view url)
{
    CurlUrl parsed = parseWebUrl(cleanLink(url));
    if (!parsed || urlPart(parsed.get(), CURLUPART_ZONEID))
        return std::nullopt;
    return urlPart(parsed.get(), CURLUPART_HOST);
}

bool hasPublicHost(std::string_view url)
{
    const std::optional<std::string> host = urlHost(url);
    return host && isPublicHost(*host);
}

std::optional<std::string> urlOrigin(std::string_view url)
{
    CurlUrl parsed = parseWebUrl(cleanLink(url));
    if (!parsed)
        return std::nullopt;
    const auto scheme = urlPart(parsed.get(), CURLUPART_SCHEME);
    const auto host = urlPart(parsed.get(), CURLUPART_HOST);
    if (!scheme || !host)
        return std::nullopt;
    // Host names are compared without regard to case; the origin is written in lower case.
    std::string origin = *scheme + "://";
    for (char c : *host)
        origin += lower(c);
    if (const auto port = urlPart(parsed.get(), CURLUPART_PORT))
        origin += ":" + *port;
    return origin;
}

std::string siteRoot(std::string_view url)
{
    const std::size_t sep = url.find("://");
    const std::size_t hostStart = sep == std::string_view::npos ? 0 : sep + 3;
    const std::size_t slash = url.find('/', hostStart);
    return std::string(url.substr(0, slash));
}

std::string siteRootWithSlash(std::string_view url)
{
    std::string root = siteRoot(url);
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root;
}

namespace {

// Where the text of one address ends in free text: at white space, a quote or an angle bracket.
bool endsToken(char c)
{
    return static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == '\'' || c == '<' || c == '>';
}

bool startsWithMailto(std::string_view token)
{
    constexpr std::string_view prefix = "mailto:";
    if (token.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(token[i]) != prefix[i])
            return false;
    }
    return true;
}

// One token of the text with the user information of its addresses replaced.
void appendWithoutCredentials(std::string_view token, std::string &out)
{
    if (token.find("://") == std::string_view::npos) {
        // A proxy address without a scheme: "user:pw@host:port". A mail address has no ":" before its "@".
        const std::size_t at = token.find('@');
        const std::string_view user = token.substr(0, at);
        if (at != std::string_view::npos && user.find(':') != std::string_view::npos &&
            user.find('/') == std::string_view::npos && !startsWithMailto(token)) {
            out += "***";
            out += token.substr(at);
            return;
        }
        out += token;
        return;
    }
    std::size_t from = 0;
    for (std::size_t sep = token.find("://"); sep != std::string_view::npos; sep = token.find("://", from)) {
        const std::size_t hostStart = sep + 3;
        std::size_t hostEnd = token.find_first_of("/?#", hostStart);
        if (hostEnd == std::string_view::npos)
            hostEnd = token.size();
        const std::size_t at = token.substr(hostStart, hostEnd - hostStart).rfind('@');
        out += token.substr(from, hostStart - from);
        if (at != std::string_view::npos) {
            out += "***";
            from = hostStart + at;
        } else {
            from = hostStart;
        }
    }
    out += token.substr(from);
}

} // namespace

std::string withoutCredentials(std::string_view text)
{
    if (text.find('@') == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (endsToken(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !endsToken(text[end]))
            ++end;
        appendWithoutCredentials(text.substr(at, end - at), out);
        at = end;
    }
    return out;
}

bool parseHeaderLine(std::string_view line, std::string &name, std::string &value)
{
    name.clear();
    value.clear();
    line = line.substr(0, line.find('\0'));
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    name = line.substr(0, colon);
    std::size_t start = colon;
    while (start < line.size() && (line[start] == ':' || line[start] == ' '))
        ++start;
    const std::size_t end = line.find_first_of("\r\n", start);
    value = line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return !name.empty() && !value.empty();
}
