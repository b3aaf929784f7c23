/*
 * Tests the record types without a database. For ZdbChannel they cover defaults, name protection,
 * copy and swap, the due check, the site root and keep conversion. They also cover ZdbFolder and
 * ZdbItem defaults, and the free lookups for channel type names, text encodings and item column
 * names. The due and site root suites are parameterised tables of inputs and expected results.
 */
#include "model/db/channel_type.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_folder.h"
#include "model/db/zdb_item.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <climits>
#include <stdexcept>

namespace {

TEST(ZdbChannelRecord, DefaultsAndConstructors)
{
    ZdbChannel c;
    // -1 marks unset ids and numbers; sortord defaults to 1, and type and status default to 0.
    EXPECT_EQ(c.get_cid(), -1);
    EXPECT_EQ(c.get_type(), 0);
    EXPECT_EQ(c.get_rating(), -1);
    EXPECT_EQ(c.get_published(), -1);
    EXPECT_EQ(c.get_interval(), -1);
    EXPECT_EQ(c.get_keep(), -1);
    EXPECT_EQ(c.get_sortord(), 1);
    EXPECT_EQ(c.get_status(), 0);
    EXPECT_FALSE(c.has_logo());

    ZdbChannel named("Name", "Descr", "http://a/feed", "http://a/");
    EXPECT_EQ(named.get_name(), "Name");
    EXPECT_EQ(named.get_descr(), "Descr");
    EXPECT_EQ(named.get_url(), "http://a/feed");
    EXPECT_EQ(named.get_site_url(), "http://a/");
    EXPECT_EQ(named.get_cid(), -1);

    // A folder built this way has no selected channel (-1) and starts collapsed; a default
    // folder's lineage is "/".
    ZdbFolder f("F", 0, 4, 2, "/1/4/");
    EXPECT_EQ(f.get_sortord(), 2);
    EXPECT_EQ(f.get_sel_cid(), -1);
    EXPECT_FALSE(f.get_exp());
    EXPECT_EQ(ZdbFolder().get_lineage(), "/");

    // A new item starts new, with no rating or score (-1).
    ZdbItem item(7, "T", "S", "http://x", 1000);
    EXPECT_TRUE(item.get_new());
    EXPECT_EQ(item.get_rating(), -1);
    EXPECT_EQ(item.get_score(), -1);
    EXPECT_EQ(item.get_cid(), 7);
    EXPECT_EQ(item.get_time(), 1000);
}

TEST(ZdbChannelRecord, ProtectedNameIsKept)
{
    ZdbChannel c;
    c.set_name("Mine");
    c.set_name_prot(true);
    // While name_prot is set, set_name is ignored, so a name from the feed cannot replace it.
    c.set_name("From the feed");
    EXPECT_EQ(c.get_name(), "Mine");
    c.set_name_prot(false);
    c.set_name("From the feed");
    EXPECT_EQ(c.get_name(), "From the feed");
}

TEST(ZdbChannelRecord, CopyAndSwapCarryEveryField)
{
    ZdbChannel a("A", "da", "http://a/", "");
    a.set_logo({1, 2, 3});
    a.set_password("secret");
    a.set_keep(99);
    ZdbChannel b("B", "db", "http://b/", "");
    ZdbChannel a_copy = a;
    ZdbChannel b_copy = b;
    // The copies hold every field, including logo, password and keep, so equality shows swap
    // exchanged them all.
    a.swap(b);
    EXPECT_EQ(a, b_copy);
    EXPECT_EQ(b, a_copy);
}

// One is_due input: last update time, interval in seconds, whether the interval is ignored, and
// now; -1 means never updated or no interval.
struct DueCase {
    const char *what;
    std::time_t updated;
    int interval;
    bool ignore_interval;
    std::time_t now;
    bool due;
};

class ChannelIsDue : public testing::TestWithParam<DueCase> {};

TEST_P(ChannelIsDue, FollowsUpdateTimeAndInterval)
{
    const DueCase &c = GetParam();
    ZdbChannel ch;
    ch.set_updated(c.updated);
    ch.set_interval(c.interval);
    ch.set_ignore_interval(c.ignore_interval);
    EXPECT_EQ(ch.is_due(c.now), c.due) << c.what;
}

// Due only when now is strictly past updated + interval, so 1600 is not due and 1601 is. A channel
// never updated, without an interval, or ignoring it is due at once. A clock before updated is not
// due. 2000000000 + INT_MAX must not wrap into the past.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelIsDue,
    testing::Values(DueCase{"never updated", -1, 600, false, 0, true},
                    DueCase{"no interval", 1000, -1, false, 1000, true},
                    DueCase{"interval ignored right after an update", 1000, 600, true, 1000, true},
                    DueCase{"exactly at updated + interval", 1000, 600, false, 1600, false},
                    DueCase{"one second later", 1000, 600, false, 1601, true},
                    DueCase{"negative clock", 1000, 600, false, -5, false},
                    DueCase{"far future interval does not wrap", 2000000000, INT_MAX, false, 2100000000,
                            false},
                    DueCase{"times past 2038", 4102444800, 60, false, 4102444861, true}));

// The site URL is used when set, otherwise the feed URL.
struct SiteRootCase {
    const char *site_url;
    const char *url;
    const char *root;
};

class ChannelSiteRoot : public testing::TestWithParam<SiteRootCase> {};

TEST_P(ChannelSiteRoot, IsSchemeHostAndSlash)
{
    const SiteRootCase &c = GetParam();
    ZdbChannel ch("", "", c.url, c.site_url);
    EXPECT_EQ(ch.get_site_root(), c.root) << c.site_url << " | " << c.url;
}

// A site URL ending in "/" stays whole, and otherwise only the scheme and host with "/" remain.
// Text without a scheme keeps its first part, and empty input gives empty.
INSTANTIATE_TEST_SUITE_P(Cases, ChannelSiteRoot,
                         testing::Values(SiteRootCase{"http://host", "", "http://host/"},
                                         SiteRootCase{"http://host/a/b.html", "", "http://host/"},
                                         SiteRootCase{"http://host/a/", "", "http://host/a/"},
                                         SiteRootCase{"", "https://feeds.example/rss.xml",
                                                      "https://feeds.example/"},
                                         SiteRootCase{"host/path", "", "host/"}, SiteRootCase{"", "", ""}));

TEST(ChannelTypes, NamesAndUnknownCodes)
{
    struct {
        int code;
        const char *name;
        int string_id;
    } cases[] = {{0, "RSS", 128}, {1, "RDF", 160}, {2, "Atom", 161}, {3, "QEL", 197},
                 {4, "???", 131}, {5, "???", 131}, {-1, "???", 131}};
    for (const auto &c : cases) {
        EXPECT_EQ(getChannelTypeName(c.code), c.name) << c.code;
        EXPECT_EQ(getChannelTypeStringId(c.code), c.string_id) << c.code;
    }
}

// Lookup ignores case, and an empty or unlisted charset falls back to index 0.
TEST(ChannelTextEncodings, FoundIgnoringCase)
{
    struct {
        const char *charset;
        std::size_t index;
    } cases[] = {{"WINDOWS-1251", 2}, {"windows-1257", 1}, {"Default", 0}, {"", 0}, {"koi8-r", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(findEncodingIndex(c.charset), c.index) << c.charset;
    }
    EXPECT_STREQ(channel_text_encodings[2].display_name, "Cyrillic (Windows-1251)");
    EXPECT_EQ(channel_text_encodings[1].gdi_charset, 186);
}

// Negative days clamp to 0, and the product saturates at the int64 maximum. 24856 days is
// 2147558400 seconds, just past INT_MAX, so it must not overflow a 32-bit int. max / 86400 + 1
// days would exceed max, so the result is max.
TEST(ChannelKeep, DaysConvertWithoutOverflowing)
{
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct {
        long long days;
        std::int64_t seconds;
    } cases[] = {{7, 7 * 86400},
                 {30, 2592000},
                 {0, 0},
                 {-3, 0},
                 {24856, 24856LL * 86400},
                 {36500, 3153600000LL},
                 {1LL << 40, (1LL << 40) * 86400},
                 {max / 86400 + 1, max},
                 {std::numeric_limits<long long>::max(), max}};
    for (const auto &c : cases) {
        EXPECT_EQ(ZdbChannel::keep_from_days(c.days), c.seconds) << c.days;
    }
}

// Index 18 is the last column, so 19 and -1 throw out_of_range.
TEST(ItemColumns, NamesFollowTheTableAndRefuseOthers)
{
    EXPECT_STREQ(item_column_name(0), "iid");
    EXPECT_STREQ(item_column_name(2), "title");
    EXPECT_STREQ(item_column_name(10), "time");
    EXPECT_STREQ(item_column_name(18), "new");
    EXPECT_THROW(item_column_name(19), std::out_of_range);
    EXPECT_THROW(item_column_name(-1), std::out_of_range);
}

// The time is shown as UTC text, and -1, meaning no time, gives empty text.
TEST(ItemTimeText, IsTheStoredUtcText)
{
    EXPECT_EQ(ZdbItem(1, "", "", "", 1173864413).get_time_text(), "2007-03-14 09:26:53");
    EXPECT_EQ(ZdbItem(1, "", "", "", -1).get_time_text(), "");
}

} // namespace
