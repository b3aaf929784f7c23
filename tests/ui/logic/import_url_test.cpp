/*
 * Checks normaliseFeedUrl, which trims the text and rewrites only a leading feed: or rss: prefix,
 * in any letter case, to a plain web address. It also checks importableUrl and isImportableUrl,
 * which accept the normalised address only with an http or https scheme and a host. importableUrl
 * may return a canonical form, with the scheme lowered and an empty path given "/".
 */
#include "ui/logic/import_url.h"

#include <gtest/gtest.h>

#include <string>

TEST(ImportUrl, NormalisesLeadingFeedFormsOnlyAndChecksWithTheSharedAllowList)
{
    struct Case {
        const char *text;
        const char *normalised;
        const char *importable; // null: refused
    };
    const Case cases[] = {
        {"http://h.test/x", "http://h.test/x", "http://h.test/x"},
        {"https://h.test/x", "https://h.test/x", "https://h.test/x"},
        {"feed://h.test/x", "http://h.test/x", "http://h.test/x"},
        {"rss://h.test/x", "http://h.test/x", "http://h.test/x"},
        {"feed:http://h.test/x", "http://h.test/x", "http://h.test/x"},
        {"feed:https://h.test/x", "https://h.test/x", "https://h.test/x"},
        {"rss:https://h.test/x", "https://h.test/x", "https://h.test/x"},
        {"FEED://h.test/x", "http://h.test/x", "http://h.test/x"},
        {"  feed://h.test/x \n", "http://h.test/x", "http://h.test/x"},
        // Only a leading prefix is rewritten: one inside a query stays as it is.
        {"http://h.test/?u=feed://other.test/", "http://h.test/?u=feed://other.test/",
         "http://h.test/?u=feed://other.test/"},
        {"http://h.test/feed:http://x", "http://h.test/feed:http://x", "http://h.test/feed:http://x"},
        // The allow-list takes the scheme in any case.
        {"HTTP://H.TEST/x", "HTTP://H.TEST/x", "http://H.TEST/x"},
        {"http://", "http://", nullptr},
        {"http://h", "http://h", "http://h/"},
        {"feed:", "", nullptr},
        {"h.test/feed", "h.test/feed", nullptr},
        {"file:///etc/passwd", "file:///etc/passwd", nullptr},
        {"feed:file:///etc/passwd", "file:///etc/passwd", nullptr},
        {"javascript:alert(1)", "javascript:alert(1)", nullptr},
        {"feed:javascript:alert(1)", "javascript:alert(1)", nullptr},
        {"ftp://h.test/x", "ftp://h.test/x", nullptr},
        {"", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // normaliseFeedUrl returns text even for refused input, such as an empty string for a bare
        // "feed:".
        EXPECT_EQ(normaliseFeedUrl(c.text), c.normalised);
        const auto url = importableUrl(c.text);
        if (c.importable == nullptr) {
            // The streamed message is built only when the expectation fails, that is when url
            // holds a value, so *url is never read from an empty optional.
            EXPECT_FALSE(url) << *url;
            EXPECT_FALSE(isImportableUrl(c.text));
        } else {
            ASSERT_TRUE(url);
            EXPECT_EQ(*url, c.importable);
        }
    }
}
