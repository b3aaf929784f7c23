#pragma once
// URL helpers shared by the page scraper, link fixing, favicons, the downloader and link opening: one
// resolver for relative links (libcurl's URL parser, RFC 3986) and one scheme allow-list. Only http and
// https pass, and mailto where the caller asks for it; "javascript:", "file:", "data:" and every other
// scheme are refused. All functions are free of state and thread-safe.
#include <optional>
#include <string>
#include <string_view>

enum class UrlSchemes {
    Web,        // http, https
    WebAndMail, // http, https, mailto
};

// The URL as it would be followed, when its scheme is allowed and it parses: leading and trailing
// control characters and blanks removed, tabs and line breaks inside removed, the scheme and host
// normalised, blanks and non-ASCII bytes percent-encoded. No result for anything else, nor for a "\"
// before the path (a browser reads it as "/", libcurl as part of the host: the two would reach different
// hosts).
std::optional<std::string> checkedUrl(std::string_view url, UrlSchemes allowed = UrlSchemes::Web);

// True when checkedUrl gives a result.
bool isAllowedUrl(std::string_view url, UrlSchemes allowed = UrlSchemes::Web);

// The lower-cased scheme of a URL ("http", "javascript"); empty when the text starts with none.
std::string urlScheme(std::string_view url);

// Resolves a link found in a page against the page's address (base; empty when there is none) by RFC
// 3986: absolute links, protocol-relative "//host/x", "/path", "../x", "?query" and "#fragment" links.
// No result when the link is empty after cleaning, when it is relative and there is no usable base, or
// when the resulting URL's scheme is not allowed.
std::optional<std::string> resolveUrl(std::string_view base, std::string_view link,
                                      UrlSchemes allowed = UrlSchemes::Web);

// The host of an http or https URL as the URL parser normalises it ("127.0.0.1" for "0x7f000001",
// "[::1]" with brackets for IPv6); nothing when the URL does not parse or names a zone ("%25eth0").
std::optional<std::string> urlHost(std::string_view url);

// Whether an http or https URL names a public host (foundation/public_address.h); false when it does
// not parse.
bool hasPublicHost(std::string_view url);

// "host:port" of an http or https URL, the host as the parser normalises it and lower-cased, the port as
// given or the scheme's ("127.0.0.1:8080", "localhost:80"); nothing when the URL does not parse.
std::optional<std::string> urlHostAndPort(std::string_view url);

// The one exception to "pictures and icons come from public hosts only": a feed whose own address names
// a host that is not public (a home server's feed) may have them from that host and port too, and from
// no other private one. This gives that "host:port", decided by the feed's address alone (the page and
// the engine both ask this); nothing for a feed on a public host.
std::optional<std::string> localFeedOrigin(std::string_view feedUrl);

// Whether a picture's or icon's address may be fetched for a feed: a public host, or the feed's own
// origin (localFeedOrigin) when it has one.
bool isAllowedPictureHost(std::string_view url, const std::optional<std::string> &ownOrigin);

// "scheme://host" with ":port" when the URL gives one, as a page's content policy names a source;
// nothing when the URL does not parse.
std::optional<std::string> urlOrigin(std::string_view url);

// The site root of an address: the text up to, not including, the first "/" after "://" (after the
// start when there is no "://"), or the whole text when there is no such "/".
std::string siteRoot(std::string_view url);
// The site root with a "/" appended unless it is empty or already ends with one.
std::string siteRootWithSlash(std::string_view url);

// Text with every user name and password inside an address replaced: "http://user:pw@host/x" becomes
// "http://***@host/x", in any address in the text ("feed:https://u:p@h/"), and so does a proxy address
// without a scheme ("user:pw@proxy:3128" becomes "***@proxy:3128"), whatever the password holds ("/",
// "?", "#", "@", a blank). Where the end of a password cannot be told from the rest of the address, more
// is hidden rather than less. The diagnostic log writes every text through this. Mail addresses
// ("mailto:a@b", "a@b") stay as they are.
std::string withoutCredentials(std::string_view text);

// The same for text known to be one address (a channel's, a proxy's): the URL parser tells its user
// information ("http://user:pw@host/x" becomes "http://***@host/x", whatever the password holds); text
// the parser does not take goes through withoutCredentials.
std::string addressWithoutCredentials(std::string_view url);

// The user name and password an address carries ("http://user:pw@host/"), decoded.
struct UrlCredentials {
    std::string user;
    std::string password;
};

// Takes the user information out of an address: when it parses (any scheme) and names a user or a
// password, `url` loses them ("http://u:p@h/f" becomes "http://h/f", otherwise as the URL parser writes
// it) and they are given back; otherwise `url` stays as it is and nothing is given.
std::optional<UrlCredentials> takeUrlCredentials(std::string &url);

// Splits a response header line into name (everything before the first ':', not trimmed) and value
// (after the run of ':' and blanks that follows, up to the first CR, LF or NUL). Both are cleared
// first; true when both are non-empty.
bool parseHeaderLine(std::string_view line, std::string &name, std::string &value);
