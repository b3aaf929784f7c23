/*
 * Tests for HeadlineParser: each one builds a parse definition (a root `parsedef` element holding
 * a `rules` set of start, headline, subhead, link and other rules) and feeds it a page. The page
 * is HTML or XML, and the test checks which headlines reach the callback, in order, with their
 * title, subtitle and resolved link. The `scrape` helper drives every test the same way: it loads
 * the definition through a `ZdbChannel`, sets the base URL, parses the page and collects the
 * results. The cases cover rule matching, title cutting, meta refresh, XML mode, charsets, empty
 * input, a throwing callback, external entities, log silence and entity expansion limits.
 */
#include "engine/headline_parser.h"

#include "foundation/log_file.h"
#include "model/db/zdb_channel.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

using zandrel::test::dataFile;
using zandrel::test::readFile;

namespace {

const std::string kBase = "http://site.example/news/index.html";

// A definition with one rule set; rootAttributes go on the root element, ruleSetAttributes on the rules.
std::string definition(const std::string &rules, const std::string &ruleSetAttributes = {},
                       const std::string &rootAttributes = {})
{
    // Attribute strings are pasted in verbatim, so callers pass complete pairs such as
    // match="substr"; an empty string leaves only a space before the closing bracket, which is
    // still well-formed XML.
    return "<?xml version=\"1.0\"?><parsedef url=\"" + kBase + "\" " + rootAttributes + "><rules " +
           ruleSetAttributes + ">" + rules + "</rules></parsedef>";
}

// `rc` holds the return value of parse (0 on success, -1 for an empty or malformed XML page in the
// tests below); `headlines` is in callback order.
struct Scraped {
    int rc = 0;
    std::vector<Headline> headlines;
};

Scraped scrape(const std::string &def, const std::string &page, const std::string &base = kBase)
{
    Scraped result;
    // The callback captures `result` by reference, which stays valid because the parser is
    // destroyed before `result` is returned.
    HeadlineParser parser([&](const Headline &h) { result.headlines.push_back(h); });
    ZdbChannel channel;
    channel.set_data(def);
    // EXPECT rather than ASSERT because gtest's ASSERT macros may only be used in functions
    // returning void, and this helper returns a value.
    EXPECT_EQ(0, parser.loadFromChannel(channel));
    // Every test sets the base only after the definition is loaded.
    parser.setBaseUrl(base);
    result.rc = parser.parse(page);
    return result;
}

struct Expected {
    std::string title;
    std::string subtitle;
    std::string link;
};

void expectHeadlines(const std::vector<Expected> &expected, const std::vector<Headline> &actual)
{
    // ASSERT stops here on a size mismatch, so the indexing below never runs past `actual`;
    // SCOPED_TRACE labels each failure with its index.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].title, actual[i].title());
        EXPECT_EQ(expected[i].subtitle, actual[i].subtitle());
        EXPECT_EQ(expected[i].link, actual[i].link());
    }
}

} // namespace

TEST(HeadlineParser, ScrapesFixturePageBetweenStartAndEnd)
{
    // The fixture pair exercises start and end markers together, entity decoding in titles
    // ("Second & last") and link resolution against kBase.
    const Scraped s = scrape(dataFile("scraper_parsedef.xml"), dataFile("scraper_page.html"));
    EXPECT_EQ(0, s.rc);
    // The javascript: row is dropped: its link is refused.
    expectHeadlines({{"Café opens", "A new café in town", "http://site.example/news/story1.html"},
                     {"Second & last", "Summary two", "http://site.example/abs/story2.html"},
                     {"Fourth", "Summary four", "http://site.example/news/story4.html"}},
                    s.headlines);
}

TEST(HeadlineParser, RuleKindsAndStates)
{
    struct Case {
        const char *name;
        std::string rules;
        std::string ruleSetAttributes;
        std::string page;
        std::vector<Expected> expected;
    };
    // Shared rules: an h2 gives the headline and its link, the following p gives the subtitle.
    const std::string headSub = "<headline><h2/></headline><subhead><p/></subhead>";
    // Worked traces: in secondLinkReplacesFirst both anchors' texts join as "T x" and the last
    // href wins, while linksearch="first" keeps first.html. In endRuleStopsUntilNextStart the hr
    // ends the list, so B is ignored until the second div restarts it and C is kept. In
    // skiptoWaitsForNextMarker the h2 after A is passed over until the hr. In equalIgnoringCase
    // "Title" matches "title" but not "title big"; in wildcardMatch, ? and * are wildcards and
    // case is ignored, so "TITLE-42x" matches and "title-x" does not.
    const Case cases[] = {
        {"noStartRuleMeansNothing",
         "<headline><h2/></headline>",
         "",
         "<h2><a href=\"a.html\">A</a></h2>",
         {}},
        {"noSubheadRuleNeedsTitleAndLinkOnly",
         "<start><ul/></start><headline><li/></headline>",
         "",
         "<ul><li><a href=\"a.html\">One</a></li><li><a href=\"b.html\">Two</a></li></ul>",
         {{"One", "", "http://site.example/news/a.html"}, {"Two", "", "http://site.example/news/b.html"}}},
        {"linkRuleTakesTextAsLink",
         "<start><dl/></start><headline><dt/></headline><link><dd/></link>",
         "",
         "<dl><dt>T1</dt><dd>http://x.example/1</dd><dt>T2</dt><dd>/two</dd></dl>",
         {{"T1", "", "http://x.example/1"}, {"T2", "", "http://site.example/two"}}},
        {"anchorInHeadlineIgnoredWithLinkRule",
         "<start><dl/></start><headline><dt/></headline><link><dd/></link>",
         "",
         "<dl><dt><a href=\"ignored.html\">T1</a></dt><dd>http://x.example/1</dd></dl>",
         {{"T1", "", "http://x.example/1"}}},
        {"secondLinkReplacesFirst",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"first.html\">T</a><a href=\"second.html\">x</a></h2><p>S</p></div>",
         {{"T x", "S", "http://site.example/news/second.html"}}},
        {"linksearchFirstKeepsFirst",
         "<start><div/></start>" + headSub,
         "linksearch=\"first\"",
         "<div><h2><a href=\"first.html\">T</a><a href=\"second.html\">x</a></h2><p>S</p></div>",
         {{"T x", "S", "http://site.example/news/first.html"}}},
        {"endRuleStopsUntilNextStart",
         "<start><div/></start>" + headSub + "<end><hr/></end>",
         "",
         "<div><h2><a href=\"1\">A</a></h2><p>a</p><hr><h2><a href=\"2\">B</a></h2><p>b</p></div>"
         "<div><h2><a href=\"3\">C</a></h2><p>c</p></div>",
         {{"A", "a", "http://site.example/news/1"}, {"C", "c", "http://site.example/news/3"}}},
        {"skiptoWaitsForNextMarker",
         "<start><div/></start><headline><h2/></headline><skipto><hr/></skipto>",
         "",
         "<div><h2><a href=\"1\">A</a></h2><h2><a href=\"x\">skipped</a></h2><hr>"
         "<h2><a href=\"2\">B</a></h2></div>",
         {{"A", "", "http://site.example/news/1"}, {"B", "", "http://site.example/news/2"}}},
        {"wildcardTextSubhead",
         "<start><div/></start><headline><h2/></headline><subhead>*</subhead>",
         "",
         "<div><h2><a href=\"1\">A</a></h2>Loose text one<h2><a href=\"2\">B</a></h2>Loose "
         "two<h2>end</h2></div>",
         {{"A", "Loose text one", "http://site.example/news/1"},
          {"B", "Loose two", "http://site.example/news/2"}}},
        {"subheadendEndsWildcardSubhead",
         "<start><div/></start><headline><h2/></headline><subhead>*</subhead><subheadend><hr/></subheadend>",
         "",
         "<div><h2><a href=\"1\">A</a></h2>Loose one<hr>ignored<h2><a href=\"2\">B</a></h2>Loose "
         "two<hr></div>",
         {{"A", "Loose one", "http://site.example/news/1"},
          {"B", "Loose two", "http://site.example/news/2"}}},
        {"brEndTagIgnored",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"1\">One</a><br></br>two</h2><p>S</p></div>",
         {{"One two", "S", "http://site.example/news/1"}}},
        {"textPatternStartsList",
         "<start>Latest news</start>" + headSub,
         "",
         "<h2><a href=\"0\">Too early</a></h2><p>x</p><b>Latest news:</b><h2><a "
         "href=\"1\">A</a></h2><p>a</p>",
         {{"A", "a", "http://site.example/news/1"}}},
        // Attribute patterns: the last one decides; "*" names match anything; values by the "match" mode.
        {"lastAttributeDecides",
         "<start><body/></start><headline><h2 class=\"nomatch\" id=\"t\"/></headline>",
         "",
         "<body><h2 class=\"other\" id=\"t\"><a href=\"1\">A</a></h2><h2 class=\"nomatch\" id=\"u\">"
         "<a href=\"2\">B</a></h2></body>",
         {{"A", "", "http://site.example/news/1"}}},
        {"equalIgnoringCase",
         "<start><body/></start><headline><h2 class=\"Title\"/></headline>",
         "",
         "<body><h2 class=\"title\"><a href=\"1\">A</a></h2><h2 class=\"title big\"><a "
         "href=\"2\">B</a></h2></body>",
         {{"A", "", "http://site.example/news/1"}}},
        {"substringMatch",
         "<start><body/></start><headline><h2 class=\"Title\"/></headline>",
         "match=\"substr\"",
         "<body><h2 class=\"big title\"><a href=\"1\">A</a></h2></body>",
         {{"A", "", "http://site.example/news/1"}}},
        {"wildcardMatch",
         "<start><body/></start><headline><h2 class=\"t?tle-[0-9]*\"/></headline>",
         "match=\"regexp\"",
         "<body><h2 class=\"TITLE-42x\"><a href=\"1\">A</a></h2><h2 class=\"title-x\"><a "
         "href=\"2\">B</a></h2></body>",
         {{"A", "", "http://site.example/news/1"}}},
        {"brClosesMarkedElementAtNextStart",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"1\">Title text</a><br><span>rest</span></h2><p>S</p></div>",
         {{"Title text", "S", "http://site.example/news/1"}}},
        {"refusedLinkDropsHeadline",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"javascript:x()\">Bad</a></h2><p>b</p><h2><a "
         "href=\"ok\">Good</a></h2><p>g</p></div>",
         {{"Good", "g", "http://site.example/news/ok"}}},
        {"emptyTitleDropped",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"1\"><img src=\"x.png\"></a></h2><p>s</p></div>",
         {}},
        {"titleTagsStrippedAndReferencesKept",
         "<start><div/></start>" + headSub,
         "",
         "<div><h2><a href=\"1\">Q&amp;A: &lt;b&gt;x&lt;/b&gt;&amp;nbsp;</a></h2><p>s</p></div>",
         {{"Q&A: x &nbsp;", "s", "http://site.example/news/1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each page is wrapped in html and body, and no root attributes are passed, so no charset
        // is named.
        const Scraped s =
            scrape(definition(c.rules, c.ruleSetAttributes), "<html><body>" + c.page + "</body></html>");
        // A page that yields no headline still returns 0; only the callback output differs.
        EXPECT_EQ(0, s.rc);
        expectHeadlines(c.expected, s.headlines);
    }
}

TEST(HeadlineParser, LongTitleIsCutAt512Characters)
{
    // 600 characters exceed the 512-character limit, so the title becomes 512 'x' followed by
    // "...", 515 characters in all.
    const std::string title(600, 'x');
    const Scraped s = scrape(definition("<start><div/></start><headline><h2/></headline>"),
                             "<div><h2><a href=\"1\">" + title + "</a></h2></div>");
    ASSERT_EQ(1u, s.headlines.size());
    EXPECT_EQ(std::string(512, 'x') + "...", s.headlines[0].title());
    // Characters, not bytes: a cut never splits one.
    const std::string wide(600, 'y');
    std::string utf8;
    // Each "é" is two UTF-8 bytes, so 600 of them are 1200 bytes; cutting at 512 characters keeps
    // exactly the first 1024 bytes.
    for (int i = 0; i < 600; ++i)
        utf8 += "é";
    // The UTF-8 charset is named on the root element so that the two-byte characters are counted
    // as one each.
    const Scraped u =
        scrape(definition("<start><div/></start><headline><h2/></headline>", "", "charset=\"UTF-8\""),
               "<meta charset=\"utf-8\"><div><h2><a href=\"1\">" + utf8 + "</a></h2></div>");
    ASSERT_EQ(1u, u.headlines.size());
    EXPECT_EQ(utf8.substr(0, 1024) + "...", u.headlines[0].title());
}

TEST(HeadlineParser, MetaRefreshChangesBaseOnlyWithin20Seconds)
{
    struct Case {
        std::string meta;
        std::string link;
    };
    const Case cases[] = {
        {"<meta http-equiv=\"refresh\" content=\"20; url=http://mirror.example/base/\">",
         "http://mirror.example/base/a.html"},
        {"<meta http-equiv=\"refresh\" content=\"21; url=http://mirror.example/base/\">",
         "http://site.example/news/a.html"},
        {"<meta http-equiv=\"Refresh\" content=\"0;URL=/moved/\">", "http://site.example/moved/a.html"},
        {"<meta content=\"0; url=http://mirror.example/\" http-equiv=\"refresh\">",
         "http://site.example/news/a.html"},
        {"<meta http-equiv=\"refresh\" content=\"0; url=javascript:alert(1)\">",
         "http://site.example/news/a.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.meta);
        const Scraped s = scrape(definition("<start><div/></start><headline><h2/></headline>"),
                                 "<html><head>" + c.meta +
                                     "</head><body><div><h2><a href=\"a.html\">A</a></h2></div>"
                                     "</body></html>");
        // ASSERT guards the [0] access below.
        ASSERT_EQ(1u, s.headlines.size());
        EXPECT_EQ(c.link, s.headlines[0].link());
    }
}

TEST(HeadlineParser, RssPageIsReadInXmlMode)
{
    // The link rule takes the text of each RSS link element as the headline's link, in place of an
    // anchor href.
    const std::string rules = "<start><channel/></start><headline><title/></headline><link><link/></link>";
    // Despite the leading "junk before" text, the rss element makes the page be read as XML:
    // "&amp;" decodes once, to "T & U" and "a=1&b=2", and "/two" resolves against kBase.
    const Scraped s =
        scrape(definition(rules), "junk before <rss version=\"2.0\"><channel><item><title>T &amp; U</title>"
                                  "<link>http://x.example/1?a=1&amp;b=2</link></item><item><title>V</title>"
                                  "<link>/two</link></item></channel></rss>");
    EXPECT_EQ(0, s.rc);
    expectHeadlines({{"T & U", "", "http://x.example/1?a=1&b=2"}, {"V", "", "http://site.example/two"}},
                    s.headlines);

    // Escaped markup inside an XML page is matched as markup.
    const Scraped escaped =
        scrape(definition("<start><description/></start><headline><b/></headline>"),
               "<?xml version=\"1.0\"?><rss><channel><description>&lt;b&gt;&lt;a href=\"/e\"&gt;"
               "Escaped&lt;/a&gt;&lt;/b&gt;</description></channel></rss>");
    expectHeadlines({{"Escaped", "", "http://site.example/e"}}, escaped.headlines);

    // The rss element is never closed, so the XML parse fails and parse reports -1.
    EXPECT_EQ(-1, scrape(definition(rules), "<?xml version=\"1.0\"?><rss><channel></rss>").rc);
}

TEST(HeadlineParser, TextIsShownInThePageCharset)
{
    // A windows-1251 page named by the definition's charset.
    const std::string cyrillicPage = "<div><h2><a href=\"1\">\xcd\xee\xe2\xee\xf1\xf2\xe8</a></h2></div>";
    // The charset comes from the definition's root attribute, and the expected title is compared
    // as UTF-8 text.
    const Scraped ru =
        scrape(definition("<start><div/></start><headline><h2/></headline>", "", "charset=\"windows-1251\""),
               cyrillicPage);
    ASSERT_EQ(1u, ru.headlines.size());
    EXPECT_EQ("Новости", ru.headlines[0].title());

    // Without a charset the text goes through ISO-8859-1: what it lacks is transliterated.
    const Scraped latin =
        scrape(definition("<start><div/></start><headline><h2/></headline>"),
               "<meta charset=\"utf-8\"><div><h2><a href=\"1\">Café “quoted” – ok</a></h2></div>");
    ASSERT_EQ(1u, latin.headlines.size());
    EXPECT_EQ("Café \"quoted\" - ok", latin.headlines[0].title());
}

TEST(HeadlineParser, NoTextAndNoMarkup)
{
    // Empty input returns -1, while text with no tags at all returns 0.
    EXPECT_EQ(-1, scrape(definition("<start><div/></start>"), "").rc);
    EXPECT_EQ(0, scrape(definition("<start><div/></start>"), "plain text without markup").rc);
    // No definition loaded: nothing matches, nothing fails.
    std::vector<Headline> found;
    // This parser never loads a definition nor sets a base, yet parse still returns 0 and reports
    // nothing.
    HeadlineParser parser([&](const Headline &h) { found.push_back(h); });
    EXPECT_EQ(0, parser.parse("<div><h2><a href=\"1\">A</a></h2></div>"));
    EXPECT_TRUE(found.empty());
}

TEST(HeadlineParser, FailingCallbackStopsTheParseCleanly)
{
    int calls = 0;
    // The callback throws on its first call; parse still returns 0, and a count of 1 shows that
    // headline B was never delivered.
    HeadlineParser parser([&](const Headline &) {
        ++calls;
        throw std::runtime_error("receiver failed");
    });
    ZdbChannel channel;
    channel.set_data(definition("<start><div/></start><headline><h2/></headline>"));
    ASSERT_EQ(0, parser.loadFromChannel(channel));
    parser.setBaseUrl(kBase);
    EXPECT_EQ(0, parser.parse("<div><h2><a href=\"1\">A</a></h2><h2><a href=\"2\">B</a></h2></div>"));
    EXPECT_EQ(1, calls);
    // The parser is usable again afterwards.
    EXPECT_EQ(0, parser.parse("<div><h2><a href=\"3\">C</a></h2></div>"));
    EXPECT_EQ(2, calls);
}

TEST(HeadlineParser, ExternalEntitiesOfAnXmlPageAreNeverRead)
{
    zandrel::test::TempDir dir;
    zandrel::test::writeFile(dir / "secret.txt", "TOPSECRET");
    // The internal DTD declares an entity whose SYSTEM URL points at the temporary file; the title
    // and link are then checked for the file's contents.
    const std::string page = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY leak SYSTEM \"file://" +
                             (dir / "secret.txt").string() +
                             "\">]><rss><channel><title>x&leak;y</title><link>http://x.example/&leak;</link>"
                             "</channel></rss>";
    const Scraped s =
        scrape(definition("<start><rss/></start><headline><title/></headline><link><link/></link>"), page);
    // Exactly one headline must come out, so the checks in the loop are sure to run.
    ASSERT_EQ(1u, s.headlines.size());
    for (const auto &h : s.headlines) {
        EXPECT_EQ(std::string::npos, h.title().find("TOPSECRET"));
        EXPECT_EQ(std::string::npos, h.link().find("TOPSECRET"));
    }
}

// With the diagnostic log on, a page of many headlines (and a meta charset and refresh of its own) adds no
// line of progress to the log: the refresh of the channel logs its outcome once.
TEST(HeadlineParser, TheParserWritesNothingToTheLog)
{
    zandrel::test::TempDir dir;
    LogFile *log = LogFile::instance();
    // Mirroring is turned off so the 2000-headline page does not flood stderr; the log is opened
    // in the temporary directory.
    log->setMirrorToStderr(false);
    log->open(dir.path().string(), "zandrel.log");
    // The existing content is captured so that only the lines added by the parse are inspected
    // afterwards.
    const std::string before = readFile(dir / "zandrel.log");
    // The Content-Type charset value carries markup and the refresh moves the base, checking that
    // neither finds its way into the log.
    std::string page =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=<b>x</b>\">"
        "<meta http-equiv=\"refresh\" content=\"0; url=/moved\"></head><body><div class=\"news\">";
    for (int i = 0; i < 2000; ++i)
        page += "<h2><a href=\"/s/" + std::to_string(i) + "\">Secret title " + std::to_string(i) +
                "</a></h2><p class=\"sub\">Private summary " + std::to_string(i) + "<br>more</p>";
    page += "</div><div class=\"footer\"></div></body></html>";
    const Scraped s =
        scrape(definition("<start><div class=\"news\"/></start><headline><h2/></headline>"
                          "<subhead><p class=\"sub\"/></subhead><end><div class=\"footer\"/></end>"),
               page);
    EXPECT_EQ(2000u, s.headlines.size());
    const std::string text = readFile(dir / "zandrel.log");
    // The singleton is destroyed before the ASSERT below, which can return early, so no later test
    // inherits this log.
    LogFile::destroyInstance();
    // rfind with position 0 returns 0 only when `text` starts with `before`, so the parse may only
    // have appended to the log.
    ASSERT_EQ(0u, text.rfind(before, 0));
    // What libxml2 reports of the page (its error numbers, without page text) is kept; nothing else.
    std::istringstream added(text.substr(before.size()));
    // Every appended line must be a libxml2 error line; any other line fails and prints the whole
    // log.
    for (std::string line; std::getline(added, line);)
        EXPECT_NE(std::string::npos, line.find(" libxml2: error ")) << text;
    EXPECT_EQ(std::string::npos, text.find("Secret title")) << text;
    EXPECT_EQ(std::string::npos, text.find("<b>")) << text;
}

// A page whose entities expand beyond the allowed size is stopped, and what libxml2 had built of it (its
// dictionary, DTD and nodes) is freed: the sanitizer build reports a leak otherwise. Found by the fuzz
// target with this definition.
TEST(HeadlineParser, APageStoppedByTheEntityBudgetLeavesNothingBehind)
{
    const std::string page = dataFile("scraper_entity_bomb_leak.html");
    // An empty string would mean the fixture was not found, and the loop would then test nothing.
    ASSERT_FALSE(page.empty());
    // The definition combines regexp matching, linksearch="first", two start rules and every other
    // rule kind.
    const std::string def =
        "<?xml version=\"1.0\"?><parsedef url=\"http://site.example/\"><rules match=\"regexp\" "
        "linksearch=\"first\"><start>News</start><start><div class=\"n*\"/></start><headline><h2/></headline>"
        "<subhead>*</subhead><skipto><hr/></skipto><subheadend><br/></subheadend><end><div id=\"f?\"/></end>"
        "</rules></parsedef>";
    // Three rounds, each with a fresh parser, repeat the stopped parse; each link must stay under
    // 100000 bytes, bounding what the entity expansion produced.
    for (int round = 0; round < 3; ++round) {
        const Scraped s = scrape(def, page);
        for (const Headline &h : s.headlines)
            EXPECT_LT(h.link().size(), 100000u);
    }
}
