#include "foundation/url_utils.h"

#include "foundation/public_address.h"

#include <algorithm>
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

// Whether browsers and libcurl find the same host in a cleaned link. A browser reads "\" as "/" in a web
// address, libcurl as a character of the user name or host: "http://127.0.0.1\@evil.example/" is
// evil.example to libcurl and 127.0.0.1 to a browser, and "\\127.0.0.1\x" is a path to one and a host to
// the other. So no "\" may come before the path: among the slashes after the scheme (or at the start of
// a relative link) nor in the host part after them. In the path, query and fragment it is harmless.
bool readsAlikeBeforePath(std::string_view cleaned)
{
    const std::string scheme = schemeOf(cleaned);
    std::string_view rest = cleaned.substr(scheme.empty() ? 0 : scheme.size() + 1);
    const std::size_t slashes = std::min(rest.find_first_not_of("/\\"), rest.size());
    if (rest.substr(0, slashes).find('\\') != std::string_view::npos)
        return false;
    if (scheme.empty() && slashes < 2)
        return true; // a path, query or fragment
    rest.remove_prefix(slashes);
    return rest.substr(0, rest.find_first_of("/?#")).find('\\') == std::string_view::npos;
}

// A cleaned absolute http or https URL, parsed into a handle; null when it does not parse.
CurlUrl parseWebUrl(const std::string &cleaned)
{
    if (!isWebScheme(schemeOf(cleaned)) || cleaned.find('\0') != std::string::npos ||
        !readsAlikeBeforePath(cleaned))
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
    if (!readsAlikeBeforePath(cleaned))
        return std::nullopt;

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

std::optional<std::string> urlHostAndPort(std::string_view url)
{
    CurlUrl parsed = parseWebUrl(cleanLink(url));
    if (!parsed || urlPart(parsed.get(), CURLUPART_ZONEID))
        return std::nullopt;
    const auto host = urlPart(parsed.get(), CURLUPART_HOST);
    char *port = nullptr;
    if (!host || curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK ||
        port == nullptr)
        return std::nullopt;
    CurlString ownedPort(port);
    std::string text = *host;
    for (char &c : text)
        c = lower(c);
    return text + ":" + port;
}

std::optional<std::string> localFeedOrigin(std::string_view feedUrl)
{
    const std::optional<std::string> host = urlHost(feedUrl);
    if (!host || isPublicHost(*host))
        return std::nullopt;
    return urlHostAndPort(feedUrl);
}

bool isAllowedPictureHost(std::string_view url, const std::optional<std::string> &ownOrigin)
{
    if (hasPublicHost(url))
        return true;
    return ownOrigin && urlHostAndPort(url) == ownOrigin;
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

// The longest user information looked for, and how many "@" a password may hold.
constexpr std::size_t kMaxUserInfo = 1024;
constexpr int kMaxAtSignsInPassword = 8;
// How many blanks a password without a scheme before it may hold.
constexpr int kMaxWordsInPassword = 4;

// A character of a host name or address and its port. Every byte of a UTF-8 sequence counts: a host with
// letters beyond ASCII ("bücher.example") is a host as much as its punycode form.
bool isHostChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_' || c == ':' || c == '[' || c == ']' || c == '%' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Whether a host (and port) follows the "@" at `at`. Whatever comes after it ("/", a blank, a bracket, a
// comma, a "\") ends it: text around an address is no reason to leave its password in.
bool hostFollows(std::string_view text, std::size_t at)
{
    return at + 1 < text.size() && isHostChar(text[at + 1]);
}

// A user name as it comes before the ":" of a password: not empty, without the characters that end an
// address's host part.
bool isUserName(std::string_view user)
{
    return !user.empty() && user.find_first_of("/?#@ ") == std::string_view::npos;
}

// Whether the text between an address's "://" and an "@" followed by a host is user information: a
// user name alone, or a user name, ":" and a password holding anything ("/", "?", "#", "@" and blanks
// among it). A blank after one of the characters that end a host part ends the address instead, so
// that "http://h:80/ for someone@example.com" keeps its words.
bool isUserInfo(std::string_view text)
{
    if (text.empty())
        return false;
    if (text.find_first_of("/?# ") == std::string_view::npos)
        return true;
    const std::size_t colon = text.find(':');
    const std::size_t blank = text.find(' ');
    if (blank != std::string_view::npos &&
        text.substr(0, blank).find_first_of("/?#@") != std::string_view::npos)
        return false;
    return colon != std::string_view::npos && isUserName(text.substr(0, colon));
}

// The same for an address without a scheme ("user:pw@proxy:3128"): a password is needed, so that a
// mail address is not taken for one.
bool isBareUserInfo(std::string_view text)
{
    const std::size_t colon = text.find(':');
    return colon != std::string_view::npos && colon + 1 < text.size() && isUserName(text.substr(0, colon)) &&
           !startsWithMailto(text) && text.find("://") == std::string_view::npos;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the user information ending at the "@" at `at` starts, not before `from`; npos when the text
// before that "@" is no user information.
std::size_t userInfoStart(std::string_view text, std::size_t from, std::size_t at)
{
    // The address cannot reach back over a line break, a quote or an angle bracket, nor further than any
    // user information is long (which keeps a long text with many "@" quick to go through).
    std::size_t bound = std::max(from, at > kMaxUserInfo ? at - kMaxUserInfo : 0);
    for (std::size_t i = at; i > bound; --i) {
        const char c = text[i - 1];
        // Not at "'": a password may hold one.
        if (c == '\r' || c == '\n' || c == '"' || c == '<' || c == '>') {
            bound = i;
            break;
        }
    }
    const std::size_t scheme = text.substr(bound, at - bound).rfind("://");
    if (scheme != std::string_view::npos &&
        isUserInfo(text.substr(bound + scheme + 3, at - bound - scheme - 3)))
        return bound + scheme + 3;
    // Without a scheme the user information is the word before the "@", or, when blanks in the password
    // split it, the nearest word before it that starts one ("user:pass word@proxy").
    std::size_t word = at;
    while (word > bound && !isBlank(text[word - 1]))
        --word;
    if (isBareUserInfo(text.substr(word, at - word)))
        return word;
    if (word == at || text.substr(word, at - word).find(':') != std::string_view::npos)
        return std::string_view::npos;
    for (int words = 0; words < kMaxWordsInPassword; ++words) {
        std::size_t before = word;
        while (before > bound && isBlank(text[before - 1]))
            --before;
        std::size_t previous = before;
        while (previous > bound && !isBlank(text[previous - 1]))
            --previous;
        if (previous == before)
            break;
        const std::string_view candidate = text.substr(previous, before - previous);
        if (isBareUserInfo(candidate))
            return previous;
        if (candidate.find(':') != std::string_view::npos)
            break;
        word = previous;
    }
    return std::string_view::npos;
}

} // namespace

std::string withoutCredentials(std::string_view text)
{
    if (text.find('@') == std::string_view::npos)
        return std::string(text);
    // Every "@" that a host follows may end the user information of an address: the text back to the
    // address's "://" (or, without a scheme, to the word with the password's ":") is replaced. A password
    // may hold any character, so where the user information cannot be told apart from the rest of the
    // address, more is hidden rather than less.
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
        if (!hostFollows(text, at))
            continue;
        const std::size_t start = userInfoStart(text, done, at);
        if (start == std::string_view::npos)
            continue;
        // A password may hold "@" and what looks like a host after it ("user:p@s/s@proxy"): the user
        // information runs to the last "@" that ends user information starting at the same place.
        std::size_t later = at;
        for (int n = 0;
             n < kMaxAtSignsInPassword && (later = text.find('@', later + 1)) != std::string_view::npos;
             ++n) {
            if (hostFollows(text, later) && userInfoStart(text, done, later) == start)
                at = later;
        }
        out += text.substr(done, start - done);
        out += "***";
        done = at;
    }
    out += text.substr(done);
    return out;
}

std::optional<UrlCredentials> takeUrlCredentials(std::string &url)
{
    if (url.find('@') == std::string::npos)
        return std::nullopt;
    CurlUrl parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return std::nullopt;
    const auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char *text = nullptr;
        if (curl_url_get(parsed.get(), which, &text, CURLU_URLDECODE) != CURLUE_OK || text == nullptr)
            return std::nullopt;
        CurlString owned(text);
        return std::string(text);
    };
    const std::optional<std::string> user = part(CURLUPART_USER);
    const std::optional<std::string> password = part(CURLUPART_PASSWORD);
    if (!user && !password)
        return std::nullopt;
    if (curl_url_set(parsed.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0) != CURLUE_OK)
        return std::nullopt;
    std::optional<std::string> rest = urlText(parsed.get());
    if (!rest)
        return std::nullopt;
    url = std::move(*rest);
    return UrlCredentials{user.value_or(std::string()), password.value_or(std::string())};
}

std::string addressWithoutCredentials(std::string_view url)
{
    const std::string text(url);
    CurlUrl parsed(curl_url());
    if (text.find('@') == std::string::npos || text.find('\0') != std::string::npos || !parsed ||
        curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(),
                     CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK)
        return withoutCredentials(url);
    const auto has = [&](CURLUPart part) {
        char *value = nullptr;
        const bool found = curl_url_get(parsed.get(), part, &value, 0) == CURLUE_OK && value != nullptr;
        CurlString owned(value);
        return found;
    };
    if (!has(CURLUPART_USER) && !has(CURLUPART_PASSWORD) && !has(CURLUPART_OPTIONS))
        return withoutCredentials(url);
    if (curl_url_set(parsed.get(), CURLUPART_USER, "***", 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
        curl_url_set(parsed.get(), CURLUPART_OPTIONS, nullptr, 0) != CURLUE_OK)
        return "***";
    const std::optional<std::string> rest = urlText(parsed.get());
    // The rest of the address (its path or query) may name another address with a password.
    return rest ? withoutCredentials(*rest) : std::string("***");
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
