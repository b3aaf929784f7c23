#include "ui/logic/headline_page_model.h"

#include "engine/prefs.h"
#include "foundation/page_image_address.h"
#include "foundation/time_stamp.h"
#include "tests/ui/logic/headline_fixtures.h"
#include "ui/logic/headline_link.h"
#include "ui/res/html_resources.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace {

using zandrel::test::TempLibrary;

// The ids of the item divs in page order.
std::vector<item_id_t> itemIdsIn(const std::string &page)
{
    std::vector<item_id_t> ids;
    static const std::regex itemDiv("<div class=\"item_[01]_[01]\" id=\"iid:([0-9]+)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), itemDiv); it != std::sregex_iterator();
         ++it)
        ids.push_back(std::stoll((*it)[1]));
    return ids;
}

// The value of the first attribute with that name in the HTML.
std::string attribute(const std::string &html, const std::string &name)
{
    const std::string key = " " + name + "=\"";
    const auto at = html.find(key);
    if (at == std::string::npos)
        return "(none)";
    const auto start = at + key.size();
    return html.substr(start, html.find('"', start) - start);
}

HeadlinePageStyle style(bool hilite)
{
    return {"Verdana, sans-serif", "small", hilite, 0x0008FF};
}

class HeadlinePageModelTest : public testing::Test {
protected:
    HeadlinePageModelTest() { model.setStyle(style(true)); }

    std::string itemHtml(item_id_t iid)
    {
        model.buildPage(library.db(), library.channel());
        return model.renderItem(library.item(iid));
    }

    TempLibrary library;
    HeadlinePageModel model;
};

TEST_F(HeadlinePageModelTest, ItemsOldestFirstUndatedFirstTiesInIdOrder)
{
    const item_id_t late = library.addItem("late", 3000);
    const item_id_t undated = library.addItem("undated", -1);
    const item_id_t early = library.addItem("early", 1000);
    const item_id_t tieA = library.addItem("tie a", 2000);
    const item_id_t tieB = library.addItem("tie b", 2000);
    const item_id_t gone = library.addItem("deleted", 1500);
    library.db().set_deleted(library.channel(), gone, true);

    const std::string page = model.buildPage(library.db(), library.channel());
    const std::vector<item_id_t> expected = {undated, early, tieA, tieB, late};
    EXPECT_EQ(model.itemIds(), expected);
    EXPECT_EQ(itemIdsIn(page), expected);
    EXPECT_TRUE(model.contains(tieA));
    EXPECT_FALSE(model.contains(gone));
}

// The empty groups of a document, in order: each one's number and item count. Fails the test when a
// group is not empty.
std::vector<std::pair<std::size_t, std::size_t>> emptyGroupsIn(const std::string &document)
{
    static const std::regex group(
        "<div class=\"items\" id=\"items:([0-9]+)\" style=\"--items:([0-9]+)\">(.{0,6})");
    std::vector<std::pair<std::size_t, std::size_t>> groups;
    for (auto it = std::sregex_iterator(document.begin(), document.end(), group);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[3].str(), "</div>") << "a group of the document holds something";
        groups.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2]));
    }
    return groups;
}

// A page in pieces: the document holds the first items, the page around them and, for the others, empty
// groups of at most 50 items each, numbered in page order and as large as their items; each piece holds a
// group's items. Put together, they hold every item of the whole page once, in the same order.
TEST_F(HeadlinePageModelTest, PiecesMakeTheWholePage)
{
    for (int i = 0; i < 1200; ++i)
        library.addItem("item " + std::to_string(i), 1000 + (i * 7919) % 1200,
                        "http://example.com/" + std::to_string(i), "<p>" + std::string(300, 'x') + "</p>");
    const std::string whole = model.buildPage(library.db(), library.channel());
    const std::vector<item_id_t> order = model.itemIds();
    ASSERT_EQ(order.size(), 1200u);
    EXPECT_EQ(whole.find("class=\"items\""), std::string::npos) << "a page in one piece has no groups";

    const HeadlinePageParts parts = model.buildPageParts(library.db(), library.channel(), 10);
    EXPECT_EQ(model.itemIds(), order);
    const std::vector<item_id_t> inDocument = itemIdsIn(parts.document);
    EXPECT_EQ(inDocument, std::vector<item_id_t>(order.begin(), order.begin() + 10));
    const auto groups = emptyGroupsIn(parts.document);
    ASSERT_EQ(groups.size(), 24u); // 1,190 items: 23 groups of 50 and one of 40
    ASSERT_EQ(parts.more.size(), groups.size());
    std::vector<item_id_t> all = inDocument;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].first, g);
        EXPECT_EQ(groups[g].second, g + 1 < groups.size() ? 50u : 40u);
        const std::vector<item_id_t> items = itemIdsIn(parts.more[g]);
        EXPECT_EQ(items.size(), groups[g].second);
        all.insert(all.end(), items.begin(), items.end());
    }
    EXPECT_EQ(all, order);
}

// A group is read when it is built, once: items deleted since the page was shown are left out (and off the
// page's list), items changed show their change; the groups a search needs are those whose text holds it.
TEST_F(HeadlinePageModelTest, GroupsReadTheirItemsWhenBuilt)
{
    std::vector<item_id_t> ids;
    for (int i = 0; i < 130; ++i)
        ids.push_back(library.addItem("item " + std::to_string(i), 1000 + i));
    struct Ignore : HeadlinePageSink {
        void document(std::string) override {}
        void piece(std::string) override {}
    } sink;
    ASSERT_TRUE(model.beginPage(library.db(), library.channel(), sink, 10));
    ASSERT_EQ(model.groupCount(), 3u);
    EXPECT_EQ(model.itemIds().size(), 130u);
    EXPECT_EQ(model.groupOf(ids[9]), std::nullopt) << "an item of the first screen";
    EXPECT_EQ(model.groupOf(ids[10]), std::optional<std::size_t>(0));
    EXPECT_EQ(model.groupOf(ids[129]), std::optional<std::size_t>(2));

    for (std::size_t i = 10; i < 60; ++i)
        library.db().set_deleted(library.channel(), ids[i], true);
    library.db().set_visited(ids[60], true);
    EXPECT_EQ(model.unbuiltGroupsWithText(library.db(), "ITEM 6"), (std::vector<std::size_t>{1}));
    EXPECT_EQ(model.unbuiltGroupsWithText(library.db(), "item"), (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(model.unbuiltGroupsWithText(library.db(), "item 59").empty()) << "deleted, not shown";

    EXPECT_EQ(model.buildGroup(library.db(), 0), "");
    EXPECT_TRUE(model.isGroupBuilt(0));
    EXPECT_EQ(model.itemIds().size(), 80u);
    const std::string second = model.buildGroup(library.db(), 1);
    EXPECT_EQ(itemIdsIn(second), std::vector<item_id_t>(ids.begin() + 60, ids.begin() + 110));
    EXPECT_NE(second.find("class=\"item_0_1\" id=\"iid:" + std::to_string(ids[60]) + "\""),
              std::string::npos);
    EXPECT_EQ(model.buildGroup(library.db(), 1), "") << "built once";
    EXPECT_EQ(model.buildGroup(library.db(), 3), "") << "no such group";
    EXPECT_EQ(model.unbuiltGroupsWithText(library.db(), "item"), (std::vector<std::size_t>{2}));
}

// A group away from the view goes to the page in slices: each of at most the slice's items, in page order,
// every item of the group once, items deleted since the page was shown left out; a slice size of 0 counts
// as 1; once taken, the group is built and gives nothing again.
TEST_F(HeadlinePageModelTest, GroupSlicesHoldItsItemsInOrderAFewAtATime)
{
    std::vector<item_id_t> ids;
    for (int i = 0; i < 70; ++i)
        ids.push_back(library.addItem("item " + std::to_string(i), 1000 + i));
    struct Ignore : HeadlinePageSink {
        void document(std::string) override {}
        void piece(std::string) override {}
    } sink;
    ASSERT_TRUE(model.beginPage(library.db(), library.channel(), sink, 5));
    ASSERT_EQ(model.groupCount(), 2u); // items 5..54 and 55..69
    library.db().set_deleted(library.channel(), ids[7], true);
    library.db().set_deleted(library.channel(), ids[30], true);

    const struct {
        std::size_t group;
        std::size_t perSlice;
        std::vector<std::size_t> sizes;
    } cases[] = {
        {0, 10, {10, 10, 10, 10, 8}}, // 48 items left of 50
        {1, 0, std::vector<std::size_t>(15, 1)},
    };
    for (const auto &c : cases) {
        const std::vector<std::string> slices = model.buildGroupSlices(library.db(), c.group, c.perSlice);
        std::vector<std::size_t> sizes;
        std::vector<item_id_t> inOrder;
        for (const std::string &slice : slices) {
            const std::vector<item_id_t> in = itemIdsIn(slice);
            sizes.push_back(in.size());
            inOrder.insert(inOrder.end(), in.begin(), in.end());
        }
        EXPECT_EQ(sizes, c.sizes) << "group " << c.group;
        std::vector<item_id_t> expected;
        const std::size_t from = c.group == 0 ? 5 : 55;
        for (std::size_t i = from; i < std::min<std::size_t>(from + 50, ids.size()); ++i)
            if (i != 7 && i != 30)
                expected.push_back(ids[i]);
        EXPECT_EQ(inOrder, expected) << "group " << c.group;
        EXPECT_TRUE(model.isGroupBuilt(c.group));
        EXPECT_TRUE(model.buildGroupSlices(library.db(), c.group).empty()) << "taken once";
    }
    EXPECT_FALSE(model.contains(ids[7])) << "a deleted item is off the page's list";
    EXPECT_EQ(model.itemIds().size(), 68u);
    EXPECT_TRUE(model.buildGroupSlices(library.db(), 2).empty()) << "no such group";

    // A group whose items were all deleted gives no slice (the page then drops the empty group).
    model.beginPage(library.db(), library.channel(), sink, 55);
    for (std::size_t i = 55; i < 70; ++i)
        library.db().set_deleted(library.channel(), ids[i], true);
    EXPECT_TRUE(model.buildGroupSlices(library.db(), 0).empty());
}

// What a search of the page compares: the text a reader sees, its letters' case and its white space runs
// made alike.
TEST(SearchableText, IsTheTextAReaderSees)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<b>Big</b> <i>News</i>", "big news"},
        {"a<br>b", "ab"},
        {"  Tom &amp; Jerry &lt;3 &quot;x&quot;  ", "tom & jerry <3 \"x\""},
        {"caf&#233; &#x263A; A&nbsp;&nbsp;B", "caf\xC3\xA9 \xE2\x98\xBA a b"},
        {"&unknown; &#0; &", "&unknown; &#0; &"},
        {"line\n\t broken", "line broken"},
        {"<a title=\"Hidden\">More...</a>&#8212;12:00", "more...\xE2\x80\x94"
                                                        "12:00"},
        // Case folded for all of Unicode, so both sides of a search compare alike.
        {"\xC3\x84RGER", "\xC3\xA4rger"},
        {"&#196;rger", "\xC3\xA4rger"},
        {"STRASSE", "strasse"},
        {"Stra\xC3\x9F"
         "e",
         "strasse"},
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},
        {"A\xCC\x88rger", "\xC3\xA4rger"}, // a decomposed letter as the composed one
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto &[html, text] : cases)
        EXPECT_EQ(searchableText(html), text) << html;
}

TEST_F(HeadlinePageModelTest, ClassesFollowVisitedNewAndTheHighlightSetting)
{
    const item_id_t fresh = library.addItem("fresh", 100);
    const item_id_t visited = library.addItem("visited", 200);
    library.db().set_visited(visited, true);
    const item_id_t locked = library.addItem("locked", 300);
    library.db().set_locked(locked, true);

    const std::string freshHtml = itemHtml(fresh);
    EXPECT_EQ(attribute(freshHtml, "class"), "item_1_1");
    EXPECT_NE(freshHtml.find("class=\"heading_1\""), std::string::npos);
    EXPECT_NE(freshHtml.find("class=\"link_1\""), std::string::npos);
    // The blank after the word stays outside the link, so that its underline stops at the word.
    EXPECT_NE(freshHtml.find(">Lock</a> | "), std::string::npos);

    const std::string visitedHtml = itemHtml(visited);
    EXPECT_EQ(attribute(visitedHtml, "class"), "item_0_1");
    EXPECT_NE(visitedHtml.find("class=\"link_0\""), std::string::npos);
    EXPECT_NE(visitedHtml.find("class=\"speclink_0\""), std::string::npos);

    EXPECT_NE(itemHtml(locked).find(">Unlock</a> | "), std::string::npos);

    model.setStyle(style(false));
    EXPECT_EQ(attribute(itemHtml(fresh), "class"), "item_1_0");
}

TEST_F(HeadlinePageModelTest, PageCarriesStyleAndColourText)
{
    EXPECT_EQ(hiliteColorText(255u | (8u << 8)), "#ff0800");
    EXPECT_EQ(hiliteColorText(0xCCFFFF), "#ffffcc");
    const std::string page = model.buildPage(library.db(), library.channel());
    EXPECT_NE(page.find("background-color: #ff0800"), std::string::npos);
    EXPECT_NE(page.find("font-family: Verdana, sans-serif;"), std::string::npos);
    EXPECT_NE(page.find("font-size: small;"), std::string::npos);
    EXPECT_FALSE(std::regex_search(page, std::regex("%[a-z_]+%"))); // every placeholder filled

    model.setStyle({"x; } body { display: none } </style><script>", "1em;}", true, 0});
    const std::string hostile = model.buildPage(library.db(), library.channel());
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
    EXPECT_EQ(hostile.find("display: none"), std::string::npos);
    const auto rule = hostile.find("body, table {");
    ASSERT_NE(rule, std::string::npos);
    EXPECT_EQ(hostile.substr(rule, hostile.find('\n', rule) - rule),
              "body, table { font-family: x  body  display none  stylescript; font-size: 1em; }");
}

// A theme change reaches a shown page as a style sheet of its own: the colour rules a page made in the new
// theme carries, and the background of new items made for the new page colour.
TEST_F(HeadlinePageModelTest, ThemeStyleSheetCarriesWhatAPageOfTheThemeHas)
{
    const std::string light = model.themeStyleSheet();
    EXPECT_NE(light.find("color-scheme: light"), std::string::npos);
    EXPECT_NE(light.find(".item_1_1, .item_0_1 { background-color: #ff0800; }"), std::string::npos);
    EXPECT_EQ(model.blankPage(), "");

    model.setPalette(
        {{0x24, 0x24, 0x24}, {0xEE, 0xEE, 0xEE}, {0x99, 0x99, 0x99}, {0x78, 0xAE, 0xED}, {0xC0, 0x61, 0xCB}});
    const std::string dark = model.themeStyleSheet();
    // The empty pane is the theme's too, and loads nothing.
    EXPECT_NE(model.blankPage().find("html, body { background-color: #242424; }"), std::string::npos);
    EXPECT_NE(model.blankPage().find("content=\"default-src 'none'; style-src 'unsafe-inline'\""),
              std::string::npos);
    EXPECT_NE(dark.find("color-scheme: dark"), std::string::npos);
    EXPECT_NE(dark.find("body { color: #eeeeee; background-color: #242424; }"), std::string::npos);
    // The user's light highlight does not stay as it is on a dark page.
    EXPECT_EQ(dark.find("#ff0800"), std::string::npos);
    const std::string page = model.buildPage(library.db(), library.channel());
    std::istringstream lines(dark);
    for (std::string line; std::getline(lines, line);) {
        const std::string newItems = ".item_1_1, .item_0_1 { background-color: ";
        if (line.starts_with(newItems))
            EXPECT_NE(page.find("background-color: " + line.substr(newItems.size(), 7)), std::string::npos)
                << line;
        else
            EXPECT_NE(page.find(line), std::string::npos) << line;
    }
}

TEST_F(HeadlinePageModelTest, EmptyOrMissingChannelGivesTemplateWithEmptyBody)
{
    const std::string empty = model.buildPage(library.db(), library.channel());
    EXPECT_EQ(empty, model.fillPageTemplate(""));
    EXPECT_NE(empty.find("marginwidth=\"0\"></body>"), std::string::npos);
    EXPECT_TRUE(model.hasChannel());

    library.addItem("an item", 10);
    const std::string missing = model.buildPage(library.db(), 999);
    EXPECT_EQ(missing, model.fillPageTemplate(""));
    EXPECT_NE(missing.find("marginwidth=\"0\"></body>"), std::string::npos);
    EXPECT_FALSE(model.hasChannel());
    EXPECT_TRUE(model.itemIds().empty());
}

// A screen reader names the page's document by its title: the channel's name, escaped as text (a name
// holding markup or a placeholder stays text); a page without a channel is named as its pane.
TEST_F(HeadlinePageModelTest, ThePageIsTitledWithItsChannelsName)
{
    const auto title = [](const std::string &page) {
        const auto at = page.find("<title>");
        return at == std::string::npos ? std::string("(none)")
                                       : page.substr(at + 7, page.find("</title>", at) - at - 7);
    };
    EXPECT_EQ(title(model.buildPage(library.db(), library.channel())), "Channel");
    const channel_id_t markedCid =
        library.db().add_new_channel("<b>News</b> & \"%body%\"", "http://example.com/marked.xml");
    const std::string marked = model.buildPage(library.db(), markedCid);
    EXPECT_EQ(title(marked), "&lt;b&gt;News&lt;/b&gt; &amp; &quot;%body%&quot;");
    EXPECT_EQ(marked.find("<b>News"), std::string::npos);
    EXPECT_EQ(title(model.buildPage(library.db(), 999)), "Headlines");
}

TEST_F(HeadlinePageModelTest, ItemUrlTravelsAsBase64AndRoundTripsThroughTheLinkParser)
{
    const item_id_t shortUrl = library.addItem("short", 10, "a/b");
    const std::string shortHtml = itemHtml(shortUrl);
    EXPECT_EQ(attribute(shortHtml, "href").substr(0, 4), "do:l"); // the first link is the lock link
    EXPECT_NE(shortHtml.find("href=\"goto:" + std::to_string(shortUrl) + ":YS9i\" title=\"a/b\""),
              std::string::npos);

    const std::string longUrl = "https://example.com/" + std::string(100, 'p') + "?q=\xC3\xA9&x=\"y\"";
    const item_id_t longItem = library.addItem("long", 20, longUrl);
    const std::string html = itemHtml(longItem);
    const auto at = html.find("href=\"goto:");
    ASSERT_NE(at, std::string::npos);
    const std::string href = html.substr(at + 6, html.find('"', at + 6) - at - 6);
    EXPECT_NE(href.find("\r\n"), std::string::npos); // lines of 72 characters
    for (std::string address : {href, std::regex_replace(href, std::regex("\r\n"), "")}) {
        const HeadlineLink link = parseHeadlineLink(address);
        EXPECT_EQ(link.kind, HeadlineLink::Kind::Goto);
        EXPECT_EQ(link.idText, std::to_string(longItem));
        EXPECT_EQ(link.address, longUrl);
    }
    EXPECT_NE(html.find("title=\"https://example.com/" + std::string(100, 'p') +
                        "?q=\xC3\xA9&amp;x=&quot;y&quot;\""),
              std::string::npos);
}

TEST_F(HeadlinePageModelTest, FeedTextIsEscapedOrSanitised)
{
    const item_id_t iid =
        library.addItem("<b>Bold</b> & %url% \"quoted\"", -1, "http://h.example/news/a.html",
                        "<p onclick=\"x()\">Text <img src=\"pic.png\"><script>alert(1)</script></p>");
    const std::string html = itemHtml(iid);
    // A placeholder name in the title is text like any other: each template is filled in one pass.
    EXPECT_NE(html.find(">&lt;b&gt;Bold&lt;/b&gt; &amp; %url% &quot;quoted&quot;</div>"), std::string::npos);
    EXPECT_NE(html.find("<div class=\"subhead\"><p>Text <img src=\"" +
                        pageImageAddress("http://h.example/pic.png", ImageHosts::Public) + "\"></p></div>"),
              std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("onclick"), std::string::npos);
    // No time: nothing after the dash.
    EXPECT_NE(html.find("More...</span></a>&#8212;</div>"), std::string::npos);
}

// Feed text is never read as template: a title and a summary holding every placeholder of both templates
// show them as they stand.
TEST_F(HeadlinePageModelTest, PlaceholdersInFeedTextShowVerbatim)
{
    const std::string every =
        "%iid% %cid% %title% %subtitle% %unvisited% %locked% %locktext% %time% %module% "
        "%url_enc% %url% %new% %font% %itemhilitecolor% %fontsize% %imgsrc% %body% %colours%";
    const item_id_t iid = library.addItem(every, 1700000000, "http://h.example/a", "<p>" + every + "</p>");
    const std::string page = model.buildPage(library.db(), library.channel());
    EXPECT_NE(page.find("id=\"h:" + std::to_string(iid) + "\" role=\"heading\" aria-level=\"2\">" + every +
                        "</div>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find("<div class=\"subhead\"><p>" + every + "</p></div>"), std::string::npos);
    EXPECT_NE(model.renderItem(library.item(iid)).find(">" + every + "</div>"), std::string::npos);
    // The template's own placeholders are all filled.
    std::string withoutFeedText = page;
    for (std::size_t at; (at = withoutFeedText.find(every)) != std::string::npos;)
        withoutFeedText.erase(at, every.size());
    EXPECT_FALSE(std::regex_search(withoutFeedText, std::regex("%[a-z_]+%"))) << withoutFeedText;
}

// The page loads no picture from the network itself: its content policy allows the program's own picture
// addresses only, which name the pictures of public hosts; a channel on a host that is not public shows
// its own pictures through the same road.
TEST_F(HeadlinePageModelTest, ImagesAndTheContentPolicyFollowTheHostRule)
{
    const auto policy = [](const std::string &page) {
        const auto at = page.find("img-src ");
        return page.substr(at, page.find(';', at) - at);
    };
    EXPECT_EQ(policy(model.buildPage(library.db(), library.channel())), "img-src zandrel-image:");

    const item_id_t iid = library.addItem(
        "pictures", 10, "http://h.example/news/a.html",
        "<img src=\"http://192.168.1.1/apply.cgi?reboot=1\"><img src=\"http://127.0.0.1:631/admin\">"
        "<img src=\"http://[::1]/\"><img src=\"http://0x7f000001/\"><img src=\"//169.254.169.254/x\">"
        "<img src=\"http://localhost/y\"><img src=\"/pic.png\"><img src=\"https://cdn.example:8443/c.png\">");
    std::string page = model.buildPage(library.db(), library.channel());
    EXPECT_EQ(policy(page), "img-src zandrel-image:");
    EXPECT_NE(page.find("<div class=\"subhead\"><img><img><img><img><img><img><img src=\"" +
                        pageImageAddress("http://h.example/pic.png", ImageHosts::Public) + "\"><img src=\"" +
                        pageImageAddress("https://cdn.example:8443/c.png", ImageHosts::Public) + "\">"),
              std::string::npos)
        << page;
    EXPECT_EQ(model.renderItem(library.item(iid)).find("127.0.0.1"), std::string::npos);
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);

    // The same items in a channel fetched from a home server.
    ZdbChannel channel;
    ASSERT_TRUE(library.db().get_channel(library.channel(), channel));
    channel.set_url("http://192.168.1.20:8080/feed.xml");
    library.db().update(channel);
    page = model.buildPage(library.db(), library.channel());
    EXPECT_EQ(policy(page), "img-src zandrel-image:");
    // Only its own host and port are allowed beside public hosts: no other private one.
    EXPECT_EQ(page.find("192.168.1.1"), std::string::npos) << page;
    EXPECT_EQ(page.find("127.0.0.1"), std::string::npos) << page;

    const std::pair<const char *, bool> feeds[] = {
        {"http://localhost:8080/rss", true}, {"http://[fd00::1]/rss", true},
        {"http://10.1.2.3/rss", true},       {"http://feeds.example/rss", false},
        {"http://93.184.216.34/rss", false}, {"", false}};
    for (const auto &[url, local] : feeds)
        EXPECT_EQ(HeadlinePageModel::isLocalFeed(url), local) << url;
}

// A NUL or another control character in a title neither ends the page nor reaches it: every item is on
// the page, the character shown as U+FFFD.
TEST_F(HeadlinePageModelTest, ControlCharactersInTitlesDoNotCutThePage)
{
    using namespace std::string_literals;
    const item_id_t cut = library.addItem("Before\0after\x1B"s, 100, "http://h.example/1");
    const item_id_t next = library.addItem("Next", 200, "http://h.example/2");
    const std::string page = model.buildPage(library.db(), library.channel());
    EXPECT_EQ(page.find('\0'), std::string::npos);
    EXPECT_EQ(page.find('\x1B'), std::string::npos);
    EXPECT_NE(page.find("Before\xEF\xBF\xBD"
                        "after\xEF\xBF\xBD"),
              std::string::npos);
    EXPECT_EQ(itemIdsIn(page), (std::vector<item_id_t>{cut, next}));
}

TEST_F(HeadlinePageModelTest, TimeShownInLocalForm)
{
    const item_id_t iid = library.addItem("dated", 1700000000);
    EXPECT_NE(itemHtml(iid).find("&#8212;" + TimeStamp(1700000000).localText() + "</div>"),
              std::string::npos);
}

// An item converted from an older library without a time has 0: the page shows no date of 1970 for it.
TEST_F(HeadlinePageModelTest, AnItemWithoutATimeShowsNone)
{
    for (const std::time_t none : {std::time_t{0}, std::time_t{-1}}) {
        SCOPED_TRACE(none);
        const std::string html = itemHtml(library.addItem("undated", none));
        EXPECT_NE(html.find("More...</span></a>&#8212;</div>"), std::string::npos) << html;
        EXPECT_EQ(html.find("1970"), std::string::npos);
    }
}

TEST(HeadlinePageModel, MissingTemplates)
{
    TempLibrary library;
    HeadlinePageModel noItemTemplate(loadHtmlResource(kHtmlHeadlinePage), "", {});
    EXPECT_NO_THROW(
        noItemTemplate.buildPage(library.db(), library.channel())); // no items, no template needed
    library.addItem("x", 1);
    try {
        noItemTemplate.buildPage(library.db(), library.channel());
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Failed to load item template");
    }

    HeadlinePageModel noPageTemplate("", loadHtmlResource(kHtmlHeadlineItem), {});
    EXPECT_EQ(noPageTemplate.buildPage(library.db(), library.channel()), "");
}

TEST(HeadlinePageModel, StyleComesFromThePreferencesUnlessGiven)
{
    TempLibrary library;
    HeadlinePageModel model;
    model.buildPage(library.db(), library.channel());
    EXPECT_EQ(model.style().font, Prefs::instance().font());
    EXPECT_EQ(model.style().hiliteColor, Prefs::instance().newItemHiliteColor());
    EXPECT_EQ(model.style().hiliteNewItems, Prefs::instance().hiliteNewItems());
}

TEST(ReadItemId, ReadsLeadingDecimalNumber)
{
    const std::pair<const char *, item_id_t> cases[] = {
        {"12", 12}, {"  7x", 7}, {"x7", 0}, {"", 0}, {"-3", -3}, {"+4", 4}, {"99999999999999999999", 0}};
    for (const auto &[text, id] : cases)
        EXPECT_EQ(readItemId(text), id) << text;
}

// A screen reader reads each item's title as a heading and each of its links with the item's title: "Delete"
// alone would not say which item goes.
TEST_F(HeadlinePageModelTest, ItemTitlesAreHeadingsAndEveryLinkNamesItsItem)
{
    const item_id_t iid = library.addItem("Rain tomorrow", 1700000000, "http://h.example/a", "<p>text</p>");
    const std::string html = itemHtml(iid);
    const std::string heading = "h:" + std::to_string(iid);
    EXPECT_NE(html.find("id=\"" + heading + "\" role=\"heading\" aria-level=\"2\">Rain tomorrow<"),
              std::string::npos)
        << html;
    const std::regex link(R"(<a [^>]*>)");
    const std::regex ownId(R"re(id="([^"]+)")re");
    int links = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it, ++links) {
        const std::string tag = it->str();
        std::smatch id;
        ASSERT_TRUE(std::regex_search(tag, id, ownId)) << tag;
        // "More..." is named by its text (a span of its own), not by the address it carries.
        const std::string name =
            id[1].str() == "l:" + std::to_string(iid) ? "lt:" + std::to_string(iid) : id[1].str();
        EXPECT_NE(tag.find("aria-labelledby=\"" + name + " " + heading + "\""), std::string::npos) << tag;
    }
    EXPECT_EQ(links, 7); // lock, delete, menu at the top and the bottom, and "More..."
}

} // namespace
