/*
 * Tests for feed parsing, where each test builds or loads a document, hands it with a channel and
 * a fixed clock to createFeedParser, and checks the channel fields and items that the chosen
 * parser writes. parseBody is the shared path: the factory picks a parser from the document's root
 * element and the channel's type, parse fills a copy of the channel plus an item list, and the
 * returned count is recorded. Because the clock is fixed, a field filled from the clock can be
 * compared exactly with kNow and told apart from one read from the document or marked unknown as
 * -1. The tests cover the root choice, RSS, RDF, Atom and scraped pages, text extraction and
 * charsets, external entities that must never be read, the item cap, and hostile documents run
 * under limits.
 */
#include "engine/feed_parser.h"
#include "engine/feed_parser_qel.h"

#include "foundation/log_file.h"
#include "foundation/xml_parser.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/limited_run.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>

using zandrel::platform::ManualClock;
using zandrel::test::dataFile;
using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

namespace {

// The time the ManualClock reports in every parseBody call. A field the parser fills from the
// clock, such as an item with no readable date or a channel with no date at all, equals this
// exactly.
constexpr std::time_t kNow = 1200000000;

// The result of one parse. When hasParser is false, no parser was chosen: count stays 0, items
// stay empty, and channel is just the caller's input.
struct Parsed {
    bool hasParser = false;
    int count = 0;
    ZdbChannel channel;
    ZdbItems items;
};

// The channel is taken by value, so the caller's object is never changed. The factory receives the
// input channel (its type, data and site address decide the parser), while parse writes into
// result.channel. count is parse's return value, which the tests compare with items.size().
Parsed parseBody(const std::string &body, ZdbChannel channel = {})
{
    ManualClock clock(kNow);
    Parsed result;
    result.channel = channel;
    auto parser = createFeedParser(body, channel, clock);
    result.hasParser = parser != nullptr;
    // Without a parser nothing runs, so an amplified document that is refused and one that is read
    // as empty both end with count 0.
    if (parser)
        result.count = parser->parse(result.channel, result.items);
    return result;
}

// Builds a minimal RSS 2.0 document with a single channel element. Items are placed after the
// channel's own children and inside the same channel, which is where the parser looks for them.
std::string rss(const std::string &channelChildren, const std::string &items = {})
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + channelChildren + items +
           "</channel></rss>";
}

} // namespace

TEST(FeedParserRss, ReadsChannelAndItems)
{
    const Parsed p = parseBody(dataFile("rss_basic.xml"));
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ(static_cast<int>(ChannelType::Rss), p.channel.get_type());
    EXPECT_EQ("Example & News", p.channel.get_name());
    EXPECT_EQ("All the news", p.channel.get_descr());
    EXPECT_EQ("http://news.example/", p.channel.get_site_url());
    EXPECT_EQ("http://news.example/logo.png", p.channel.get_logo_url());
    EXPECT_EQ(1120996800, p.channel.get_published());
    // The interval is in seconds: in the edge cases below, a ttl of 1 gives 60.
    EXPECT_EQ(900, p.channel.get_interval());

    ASSERT_EQ(3, p.count);
    ASSERT_EQ(3u, p.items.size());
    EXPECT_EQ("First story", p.items[0].get_title());
    EXPECT_EQ("<p>Some <b>bold</b> text</p>", p.items[0].get_subtitle());
    EXPECT_EQ("http://news.example/1.html", p.items[0].get_url()); // the link wins over the guid
    EXPECT_EQ(1121063400, p.items[0].get_time());
    // Items newly read from a document come out marked as new.
    EXPECT_TRUE(p.items[0].get_new());

    EXPECT_EQ("http://news.example/guid/2", p.items[1].get_url()); // no link: the guid is the URL
    EXPECT_EQ(kNow, p.items[1].get_time());                        // unreadable pubDate

    EXPECT_EQ("Second title", p.items[2].get_title()); // a later child of the same name wins
    EXPECT_EQ("", p.items[2].get_url());
    EXPECT_EQ(kNow, p.items[2].get_time()); // dc:date is no pubDate
}

// The table shows how a missing value differs from an unreadable one. With no ttl the interval is
// -1, and with a ttl that is not a number it is 0. With no date the channel is published at kNow,
// but an unreadable lastBuildDate gives -1.
TEST(FeedParserRss, ChannelFieldsEdgeCases)
{
    struct Case {
        const char *name;
        std::string channelChildren;
        std::time_t published;
        int interval;
    };
    const Case cases[] = {
        {"noTtlNoDate", "<title>t</title>", kNow, -1},
        {"unreadableLastBuildDate", "<lastBuildDate>yesterday-ish</lastBuildDate><ttl>1</ttl>", -1, 60},
        {"ttlNotANumber", "<ttl>soon</ttl>", kNow, 0},
        {"ttlHuge", "<ttl>99999999999</ttl>", kNow, 2147483640},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The old interval 123 appears in no expected value, so every case shows that the parser
        // replaces the channel's interval rather than keeping it.
        ZdbChannel before;
        before.set_interval(123);
        const Parsed p = parseBody(rss(c.channelChildren), before);
        ASSERT_TRUE(p.hasParser);
        EXPECT_EQ(c.published, p.channel.get_published());
        EXPECT_EQ(c.interval, p.channel.get_interval());
        // None of these documents has an item.
        EXPECT_EQ(0, p.count);
    }
}

// A feed's title is not applied when name_prot is set. Fields that the feed leaves out, here the
// description and the site address, keep their old values and are not cleared.
TEST(FeedParserRss, ProtectedNameAndMissingFieldsAreKept)
{
    ZdbChannel channel;
    channel.set_name("Mine");
    channel.set_name_prot(true);
    channel.set_descr("old description");
    channel.set_site_url("http://old.example/");
    const Parsed p = parseBody(rss("<title>Feed says</title>"), channel);
    EXPECT_EQ("Mine", p.channel.get_name());
    EXPECT_EQ("old description", p.channel.get_descr());
    EXPECT_EQ("http://old.example/", p.channel.get_site_url());
}

// The documents are not in UTF-8. Their text must come out as UTF-8 strings, which are compared
// here with UTF-8 literals.
TEST(FeedParserRss, ReadsDeclaredCharsetsIntoUtf8)
{
    const Parsed cyrillic = parseBody(dataFile("rss_windows1251.xml"));
    EXPECT_EQ("Новости", cyrillic.channel.get_name());
    EXPECT_EQ("Лента", cyrillic.channel.get_descr());
    ASSERT_EQ(1u, cyrillic.items.size());
    EXPECT_EQ("Заголовок", cyrillic.items[0].get_title());
    EXPECT_EQ("Текст", cyrillic.items[0].get_subtitle());

    const Parsed latin = parseBody(dataFile("rss_latin1.xml"));
    EXPECT_EQ("Café Noël", latin.channel.get_name());
    ASSERT_EQ(1u, latin.items.size());
    EXPECT_EQ("Crème brûlée", latin.items[0].get_title());
}

// Parsing recovers from the break. The bounds let the item at the break either be kept or be lost,
// but the two items before it must be whole, with their titles and links.
TEST(FeedParserRss, BrokenDocumentGivesTheItemsBeforeTheBreak)
{
    const Parsed p = parseBody(dataFile("rss_broken.xml"));
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ("Broken", p.channel.get_name());
    ASSERT_GE(p.items.size(), 2u);
    EXPECT_LE(p.items.size(), 3u);
    EXPECT_EQ("One", p.items[0].get_title());
    EXPECT_EQ("http://b.example/1", p.items[0].get_url());
    EXPECT_EQ("Two", p.items[1].get_title());
    EXPECT_EQ("http://b.example/2", p.items[1].get_url());
}

// A document that names a local file as an external entity or DTD never brings that file's text into
// any field, whatever the channel's type.
TEST(FeedParserSafety, ExternalEntitiesAndDtdsAreNeverRead)
{
    // The secret file lives in a temporary directory. If its marker text appears in any field, an
    // entity or DTD was resolved.
    TempDir dir;
    const auto secret = dir / "secret.txt";
    writeFile(secret, "TOPSECRET");
    const auto dtd = dir / "evil.dtd";
    writeFile(dtd, "<!ENTITY leak SYSTEM \"file://" + secret.string() + "\">");
    const std::string uri = "file://" + secret.string();
    // There are four ways to pull in the file: an internal entity in RSS, an external DTD that
    // declares the entity, a parameter entity inside an Atom feed, and an internal entity in RDF.
    // Each entity is used in the channel title, item fields and link.
    const std::string bodies[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY leak SYSTEM \"" + uri +
            "\">]><rss><channel><title>&leak;</title><item><title>&leak;</title><description>&leak;</"
            "description>"
            "<link>&leak;</link></item></channel></rss>",
        "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"file://" + dtd.string() +
            "\"><rss><channel><title>x&leak;</title><item><title>&leak;</title></item></channel></rss>",
        "<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY % p SYSTEM \"file://" + dtd.string() +
            "\"> %p;]><feed xmlns=\"http://www.w3.org/2005/Atom\"><title>&leak;</title><entry><title>&leak;"
            "</title></entry></feed>",
        "<?xml version=\"1.0\"?><!DOCTYPE RDF [<!ENTITY leak SYSTEM \"" + uri +
            "\">]><RDF><channel><title>&leak;</title></channel><item><title>&leak;</title></item></RDF>",
    };
    for (const auto &body : bodies) {
        // Type 0 and type 3 are both tried. The root-choice test shows that type 3 sends non-feed
        // pages to the scraper, so both routes through the factory must refuse the entities.
        for (const int type : {0, 3}) {
            ZdbChannel channel;
            channel.set_type(type);
            const Parsed p = parseBody(body, channel);
            ASSERT_TRUE(p.hasParser);
            EXPECT_EQ(std::string::npos, p.channel.get_name().find("TOPSECRET"));
            for (const auto &item : p.items) {
                EXPECT_EQ(std::string::npos, item.get_title().find("TOPSECRET"));
                EXPECT_EQ(std::string::npos, item.get_subtitle().find("TOPSECRET"));
                EXPECT_EQ(std::string::npos, item.get_url().find("TOPSECRET"));
            }
        }
    }
}

// The RDF document's elements are matched by local name, whatever prefixes it uses.
TEST(FeedParserRdf, ReadsChannelAndItemsByLocalName)
{
    const Parsed p = parseBody(dataFile("rdf_basic.xml"));
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ(static_cast<int>(ChannelType::Rdf), p.channel.get_type());
    EXPECT_EQ("RDF Channel", p.channel.get_name());
    EXPECT_EQ("RDF description", p.channel.get_descr());
    EXPECT_EQ("http://rdf.example/", p.channel.get_site_url());
    EXPECT_EQ("http://rdf.example/logo.gif", p.channel.get_logo_url());
    EXPECT_EQ(1120993200, p.channel.get_published());
    EXPECT_EQ(1800, p.channel.get_interval());
    ASSERT_EQ(2, p.count);
    EXPECT_EQ("RDF one", p.items[0].get_title());
    EXPECT_EQ("first", p.items[0].get_subtitle());
    EXPECT_EQ("http://rdf.example/1", p.items[0].get_url());
    EXPECT_EQ(1121000400, p.items[0].get_time());
    // The second item has no readable date, so it takes the clock's time.
    EXPECT_EQ(kNow, p.items[1].get_time());
}

// The interval is the period's seconds divided by the frequency, and a frequency that is zero,
// negative or not a number counts as 1. Worked values: hourly/2 = 1800, hourly/0 = 3600,
// monthly/-3 = 31 days = 2678400, yearly/abc = 365 days = 31536000, yearly/365 = 86400. Without a
// period, and for "Hourly" and "weekly", the expected interval is one day.
TEST(FeedParserRdf, IntervalFromUpdatePeriodAndFrequency)
{
    struct Case {
        const char *period;    // nullptr: element absent
        const char *frequency; // nullptr: element absent
        int interval;
    };
    const Case cases[] = {
        {"hourly", "2", 1800},       {"hourly", "0", 3600},    {"daily", nullptr, 86400},
        {nullptr, nullptr, 86400},   {"weekly", "1", 86400},   {"monthly", "-3", 2678400},
        {"yearly", "abc", 31536000}, {"yearly", "365", 86400}, {"Hourly", "1", 86400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.period ? c.period : "-") + "/" + (c.frequency ? c.frequency : "-"));
        std::string channel = "<channel><title>t</title>";
        if (c.period)
            channel += std::string("<sy:updatePeriod>") + c.period + "</sy:updatePeriod>";
        if (c.frequency)
            channel += std::string("<sy:updateFrequency>") + c.frequency + "</sy:updateFrequency>";
        channel += "</channel>";
        // The root is prefixed rdf:RDF, and the sy prefix is declared on it so that the
        // syndication elements parse as namespaced.
        const Parsed p = parseBody("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                                   "xmlns:sy=\"http://purl.org/rss/1.0/modules/syndication/\">" +
                                   channel + "</rdf:RDF>");
        ASSERT_TRUE(p.hasParser);
        EXPECT_EQ(c.interval, p.channel.get_interval());
        EXPECT_EQ(kNow, p.channel.get_published()); // no date: now
    }
}

// Atom has no refresh interval, so the interval is -1 and is not left at any earlier value.
TEST(FeedParserAtom, Atom10UsesUpdatedAndAlternateLinks)
{
    const Parsed p = parseBody(dataFile("atom10.xml"));
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ(static_cast<int>(ChannelType::Atom), p.channel.get_type());
    EXPECT_EQ("Atom One", p.channel.get_name());
    EXPECT_EQ("Atom subtitle", p.channel.get_descr());
    EXPECT_EQ("http://atom.example/", p.channel.get_site_url()); // the link without rel, not "self"
    EXPECT_EQ(1120996800, p.channel.get_published());            // "updated"
    EXPECT_EQ("http://atom.example/icon.png", p.channel.get_logo_url());
    EXPECT_EQ(-1, p.channel.get_interval());

    ASSERT_EQ(3, p.count);
    // Three links: the last whose rel is absent or "alternate" (not the enclosure).
    EXPECT_EQ("http://atom.example/b", p.items[0].get_url());
    EXPECT_EQ(1121072400, p.items[0].get_time());
    EXPECT_EQ("", p.items[0].get_subtitle());
    // No alternate link: the last link with an href; the time from "published".
    EXPECT_EQ("http://atom.example/replies/2", p.items[1].get_url());
    EXPECT_EQ(1120867200, p.items[1].get_time());
    // "modified" comes first when present.
    EXPECT_EQ(1120780800, p.items[2].get_time());
}

// Atom 0.3 documents pass through the Atom parser, but they have their own fallbacks: tagline when
// there is no subtitle, and no item time from issued.
TEST(FeedParserAtom, Atom03KeepsItsOwnRules)
{
    const Parsed p = parseBody(dataFile("atom03.xml"));
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ("Atom Old", p.channel.get_name());
    EXPECT_EQ("Old tagline", p.channel.get_descr()); // no subtitle: the tagline
    EXPECT_EQ("http://old.example/", p.channel.get_site_url());
    EXPECT_EQ(1120996800, p.channel.get_published());
    ASSERT_EQ(2, p.count);
    EXPECT_EQ("http://old.example/c", p.items[0].get_url()); // the last of three links
    EXPECT_EQ(1121076000, p.items[0].get_time());
    EXPECT_EQ("http://old.example/d", p.items[1].get_url());
    EXPECT_EQ(kNow, p.items[1].get_time()); // "issued" does not count
}

// For an Atom 1.0 channel, a missing date gives kNow, an unreadable updated gives -1, and
// published is used when updated is absent.
TEST(FeedParserAtom, Atom10FeedWithoutAnyDateIsNowAndUnreadableIsUnknown)
{
    const std::string head = "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title>";
    EXPECT_EQ(kNow, parseBody(head + "</feed>").channel.get_published());
    EXPECT_EQ(-1, parseBody(head + "<updated>someday</updated></feed>").channel.get_published());
    EXPECT_EQ(1120867200,
              parseBody(head + "<published>2005-07-09T00:00:00Z</published></feed>").channel.get_published());
}

// channelType is the stored type before parsing, and parsedType is the parser expected. Root names
// are matched exactly, so RSS in upper case gets no parser. An HTML page gets a parser only in a
// type-3 channel. Prologue, doctype and comments are skipped before the root is found.
TEST(FeedParserChoice, RootElementDecides)
{
    struct Case {
        const char *name;
        std::string body;
        int channelType;
        const char *parsedType; // nullptr: no parser
    };
    const Case cases[] = {
        {"rss", "<rss><channel/></rss>", 4, "rss"},
        {"rssWithPrefix", "<x:rss xmlns:x=\"urn:x\"><channel/></x:rss>", 0, "rss"},
        {"rdf", "<RDF/>", 0, "rdf"},
        {"atom", "<feed/>", 3, "atom"},
        {"upperCaseRss", "<RSS/>", 0, nullptr},
        {"htmlInRssChannel", "<html><body><p>x</p></body></html>", 0, nullptr},
        {"htmlInScrapedChannel", "<html><body><p>x</p></body></html>", 3, "qel"},
        {"notXmlInScrapedChannel", "just text", 3, "qel"},
        {"pageWithPrologueInScrapedChannel", "<?xml version=\"1.0\"?><!DOCTYPE html><!-- c --><html/>", 3,
         "qel"},
        {"feedWithPrologueInScrapedChannel", "<?xml version=\"1.0\"?><!DOCTYPE rss><!-- c --><rss/>", 3,
         "rss"},
        {"emptyInRdfChannel", "", 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ZdbChannel channel;
        channel.set_type(c.channelType);
        ManualClock clock(kNow);
        const auto parser = createFeedParser(c.body, channel, clock);
        // For these documents the factory must return null.
        if (!c.parsedType) {
            EXPECT_EQ(nullptr, parser);
            continue;
        }
        ASSERT_NE(nullptr, parser);
        // Here only the scraper's class is checked. This table sets no definition in the channel's
        // data.
        if (std::string(c.parsedType) == "qel") {
            EXPECT_NE(nullptr, dynamic_cast<FeedParserQel *>(parser.get()));
            continue;
        }
        ZdbItems items;
        parser->parse(channel, items);
        // After parsing, the channel's type is set from the root, so an input type of 4 or 3 is
        // replaced. The mapping is rss 0, rdf 1, atom 2.
        const int expected = std::string(c.parsedType) == "rss"   ? 0
                             : std::string(c.parsedType) == "rdf" ? 1
                                                                  : 2;
        EXPECT_EQ(expected, channel.get_type());
    }
}

// Only the root's local name counts, so rdf:RDF and a:feed are recognised. Case matters, so
// lower-case rdf is not. A null document is not RSS.
TEST(FeedParserChoice, RootTestsReadLocalNamesOnly)
{
    const auto check = [](const std::string &xml, bool rss, bool rdf, bool atom) {
        SCOPED_TRACE(xml);
        const XmlDocument doc = parseXmlMemory(xml);
        EXPECT_EQ(rss, isRssDocument(doc.get()));
        EXPECT_EQ(rdf, isRdfDocument(doc.get()));
        EXPECT_EQ(atom, isAtomDocument(doc.get()));
    };
    check("<rss/>", true, false, false);
    check("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>", false, true, false);
    check("<a:feed xmlns:a=\"http://www.w3.org/2005/Atom\"/>", false, false, true);
    check("<rdf/>", false, false, false);
    EXPECT_FALSE(isRssDocument(nullptr));
}

TEST(FeedParserQel, ScrapesThePageThroughTheChannelsDefinition)
{
    ZdbChannel channel;
    channel.set_cid(42);
    channel.set_type(static_cast<int>(ChannelType::Qel));
    channel.set_data(dataFile("scraper_parsedef.xml"));
    channel.set_site_url("http://site.example/news/index.html");
    // The scraper reads its rules from the channel's data and applies them to the HTML page given
    // as the body.
    const Parsed p = parseBody(dataFile("scraper_page.html"), channel);
    ASSERT_TRUE(p.hasParser);
    EXPECT_EQ(static_cast<int>(ChannelType::Qel), p.channel.get_type());
    EXPECT_EQ(kNow, p.channel.get_published());
    ASSERT_EQ(3, p.count);
    ASSERT_EQ(3u, p.items.size());
    // Links are resolved against the channel's site root.
    EXPECT_EQ("Café opens", p.items[0].get_title());
    EXPECT_EQ("A new café in town", p.items[0].get_subtitle());
    EXPECT_EQ("http://site.example/story1.html", p.items[0].get_url());
    EXPECT_EQ("http://site.example/abs/story2.html", p.items[1].get_url());
    EXPECT_EQ("Fourth", p.items[2].get_title());
    // Every scraped item carries the channel's cid, the clock's time as its time, and the new
    // mark, since the page gives no dates.
    for (const auto &item : p.items) {
        EXPECT_EQ(42, item.get_cid());
        EXPECT_EQ(kNow, item.get_time());
        EXPECT_TRUE(item.get_new());
    }
}

// With the diagnostic log on, a scraped page's refresh writes one line: the channel and what its page gave,
// without any text of the page.
TEST(FeedParserQel, APageGivesOneLineOfLog)
{
    TempDir dir;
    // LogFile is a process-wide instance. Its output is sent only to a file in the temporary
    // directory, so the test can read exactly what was written.
    LogFile *log = LogFile::instance();
    log->setMirrorToStderr(false);
    log->open(dir.path().string(), "zandrel.log");
    // Any text already in the file before the parse, such as lines written on open, is kept so
    // that it can be set apart from what the parse adds.
    const std::string before = readFile(dir / "zandrel.log");
    ZdbChannel channel;
    channel.set_name("Town news");
    channel.set_type(static_cast<int>(ChannelType::Qel));
    channel.set_data(dataFile("scraper_parsedef.xml"));
    channel.set_site_url("http://site.example/news/index.html");
    const Parsed p = parseBody(dataFile("scraper_page.html"), channel);
    const std::string text = readFile(dir / "zandrel.log");
    // The instance is destroyed before the first ASSERT, because a failing ASSERT returns from the
    // test and would otherwise leave the log open.
    LogFile::destroyInstance();
    ASSERT_EQ(3, p.count);
    // rfind(before, 0) returns 0 only when text begins with before, which means the parse only
    // appended to the file.
    ASSERT_EQ(0u, text.rfind(before, 0));
    const std::string added = text.substr(before.size());
    EXPECT_EQ(1, std::count(added.begin(), added.end(), '\n')) << added;
    EXPECT_NE(std::string::npos, added.find("Channel 'Town news': 3 headline(s) from its page")) << added;
    // A title from the page must not reach the log, only the channel's name and the count.
    EXPECT_EQ(std::string::npos, added.find("Café")) << added;
}

TEST(FeedParserQel, DefinitionThatDoesNotLoadGivesNothing)
{
    // The definitions tried are an empty one and one with unclosed elements. Neither loads, yet a
    // parser is still made. It gives no items and leaves published at 5 instead of setting it to
    // the clock's time.
    for (const std::string data : {"", "<parsedef><rules>"}) {
        ZdbChannel channel;
        channel.set_type(static_cast<int>(ChannelType::Qel));
        channel.set_data(data);
        channel.set_published(5);
        const Parsed p = parseBody(dataFile("scraper_page.html"), channel);
        ASSERT_TRUE(p.hasParser);
        EXPECT_EQ(0, p.count);
        EXPECT_TRUE(p.items.empty());
        EXPECT_EQ(5, p.channel.get_published());
    }
}

// RSS fields are matched by local name: a default namespace on the document, a prefixed root, or a
// Dublin Core title in the channel give the same channel and items as plain RSS.
TEST(FeedParserRss, NamespacedDocumentsReadFully)
{
    // The channel body is shared by the cases. The first item's address comes from its link and
    // the second's from its guid.
    const std::string body = "<channel><title>Plain</title><description>D</description><link>http://s/</link>"
                             "<item><title>One</title><link>http://s/1</link></item>"
                             "<item><title>Two</title><guid>http://s/2</guid></item></channel>";
    struct Case {
        const char *name;
        std::string document;
        const char *title;
    };
    const Case cases[] = {
        {"defaultNamespace",
         "<rss xmlns=\"http://backend.userland.com/rss2\" version=\"2.0\">" + body + "</rss>", "Plain"},
        {"prefixedRoot",
         "<r:rss xmlns:r=\"urn:rss\"><r:channel><r:title>Plain</r:title><r:description>D"
         "</r:description><r:link>http://s/</r:link><r:item><r:title>One</r:title><r:link>"
         "http://s/1</r:link></r:item><r:item><r:title>Two</r:title><r:guid>http://s/2</r:guid>"
         "</r:item></r:channel></r:rss>",
         "Plain"},
        {"dcTitleInChannel",
         "<rss xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><dc:title>Dublin"
         "</dc:title><description>D</description><link>http://s/</link><item><title>One"
         "</title><link>http://s/1</link></item><item><title>Two</title><guid>http://s/2"
         "</guid></item></channel></rss>",
         "Dublin"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parseBody(c.document);
        ASSERT_TRUE(p.hasParser);
        EXPECT_EQ(c.title, p.channel.get_name());
        EXPECT_EQ("D", p.channel.get_descr());
        EXPECT_EQ("http://s/", p.channel.get_site_url());
        ASSERT_EQ(2, p.count);
        EXPECT_EQ("One", p.items[0].get_title());
        EXPECT_EQ("http://s/1", p.items[0].get_url());
        EXPECT_EQ("http://s/2", p.items[1].get_url());
    }
}

// Channel text is the element's whole text, as item text is: markup inside a title, an XHTML title.
TEST(FeedParserChannelText, NameAndDescriptionReadTheWholeText)
{
    // Markup inside a title or description is dropped and its text kept. Whitespace around the
    // XHTML div does not appear in the name, and CDATA joins the text next to it.
    struct Case {
        const char *name;
        std::string document;
        const char *channelName;
        const char *descr;
    };
    const Case cases[] = {
        {"atomXhtml",
         "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title type=\"xhtml\">\n  <div "
         "xmlns=\"http://www.w3.org/1999/xhtml\">Example <b>Atom</b></div>\n</title>"
         "<subtitle type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>Sub</p></div>"
         "</subtitle><entry><title type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\">"
         "An <i>entry</i></div></title></entry></feed>",
         "Example Atom", "Sub"},
        {"atomMarkup", "<feed><title>Example <b>Atom</b></title><subtitle>a<br/>b</subtitle></feed>",
         "Example Atom", "ab"},
        {"rssMarkup",
         "<rss><channel><title>Example <b>RSS</b></title><description>x &amp; <i>y</i>"
         "</description></channel></rss>",
         "Example RSS", "x & y"},
        {"rdfMarkup",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel><title>R "
         "<b>D</b> F</title><description><![CDATA[c]]>d</description></channel></rdf:RDF>",
         "R D F", "cd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parseBody(c.document);
        ASSERT_TRUE(p.hasParser);
        EXPECT_EQ(c.channelName, p.channel.get_name());
        EXPECT_EQ(c.descr, p.channel.get_descr());
        // Only the Atom XHTML document has an entry, whose title is flattened in the same way.
        if (std::string(c.name) == "atomXhtml") {
            ASSERT_EQ(1, p.count);
            EXPECT_EQ("An entry", p.items[0].get_title());
        }
    }
}

// A document of more items than a job takes gives the first ones, in document order, in each format.
TEST(FeedParserLimits, ItemsAreCappedToTheFirstInDocumentOrder)
{
    // There are 1500 more items than the cap, so every format has items past the limit. In the RDF
    // document the items are siblings of the channel, not its children.
    const int total = MFeedParser::maxItems + 1500;
    std::string rssItems, rdfItems, atomEntries;
    for (int i = 0; i < total; ++i) {
        const std::string n = std::to_string(i);
        rssItems += "<item><title>" + n + "</title></item>";
        rdfItems += "<item><title>" + n + "</title></item>";
        atomEntries += "<entry><title>" + n + "</title></entry>";
    }
    const std::string documents[] = {
        "<rss><channel><title>r</title>" + rssItems + "</channel></rss>",
        "<rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><channel><title>r</title></channel>" +
            rdfItems + "</rdf:RDF>",
        "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>a</title>" + atomEntries + "</feed>",
    };
    for (const auto &doc : documents) {
        const Parsed p = parseBody(doc);
        ASSERT_TRUE(p.hasParser);
        ASSERT_EQ(MFeedParser::maxItems, p.count);
        ASSERT_EQ(static_cast<std::size_t>(MFeedParser::maxItems), p.items.size());
        // The first and last titles kept are 0 and maxItems-1, which shows that the kept items are
        // the first ones, in order.
        EXPECT_EQ("0", p.items.front().get_title());
        EXPECT_EQ(std::to_string(MFeedParser::maxItems - 1), p.items.back().get_title());
    }
}

// Hostile feeds through the real entry point, each in a child with a time and memory limit: the
// amplified ones give no parser (or, for a scraped channel, nothing), the flooded ones likewise; a
// million tiny items within the body cap is read with the item cap.
TEST(FeedParserLimits, HostileFeedsAreRefusedOrReadWithinLimits)
{
    using zandrel::test::describe;
    using zandrel::test::LimitedOutcome;
    using zandrel::test::runLimited;
    for (const auto &doc : zandrel::test::amplifiedDocuments()) {
        if (std::string_view(doc.name).substr(0, 4) == "opml")
            continue;
        // runLimited counts as passed only when the function returns true within its limits. count
        // == 0 holds whether the document was refused or read as empty.
        const auto outcome = runLimited([&] { return parseBody(doc.text).count == 0; });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
    for (const auto &doc : zandrel::test::attributeFloods()) {
        // A flood must be refused before any parser is made.
        const auto outcome = runLimited([&] { return !parseBody(doc.text).hasParser; });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
    const auto outcome = runLimited(
        [] {
            // Each "<item></item>" is 13 bytes, so a million of them come to 13,000,000 bytes,
            // which fits in the 16 MiB (16,777,216 bytes) reserved.
            std::string doc = "<rss><channel><title>t</title>";
            doc.reserve(16u << 20);
            for (int i = 0; i < 1000000; ++i)
                doc += "<item></item>";
            doc += "</channel></rss>";
            return parseBody(doc).count == MFeedParser::maxItems;
        },
        30, 1024);
    EXPECT_EQ(outcome, LimitedOutcome::Passed) << describe(outcome);
}

// A scraped page of 100,000 headlines gives the first maxItems of them, quickly; a scraped page with an
// element of tens of thousands of attributes gives nothing, quickly.
TEST(FeedParserLimits, ScrapedPagesAreCappedAndFloodsRefused)
{
    using zandrel::test::describe;
    using zandrel::test::LimitedOutcome;
    using zandrel::test::runLimited;
    // The scraped channel is set once. parseBody takes a copy for each call, so each run starts
    // from the same definition and site address.
    ZdbChannel channel;
    channel.set_type(static_cast<int>(ChannelType::Qel));
    channel.set_data(dataFile("scraper_parsedef.xml"));
    channel.set_site_url("http://site.example/news/index.html");

    const auto capped = runLimited([&] {
        std::string page = "<html><body><table class=\"headlines\">";
        // Each of the 100,000 rows has a link and a summary that the definition reads as a
        // headline.
        for (int i = 0; i < 100000; ++i) {
            const std::string n = std::to_string(i);
            page += "<tr><td class=\"title\"><a href=\"s" + n + ".html\">T" + n +
                    "</a></td><td class=\"summary\">S" + n + "</td></tr>";
        }
        page += "</table></body></html>";
        const Parsed p = parseBody(page, channel);
        // The last title must be T followed by maxItems-1, so the kept headlines are the first
        // maxItems of the page, in order.
        return p.count == MFeedParser::maxItems &&
               p.items.back().get_title() == "T" + std::to_string(MFeedParser::maxItems - 1);
    });
    EXPECT_EQ(capped, LimitedOutcome::Passed) << describe(capped);

    for (const auto &doc : zandrel::test::attributeFloods()) {
        // A scraped channel always gets a parser, so a flood is shown to be refused by a count of
        // 0 rather than by a missing parser.
        const auto outcome = runLimited([&] { return parseBody(doc.text, channel).count == 0; });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
}
