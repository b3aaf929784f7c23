#include "foundation/url_utils.h"

#include <gtest/gtest.h>

namespace {

struct ResolveCase {
    const char *base;
    std::string link;
    std::optional<std::string> expected;
};

void PrintTo(const ResolveCase &c, std::ostream *os)
{
    *os << c.base << " + " << testing::PrintToString(c.link);
}

class ResolveUrl : public testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveUrl, Table)
{
    const auto &c = GetParam();
    EXPECT_EQ(resolveUrl(c.base, c.link), c.expected);
}

constexpr const char *kRfcBase = "http://a/b/c/d;p?q";

// The normal and abnormal examples of RFC 3986 section 5.4 (those with an http result).
INSTANTIATE_TEST_SUITE_P(
    Rfc3986, ResolveUrl,
    testing::Values(
        ResolveCase{kRfcBase, "g", "http://a/b/c/g"}, ResolveCase{kRfcBase, "./g", "http://a/b/c/g"},
        ResolveCase{kRfcBase, "g/", "http://a/b/c/g/"}, ResolveCase{kRfcBase, "/g", "http://a/g"},
        ResolveCase{kRfcBase, "//g", "http://g/"}, ResolveCase{kRfcBase, "?y", "http://a/b/c/d;p?y"},
        ResolveCase{kRfcBase, "g?y", "http://a/b/c/g?y"}, ResolveCase{kRfcBase, "#s", "http://a/b/c/d;p?q#s"},
        ResolveCase{kRfcBase, "g#s", "http://a/b/c/g#s"},
        ResolveCase{kRfcBase, "g?y#s", "http://a/b/c/g?y#s"}, ResolveCase{kRfcBase, ";x", "http://a/b/c/;x"},
        ResolveCase{kRfcBase, "g;x", "http://a/b/c/g;x"},
        ResolveCase{kRfcBase, "g;x?y#s", "http://a/b/c/g;x?y#s"}, ResolveCase{kRfcBase, ".", "http://a/b/c/"},
        ResolveCase{kRfcBase, "./", "http://a/b/c/"}, ResolveCase{kRfcBase, "..", "http://a/b/"},
        ResolveCase{kRfcBase, "../", "http://a/b/"}, ResolveCase{kRfcBase, "../g", "http://a/b/g"},
        ResolveCase{kRfcBase, "../..", "http://a/"}, ResolveCase{kRfcBase, "../../", "http://a/"},
        ResolveCase{kRfcBase, "../../g", "http://a/g"}, ResolveCase{kRfcBase, "../../../g", "http://a/g"},
        ResolveCase{kRfcBase, "../../../../g", "http://a/g"}, ResolveCase{kRfcBase, "/./g", "http://a/g"},
        ResolveCase{kRfcBase, "/../g", "http://a/g"}, ResolveCase{kRfcBase, "g.", "http://a/b/c/g."},
        ResolveCase{kRfcBase, ".g", "http://a/b/c/.g"}, ResolveCase{kRfcBase, "g..", "http://a/b/c/g.."},
        ResolveCase{kRfcBase, "..g", "http://a/b/c/..g"}, ResolveCase{kRfcBase, "./../g", "http://a/b/g"},
        ResolveCase{kRfcBase, "./g/.", "http://a/b/c/g/"}, ResolveCase{kRfcBase, "g/./h", "http://a/b/c/g/h"},
        ResolveCase{kRfcBase, "g/../h", "http://a/b/c/h"},
        ResolveCase{kRfcBase, "g;x=1/./y", "http://a/b/c/g;x=1/y"},
        ResolveCase{kRfcBase, "g;x=1/../y", "http://a/b/c/y"},
        ResolveCase{kRfcBase, "g?y/./x", "http://a/b/c/g?y/./x"},
        ResolveCase{kRfcBase, "g#s/../x", "http://a/b/c/g#s/../x"}));

INSTANTIATE_TEST_SUITE_P(
    PageLinks, ResolveUrl,
    testing::Values(ResolveCase{"http://h/news/index.html", "story.html", "http://h/news/story.html"},
                    ResolveCase{"http://h/news/index.html", "/top.html", "http://h/top.html"},
                    ResolveCase{"http://h/news/index.html", "http://other/x", "http://other/x"},
                    ResolveCase{"http://h/news/", "a.html", "http://h/news/a.html"},
                    ResolveCase{"http://h/news", "a.html", "http://h/a.html"},
                    ResolveCase{"http://h.example.com", "a.html", "http://h.example.com/a.html"},
                    ResolveCase{"https://h/p", "//cdn.example.org/x.js", "https://cdn.example.org/x.js"},
                    ResolveCase{"http://h/p?q#f", "?y", "http://h/p?y"},
                    ResolveCase{"http://h/p?q#f", "#g", "http://h/p?q#g"},
                    ResolveCase{"http://h/p?q#f", "HTTPS://Other/Path", "https://Other/Path"},
                    ResolveCase{"http://h/news/index.html", "\thttp://t/b", "http://t/b"},
                    ResolveCase{"http://h/news/index.html", " story.html ", "http://h/news/story.html"},
                    ResolveCase{"http://h/news/index.html", "sto\r\nry.html", "http://h/news/story.html"},
                    ResolveCase{"http://h/news/index.html", "a b.html", "http://h/news/a%20b.html"},
                    ResolveCase{"http://h/news/index.html", "a%20b.html", "http://h/news/a%20b.html"},
                    ResolveCase{"http://h/news/index.html", "\xC3\xA9.html", "http://h/news/%c3%a9.html"},
                    ResolveCase{"http://user@h:8080/a/b", "../c", "http://user@h:8080/c"},
                    ResolveCase{"", "http://abs/x", "http://abs/x"}));

// Links whose scheme is not allowed, and links that cannot be resolved, give no result.
INSTANTIATE_TEST_SUITE_P(Refused, ResolveUrl,
                         testing::Values(ResolveCase{"http://h/p", "javascript:alert(1)", std::nullopt},
                                         ResolveCase{"http://h/p", " JavaScript:alert(1)", std::nullopt},
                                         ResolveCase{"http://h/p", "java\tscript:alert(1)", std::nullopt},
                                         ResolveCase{"http://h/p", "vbscript:msgbox", std::nullopt},
                                         ResolveCase{"http://h/p", "file:///etc/passwd", std::nullopt},
                                         ResolveCase{"http://h/p", "FILE:///etc/passwd", std::nullopt},
                                         ResolveCase{"http://h/p", "data:text/html,<script>x</script>",
                                                     std::nullopt},
                                         ResolveCase{"http://h/p", "ftp://f/x", std::nullopt},
                                         ResolveCase{"http://h/p", "mailto:a@b.example", std::nullopt},
                                         ResolveCase{"http://h/p", "http://", std::nullopt},
                                         ResolveCase{"http://h/p", "", std::nullopt},
                                         ResolveCase{"http://h/p", "\x01\x02\t\r\n", std::nullopt},
                                         ResolveCase{"http://h/p", "   ", std::nullopt},
                                         ResolveCase{"http://h/p", std::string("a\0b", 3), std::nullopt},
                                         ResolveCase{"", "a.html", std::nullopt},
                                         ResolveCase{"file:///etc/", "passwd", std::nullopt},
                                         ResolveCase{"javascript:x", "a.html", std::nullopt},
                                         ResolveCase{"not a url", "a.html", std::nullopt}));

// A backslash before the path is a "/" to a browser and part of the user name or host to libcurl: the two
// would reach different hosts, so such a link is refused, absolute or relative. After the host it only
// changes the path the server sees and stays.
INSTANTIATE_TEST_SUITE_P(
    BackslashBeforeThePath, ResolveUrl,
    testing::Values(ResolveCase{"http://h/p", "http://127.0.0.1\\@evil.example/x.png", std::nullopt},
                    ResolveCase{"http://h/p", "http://127.0.0.1:80\\@evil.example/x.png", std::nullopt},
                    ResolveCase{"http://h/p", "https://[::1]\\@evil.example/", std::nullopt},
                    ResolveCase{"http://h/p", "http://u:p\\@evil.example/", std::nullopt},
                    ResolveCase{"http://h/p", "http://evil.example\\", std::nullopt},
                    ResolveCase{"http://h/p", "http:\\\\127.0.0.1/x", std::nullopt},
                    ResolveCase{"http://h/p", "http:/\\127.0.0.1/x", std::nullopt},
                    ResolveCase{"http://h/p", "http:\\/127.0.0.1/x", std::nullopt},
                    ResolveCase{"http://h/p", "\\\\127.0.0.1\\x.png", std::nullopt},
                    ResolveCase{"http://h/p", "/\\127.0.0.1/x.png", std::nullopt},
                    ResolveCase{"http://h/p", "\\x.png", std::nullopt},
                    ResolveCase{"http://h/p", "//127.0.0.1\\@evil.example/x", std::nullopt},
                    ResolveCase{"http://h\\@e/p", "x.png", std::nullopt},
                    ResolveCase{"http://h/p", "http://h/a\\b.png", "http://h/a\\b.png"},
                    ResolveCase{"http://h/p", "a\\b.png", "http://h/a\\b.png"},
                    ResolveCase{"http://h/p", "http://h/x?a=\\@evil", "http://h/x?a=\\@evil"},
                    ResolveCase{"http://h/p", "http://h/x#\\@evil", "http://h/x#\\@evil"}));

TEST(ResolveUrl, MailtoPassesOnlyWhenAsked)
{
    EXPECT_EQ(resolveUrl("http://h/p", "mailto:a@b.example", UrlSchemes::WebAndMail), "mailto:a@b.example");
    EXPECT_EQ(resolveUrl("http://h/p", "MAILTO:a@b.example", UrlSchemes::WebAndMail), "mailto:a@b.example");
    EXPECT_EQ(resolveUrl("http://h/p", "mailto:", UrlSchemes::WebAndMail), std::nullopt);
    EXPECT_EQ(resolveUrl("http://h/p", "javascript:x", UrlSchemes::WebAndMail), std::nullopt);
}

TEST(SchemeAllowList, OnlyWebSchemesAndMailtoOnRequest)
{
    for (const char *url : {"http://h/", "https://h/x?y#z", "HTTP://H", " http://h/ "})
        EXPECT_TRUE(isAllowedUrl(url)) << url;
    for (const char *url : {"javascript:alert(1)", "file:///etc/passwd", "data:,x", "ftp://h/", "feed://h/",
                            "mailto:a@b", "http:", "https://", "//h/x", "/x", "", "h/x"})
        EXPECT_FALSE(isAllowedUrl(url)) << url;
    EXPECT_TRUE(isAllowedUrl("mailto:a@b", UrlSchemes::WebAndMail));
    EXPECT_FALSE(isAllowedUrl("mailto:a@b\n", UrlSchemes::Web));
    EXPECT_EQ(checkedUrl(" http://h/a b "), "http://h/a%20b");
    EXPECT_EQ(urlScheme(" JavaScript:x"), "javascript");
    EXPECT_EQ(urlScheme("/path:x"), "");
}

TEST(SiteRoot, SchemeAndHost)
{
    EXPECT_EQ(siteRoot("http://h/news/a.html"), "http://h");
    EXPECT_EQ(siteRoot("http://h"), "http://h");
    EXPECT_EQ(siteRoot("h/x"), "h");
    EXPECT_EQ(siteRoot(""), "");
    EXPECT_EQ(siteRootWithSlash("http://h/news/a.html"), "http://h/");
    EXPECT_EQ(siteRootWithSlash("http://h"), "http://h/");
    EXPECT_EQ(siteRootWithSlash(""), "");
}

TEST(ParseHeaderLine, SplitsNameAndValue)
{
    std::string name, value;
    EXPECT_TRUE(parseHeaderLine("Content-Type: text/xml\r\n", name, value));
    EXPECT_EQ(name, "Content-Type");
    EXPECT_EQ(value, "text/xml");
    EXPECT_TRUE(parseHeaderLine("Location: http://x:80/y\r\n", name, value));
    EXPECT_EQ(value, "http://x:80/y");
    EXPECT_TRUE(parseHeaderLine("X-A:: :  inner  blanks\tand tab\n", name, value));
    EXPECT_EQ(name, "X-A");
    EXPECT_EQ(value, "inner  blanks\tand tab");
    EXPECT_TRUE(parseHeaderLine("ETag: \"abc\"", name, value));
    EXPECT_EQ(value, "\"abc\"");
}

TEST(ParseHeaderLine, IncompleteLinesAreFalseAndCleared)
{
    std::string name = "x", value = "y";
    EXPECT_FALSE(parseHeaderLine("HTTP/1.1 200 OK\r\n", name, value));
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "");
    EXPECT_FALSE(parseHeaderLine("X-Empty: \r\n", name, value));
    EXPECT_EQ(name, "X-Empty");
    EXPECT_FALSE(parseHeaderLine(": value\r\n", name, value));
    EXPECT_FALSE(parseHeaderLine("\r\n", name, value));
}

TEST(WithoutCredentials, UserNamesAndPasswordsOfAddressesAreHidden)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://user:pw@h/x", "http://***@h/x"},
        {"feed://user:pw@h/x.xml", "feed://***@h/x.xml"},
        {"feed:https://user@h:8080/x?y=z@w", "feed:https://***@h:8080/x?y=z@w"},
        {"rss://u:p@h", "rss://***@h"},
        {"'http://a:b@one/' and \"https://c:d@two\"", "'http://***@one/' and \"https://***@two\""},
        {"http://u:p:q@r@h/", "http://***@h/"},
        {"user:pw@proxy.example:3128", "***@proxy.example:3128"},
        {"proxy user:pw@10.0.0.1:8080 refused", "proxy ***@10.0.0.1:8080 refused"},
        // Passwords holding the characters that end a host part, an "@", or a blank.
        {"user:p/ss@proxy:3128", "***@proxy:3128"},
        {"proxy user:p?ss@proxy:3128 refused", "proxy ***@proxy:3128 refused"},
        {"user:p#ss@proxy:3128", "***@proxy:3128"},
        {"user:p@ss@proxy:3128", "***@proxy:3128"},
        {"user:p ss@proxy:3128", "***@proxy:3128"},
        {"http://user:p#ss@proxy/", "http://***@proxy/"},
        {"http://user:p/ss@proxy:3128/x?y=1", "http://***@proxy:3128/x?y=1"},
        {"https://user:p?ss@proxy", "https://***@proxy"},
        {"socks5://user:p ss@proxy:1080 failed", "socks5://***@proxy:1080 failed"},
        {"http://user:p@s/s@proxy/", "http://***@proxy/"},
        {"http://user:%2F@proxy/ and user:x/y@p2:8080", "http://***@proxy/ and ***@p2:8080"},
        // No credentials: left alone.
        {"http://h/a@b", "http://h/a@b"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"written by someone@example.com", "written by someone@example.com"},
        {"Note: someone@example.com", "Note: someone@example.com"},
        {"http://example.com/@someone", "http://example.com/@someone"},
        {"see http://h/ or someone@example.com", "see http://h/ or someone@example.com"},
        {"http://h:80/ for someone@example.com", "http://h:80/ for someone@example.com"},
        {"no address here", "no address here"},
        {"", ""},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(withoutCredentials(text), expected) << text;
}

// Every character RFC 3986 allows in user information (unreserved, sub-delims, ":" and a percent-escape),
// inside a password, in the forms the log meets: an address alone, an address inside a sentence and
// followed by punctuation, an address whose host has letters beyond ASCII, and a proxy address without a
// scheme. No part of the password may remain.
TEST(WithoutCredentials, NoCharacterOfUserInformationKeepsAnyOfThePassword)
{
    const std::string allowed = "abcXYZ019-._~!$&'()*+,;=:%41";
    std::vector<std::string> passwords;
    for (char c : allowed)
        passwords.push_back(std::string("s3") + c + "cr3t");
    passwords.push_back("s3'cr3t");
    passwords.push_back("s3%2Fcr3t");
    for (const std::string &password : passwords) {
        SCOPED_TRACE(password);
        const std::vector<std::string> texts = {
            "http://alice:" + password + "@127.0.0.1:18620/x",
            "http://alice:" + password + "@bücher.invalid/feed",
            "Channel \"A\" (http://alice:" + password + "@h.test/f) not updated: 401",
            "failed: http://alice:" + password + "@h.test, retrying",
            "http://alice:" + password + "@h.test; next",
            "http://alice:" + password + "@h.test|next",
            "http://alice:" + password + "@h.test\\next",
            "'http://alice:" + password + "@h.test/x'",
            "proxy alice:" + password + "@proxy.test:3128 refused",
            "proxy alice:" + password + "@прокси.test:3128 refused",
        };
        for (const std::string &text : texts) {
            const std::string hidden = withoutCredentials(text);
            EXPECT_EQ(hidden.find("s3"), std::string::npos) << text << " -> " << hidden;
            EXPECT_EQ(hidden.find("cr3t"), std::string::npos) << text << " -> " << hidden;
            EXPECT_NE(hidden.find("***@"), std::string::npos) << text << " -> " << hidden;
        }
    }
}

TEST(WithoutCredentials, PasswordsWithBlanksAndTheTextAroundThem)
{
    const std::pair<std::string, std::string> cases[] = {
        {"proxy user:pa ss word@proxy:3128 refused", "proxy ***@proxy:3128 refused"},
        {"http://alice:s3cret@bücher.invalid/feed", "http://***@bücher.invalid/feed"},
        // A bracket before a bare user name may be part of it: it goes too.
        {"(http://u:p@h) and [user:pw@proxy:8080], done", "(http://***@h) and ***@proxy:8080], done"},
        {"http://u:p@h\\x", "http://***@h\\x"},
        // Mail addresses and an "@" in a path stay.
        {"sent to someone@bücher.example", "sent to someone@bücher.example"},
        {"Note: someone@example.com (home)", "Note: someone@example.com (home)"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(withoutCredentials(text), expected) << text;
}

// An address known as one goes through the URL parser: whatever its user information holds, only "***"
// is left of it, and the rest of the address stays as the parser writes it.
TEST(AddressWithoutCredentials, TheParserTellsTheUserInformation)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://alice:s3'cret@127.0.0.1:18620/x", "http://***@127.0.0.1:18620/x"},
        {"http://alice:s3cret@bücher.invalid/feed", "http://***@bücher.invalid/feed"},
        {"https://a%40b:p%3A%2F@h.test:8443/f?q=1#top", "https://***@h.test:8443/f?q=1#top"},
        {"http://alice:p@ss@h.test/", "http://***@h.test/"},
        {"http://alice@h.test/", "http://***@h.test/"},
        {"http://h.test/u@x", "http://h.test/u@x"},
        {"http://h.test/?next=http://u:p@i.test/", "http://h.test/?next=http://***@i.test/"},
        // Not an address the parser takes: the text heuristic.
        {"user:pw@proxy:3128", "***@proxy:3128"},
        {"", ""},
    };
    for (const auto &[text, expected] : cases) {
        const std::string hidden = addressWithoutCredentials(text);
        EXPECT_EQ(hidden, expected) << text;
        EXPECT_EQ(hidden.find("s3"), std::string::npos) << text;
    }
}

} // namespace

namespace {

// A local feed's pictures may come from public hosts and from its own host and port, never from another
// private host or another port of its own host; a public feed has no such exception.
TEST(LocalFeedOrigin, OnlyTheFeedsOwnHostAndPortJoinThePublicHosts)
{
    EXPECT_EQ(localFeedOrigin("http://127.0.0.1:18620/feed.xml"), "127.0.0.1:18620");
    EXPECT_EQ(localFeedOrigin("http://LocalHost/rss"), "localhost:80");
    EXPECT_EQ(localFeedOrigin("https://[::1]/rss"), "[::1]:443");
    EXPECT_EQ(localFeedOrigin("http://feeds.example/rss"), std::nullopt);
    EXPECT_EQ(localFeedOrigin("not an address"), std::nullopt);

    const std::optional<std::string> own = localFeedOrigin("http://192.168.1.20:8080/feed.xml");
    const std::pair<const char *, bool> pictures[] = {
        {"http://192.168.1.20:8080/p.png", true},
        {"http://192.168.1.20:8080/../x/p.png", true},
        {"http://192.168.1.20/p.png", false},
        {"http://192.168.1.20:9090/p.png", false},
        {"http://192.168.1.1/apply.cgi", false},
        {"http://127.0.0.1:8080/p.png", false},
        {"http://localhost:8080/p.png", false},
        {"https://img.example/p.png", true},
        {"file:///etc/passwd", false},
        {"http://u:p@192.168.1.20:8080/p.png", true},
    };
    for (const auto &[url, allowed] : pictures)
        EXPECT_EQ(isAllowedPictureHost(url, own), allowed) << url;
    EXPECT_FALSE(isAllowedPictureHost("http://192.168.1.20:8080/p.png", std::nullopt));
}

} // namespace
