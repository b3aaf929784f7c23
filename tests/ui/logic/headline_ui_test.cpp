/*
 * Tests HeadlineUi, the logic behind the headline pane, through FakeHeadlineView, which overrides
 * the page-surface hooks to log each request as text and to track the element ids on the fake
 * page. HeadlineUiTest builds a temporary library with two items and attaches the view to its
 * database and a RecordingObserver. show() writes the channel's page and clears the log, so each
 * test sees only its own effects. Tests drive navigation, commands, item updates and group
 * building, then compare the view's log and the observer's calls with expected strings; expand()
 * turns their {c}, {a} and {b} into real ids. Work the view defers through runLater waits in a
 * queue until runLaterWork runs it, so a test decides when groups get built.
 */
#include "ui/logic/headline_ui.h"

#include "foundation/base64.h"
#include "tests/ui/logic/headline_fixtures.h"
#include "ui/res/command_ids.h"
#include "ui/res/html_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace {

using zandrel::test::RecordingObserver;
using zandrel::test::TempLibrary;

// The page surface as a list of element ids (read from each page written) and a log of what was asked.
class FakeHeadlineView : public HeadlineUi {
public:
    using HeadlineUi::HeadlineUi;

    // Each surface request in call order as a short string such as "remove iid:5 top"; tests
    // compare the whole list, so an extra or a missing request fails.
    std::vector<std::string> log;
    // Ids on the fake page: writeDocument rebuilds the set, fillGroup adds to it, clearDocument
    // empties it and removeElement takes from it. replaceElement and removeElement consult it, so
    // a request for an id that is not on the page fails.
    std::set<std::string> elements;
    std::string lastReplacement;
    // Each onBusyChanged value in order, so a test sees busy set and cleared ({true, false}) even
    // when showing throws.
    std::vector<bool> busyChanges;
    // How the system's opener answers: at once (opened or not), or later through answerOpen.
    std::optional<bool> openAnswer = true;
    // Request numbers passed to openExternal; a test that answers later passes the latest one back
    // through answerOpen.
    std::vector<unsigned> openRequests;
    std::vector<std::string> told;
    // Whether the page's requests for its groups reach the view, and the page the last watch was for.
    bool hearsPage = true;
    // Page number of the last watchGroups call; tests send groupNearView for this page, or for
    // page + 1 to act as a stale page.
    std::uint64_t watchedPage = 0;
    // HTML each fillGroup delivered, keyed by the group's element id (e.g. "items:18"), its slices
    // joined.
    std::map<std::string, std::string> fills;

    // Stands in for the opener's late reply, reaching linkOpened just as openExternal does when
    // openAnswer is set.
    void answerOpen(unsigned request, bool opened) { linkOpened(request, opened); }
    // What the window would run on later turns of its event loop, run on request.
    std::vector<std::function<void()>> later;
    // Runs queued work first in, first out until the queue is empty; since emptiness is checked
    // each round, work queued by running work also runs in this call.
    void runLaterWork()
    {
        while (!later.empty()) {
            // The function is moved out and erased before it runs, so work that calls runLater
            // only appends and never disturbs the function being run.
            auto work = std::move(later.front());
            later.erase(later.begin());
            work();
        }
    }

protected:
    // The element set is replaced by the ids of the new page, so ids of the previous page stop
    // counting.
    void writeDocument(const std::string &page) override
    {
        log.push_back("write");
        elements.clear();
        // The leading blank limits matches to attributes named exactly id.
        static const std::regex id(" id=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), id); it != std::sregex_iterator(); ++it)
            elements.insert((*it)[1]);
    }
    // Queued, not run, so deferred group building happens only when runLaterWork is called.
    void runLater(std::function<void()> work) override { later.push_back(std::move(work)); }
    // Returning hearsPage as false tells the UI the page cannot ask for its groups;
    // GroupsAreAllBuiltWhenThePageCannotAskForThem shows every group is then built on later turns.
    bool watchGroups(std::uint64_t page) override
    {
        log.push_back("watch " + std::to_string(page));
        watchedPage = page;
        return hearsPage;
    }
    // The ids in the filled HTML join the page, so later replace or remove requests for items of
    // this group find them.
    void fillGroup(const std::string &id, std::vector<std::string> slices) override
    {
        log.push_back("fill " + id);
        std::string html;
        for (const std::string &slice : slices)
            html += slice;
        fills[id] = html;
        static const std::regex ids(" id=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(html.begin(), html.end(), ids); it != std::sregex_iterator();
             ++it)
            elements.insert((*it)[1]);
    }
    void clearDocument() override
    {
        log.push_back("clear");
        elements.clear();
    }
    // An id not on the page gives false and no log entry; this is how UpdateItem of an item in an
    // unbuilt group leaves the log empty.
    bool replaceElement(const std::string &id, const std::string &html) override
    {
        if (!elements.contains(id))
            return false;
        log.push_back("replace " + id);
        lastReplacement = html;
        return true;
    }
    // erase returns how many ids it removed; zero means the id was absent. The " top" suffix marks
    // the scrollFirst requests that delb links make.
    bool removeElement(const std::string &id, bool scrollFirst) override
    {
        if (elements.erase(id) == 0)
            return false;
        log.push_back("remove " + id + (scrollFirst ? " top" : ""));
        return true;
    }
    void setLockLink(const std::string &id, const std::string &label, bool locked) override
    {
        log.push_back("lock " + id + " [" + label + "] " + (locked ? "1" : "0"));
    }
    void scrollToElement(const std::string &id) override { log.push_back("scroll " + id); }
    void popupMenu(int menuId, std::optional<std::pair<int, int>> point) override
    {
        log.push_back(
            "menu " + std::to_string(menuId) +
            (point ? " " + std::to_string(point->first) + "," + std::to_string(point->second) : ""));
    }
    // With openAnswer set, the reply comes at once with that value; with it reset, the request
    // stays pending until answerOpen.
    void openExternal(const std::string &url, unsigned request) override
    {
        log.push_back("open " + url);
        openRequests.push_back(request);
        if (openAnswer)
            linkOpened(request, *openAnswer);
    }
    void tellUser(const std::string &message) override { told.push_back(message); }
    void copyToClipboard(const std::string &text) override { log.push_back("copy " + text); }
    void forwardCommand(int id, long param) override
    {
        log.push_back("forward " + std::to_string(id) + " " + std::to_string(param));
    }
    void onBusyChanged(bool busy) override { busyChanges.push_back(busy); }
};

// A fixed style (serif, small, highlight on, colour 0) keeps the pages independent of the user's
// preferences.
HeadlinePageModel testModel()
{
    HeadlinePageModel model;
    model.setStyle({"serif", "small", true, 0});
    return model;
}

class HeadlineUiTest : public testing::Test {
protected:
    // Members are initialised in declaration order (library, view, observer), so library.db()
    // already exists when observer receives it.
    HeadlineUiTest() : view(testModel()), observer(&library.db())
    {
        // Times 100 and 200 put First before Second on the page.
        first = library.addItem("First", 100, "http://example.com/first");
        second = library.addItem("Second", 200, "http://example.com/second");
        view.Attach(&library.db(), &observer);
    }

    void show()
    {
        // The log is cleared after the write, so expectations hold only what the test itself
        // causes.
        view.ShowChannel(library.channel());
        view.log.clear();
    }

    // Replaces {c}, {a} and {b} by the channel id and the two item ids.
    std::string expand(std::string text) const
    {
        // Braces are escaped because a bare { begins a regex quantifier.
        text = std::regex_replace(text, std::regex("\\{c\\}"), std::to_string(library.channel()));
        text = std::regex_replace(text, std::regex("\\{a\\}"), std::to_string(first));
        return std::regex_replace(text, std::regex("\\{b\\}"), std::to_string(second));
    }

    TempLibrary library;
    FakeHeadlineView view;
    RecordingObserver observer;
    item_id_t first = -1;
    item_id_t second = -1;
};

struct LinkCase {
    const char *name;
    std::string url;
    std::vector<std::string> surface;  // what the page was asked to do
    std::vector<std::string> observer; // what the listener heard
};

// The item part is left as {a}, so every goto link names First whatever address it carries.
std::string gotoLink(const std::string &address)
{
    return "goto:{a}:" + base64Encode(address);
}

class HeadlineLinks : public HeadlineUiTest, public testing::WithParamInterface<LinkCase> {};

// OnBeforeNavigate must return false for every case; the expected surface and observer strings are
// expanded the same way as the URL before comparing.
TEST_P(HeadlineLinks, EachRoadAndItsEffect)
{
    show();
    EXPECT_FALSE(view.OnBeforeNavigate(expand(GetParam().url))) << "every link is cancelled";
    std::vector<std::string> surface;
    for (const std::string &s : GetParam().surface)
        surface.push_back(expand(s));
    std::vector<std::string> heard;
    for (const std::string &s : GetParam().observer)
        heard.push_back(expand(s));
    EXPECT_EQ(view.log, surface);
    EXPECT_EQ(observer.calls, heard);
}

// The name lambda turns each case's name into the test's parameter name, so a failure names the
// road taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlineLinks,
    testing::Values(
        LinkCase{"GotoOpensAndMarksVisited",
                 gotoLink("http://example.com/first"),
                 {"open http://example.com/first", "replace iid:{a}"},
                 {"onItemVisited {c} {a}"}},
        // A refused address changes nothing: not opened, not marked visited.
        LinkCase{"GotoRefusesScriptAddress", gotoLink("javascript:alert(1)"), {}, {}},
        LinkCase{"GotoRefusesFileAddress", gotoLink("file:///etc/passwd"), {}, {}},
        LinkCase{"GotoWithTwoPartsIsNoItemLink", "goto:{a}", {}, {}},
        LinkCase{"DelRemovesAndReports",
                 "do:del:{a}",
                 {"remove iid:{a}"},
                 {"onItemDeleted {c} {a}", "onItemsDeleted {c} {a}"}},
        LinkCase{"EmptyPartsDropped",
                 "do::del::{a}:",
                 {"remove iid:{a}"},
                 {"onItemDeleted {c} {a}", "onItemsDeleted {c} {a}"}},
        LinkCase{"DelbScrollsFirst",
                 "do:delb:{b}",
                 {"remove iid:{b} top"},
                 {"onItemDeleted {c} {b}", "onItemsDeleted {c} {b}"}},
        LinkCase{"DelOfItemNotOnPage", "do:del:999999", {}, {}},
        LinkCase{"DelWithIdTextNotCanonical", "do:del:0{a}", {}, {}},
        LinkCase{"LockTogglesBothLinks",
                 "do:lock:{a}",
                 {"lock do:lock0:{a} [Unlock] 1", "lock do:lock1:{a} [Unlock] 1"},
                 {}},
        LinkCase{"MenuShowsItemMenu", "do:menu:{a}", {"menu 224"}, {}},
        LinkCase{"ClearRebuildsPage", "do:clr", {"write"}, {"onChannelCleared {c}"}},
        LinkCase{"UnknownCommand", "do:other:{a}", {}, {}}, LinkCase{"TooManyParts", "do:del:{a}:x", {}, {}},
        LinkCase{"WebAddress", "https://example.org/page?x=1", {"open https://example.org/page?x=1"}, {}},
        LinkCase{"MailAddress", "mailto:someone@example.org", {"open mailto:someone@example.org"}, {}},
        LinkCase{"FileRefused", "file:///etc/passwd", {}, {}},
        LinkCase{"ScriptRefused", "javascript:alert(document.cookie)", {}, {}},
        LinkCase{"DataRefused", "data:text/html,<script>alert(1)</script>", {}, {}},
        LinkCase{"BlankWithAnchorRefused", "about:blank#top", {}, {}},
        LinkCase{"Anchor", "#botlinks", {"scroll botlinks"}, {}},
        LinkCase{"AnchorWithColonIsAnAddress", "#h:{b}", {}, {}},
        LinkCase{"BareWordIsNoAddressAndChangesNothing", "plain", {}, {}}),
    [](const testing::TestParamInfo<LinkCase> &info) { return std::string(info.param.name); });

TEST_F(HeadlineUiTest, AnItemIsMarkedVisitedOnlyOnceItsAddressWasOpened)
{
    show();
    // No browser could be started: the user is told, the item stays unvisited.
    view.openAnswer = false;
    view.OnBeforeNavigate(expand(gotoLink("http://example.com/first")));
    EXPECT_EQ(view.log, std::vector<std::string>{"open http://example.com/first"});
    EXPECT_TRUE(observer.calls.empty());
    ASSERT_EQ(view.told.size(), 1u);
    EXPECT_EQ(view.told[0], linkNotOpenedMessage("http://example.com/first"));
    EXPECT_NE(view.told[0].find("no web browser"), std::string::npos);

    // The opener answers later: nothing happens before; after, the item of the click is marked visited,
    // also when the page has changed meanwhile (the new page is left alone).
    view.openAnswer.reset();
    view.log.clear();
    view.OnBeforeNavigate(expand(gotoLink("http://example.com/second")));
    EXPECT_TRUE(observer.calls.empty());
    // The link named item {a} with Second's address, so the late answer reports First as visited
    // even though the page was cleared meanwhile.
    view.Clear();
    view.answerOpen(view.openRequests.back(), true);
    EXPECT_EQ(observer.calls, std::vector<std::string>{expand("onItemVisited {c} {a}")});
    EXPECT_EQ(view.log, (std::vector<std::string>{"open http://example.com/second", "clear"}));
    // A second answer to the same request is ignored: the count stays at one.
    view.answerOpen(view.openRequests.back(), true);
    EXPECT_EQ(observer.calls.size(), 1u) << "one answer per request";

    // A plain address that cannot be opened is told too; it marks nothing either way.
    view.openAnswer = false;
    view.told.clear();
    view.OnBeforeNavigate("https://example.org/page");
    EXPECT_EQ(view.told.size(), 1u);
    // Still one call: a plain address marks nothing whether or not it opens.
    EXPECT_EQ(observer.calls.size(), 1u);
}

TEST(LinkNotOpenedMessage, ShowsTheAddressCutWhenLong)
{
    // 500 letters: the message keeps a run of 180 followed by "..." but never 200 in a row.
    const std::string message = linkNotOpenedMessage("https://example.org/" + std::string(500, 'a'));
    EXPECT_NE(message.find("https://example.org/aaa"), std::string::npos);
    EXPECT_NE(message.find(std::string(180, 'a') + "..."), std::string::npos);
    EXPECT_EQ(message.find(std::string(200, 'a')), std::string::npos);
}

TEST_F(HeadlineUiTest, OnlyBlankPageLoadsAndOnlyUserLinksAct)
{
    show();
    // With the second argument false only about:blank loads; a command link or web address is
    // cancelled and nothing acts.
    EXPECT_TRUE(view.OnBeforeNavigate("about:blank"));
    EXPECT_TRUE(view.OnBeforeNavigate("about:blank", false));
    EXPECT_FALSE(view.OnBeforeNavigate(expand("do:del:{a}"), false));
    EXPECT_FALSE(view.OnBeforeNavigate("http://example.org/", false));
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(observer.calls.empty());

    // A new-window request goes to the system's opener like an ordinary web link.
    view.OnNewWindow("http://example.org/new");
    EXPECT_EQ(view.log, std::vector<std::string>{"open http://example.org/new"});
}

TEST_F(HeadlineUiTest, LinkEffectsReachTheDatabase)
{
    show();
    view.OnBeforeNavigate(expand(gotoLink("http://example.com/first")));
    EXPECT_TRUE(library.item(first).get_visited());
    // item_0_1: visited, with highlighting on.
    EXPECT_NE(view.lastReplacement.find("class=\"item_0_1\""), std::string::npos);

    view.OnBeforeNavigate(expand("do:del:{b}"));
    EXPECT_TRUE(library.item(second).get_deleted());
    EXPECT_FALSE(view.pageModel().contains(second));
    // The deleted item has left the model's list, so there is nothing to replace.
    EXPECT_FALSE(view.UpdateItem(second)) << "a removed item is no longer on the page";

    view.OnBeforeNavigate(expand("do:lock:{a}"));
    EXPECT_TRUE(library.item(first).get_locked());
    view.log.clear();
    view.OnBeforeNavigate(expand("do:lock:{a}"));
    EXPECT_FALSE(library.item(first).get_locked());
    // Both lock links of the item (top and bottom) are relabelled to match the new state.
    EXPECT_EQ(view.log, (std::vector<std::string>{expand("lock do:lock0:{a} [Lock] 0"),
                                                  expand("lock do:lock1:{a} [Lock] 0")}));
}

TEST_F(HeadlineUiTest, ClearKeepsLockedItemsOnly)
{
    library.db().set_locked(second, true);
    show();
    view.OnBeforeNavigate("do:clr");
    EXPECT_TRUE(library.item(first).get_deleted());
    EXPECT_FALSE(library.item(second).get_deleted());
    EXPECT_EQ(view.pageModel().itemIds(), std::vector<item_id_t>{second});
    EXPECT_TRUE(view.elements.contains(expand("iid:{b}")));
    EXPECT_FALSE(view.elements.contains(expand("iid:{a}")));
}

TEST_F(HeadlineUiTest, ItemMenuCopiesTheItemAddress)
{
    show();
    // Before any item menu has been shown, no item address is copied, so the log later holds only
    // the menu and the copy.
    view.OnCommand(kCmdCopyItemLink); // no menu shown yet: nothing to copy
    view.OnBeforeNavigate(expand("do:menu:{b}"));
    EXPECT_TRUE(view.OnCommand(kCmdCopyItemLink));
    EXPECT_EQ(view.log, (std::vector<std::string>{"menu 224", "copy http://example.com/second"}));
}

TEST_F(HeadlineUiTest, ChannelIdSurvivesClearAndRefreshShowsItAgain)
{
    EXPECT_EQ(view.GetChannelId(), -1);
    // With no channel ever shown, Refresh only clears.
    view.Refresh();
    EXPECT_EQ(view.log, std::vector<std::string>{"clear"});

    show();
    EXPECT_EQ(view.GetChannelId(), library.channel());
    view.Clear();
    EXPECT_EQ(view.GetChannelId(), library.channel());
    EXPECT_FALSE(view.UpdateItem(first)) << "nothing is on a blank page";
    view.Refresh();
    // Clear keeps the channel id, so Refresh writes its page again.
    EXPECT_EQ(view.log, (std::vector<std::string>{"clear", "write"}));
    EXPECT_TRUE(view.elements.contains(expand("iid:{a}")));
}

TEST_F(HeadlineUiTest, ShownChannelIsNoneWhileThePageIsBlank)
{
    EXPECT_EQ(view.shownChannelId(), -1);
    show();
    EXPECT_EQ(view.shownChannelId(), library.channel());
    view.Clear();
    EXPECT_EQ(view.shownChannelId(), -1) << "a blank page shows no channel";
    EXPECT_EQ(view.GetChannelId(), library.channel());
    view.Refresh();
    EXPECT_EQ(view.shownChannelId(), library.channel()) << "Refresh shows the page's channel again";
}

// A channel with more items than a screen holds is written with its first screen and empty groups for the
// rest; the last groups are built on the next turn, any other when the page asks for it (once, and only
// for the page shown). An item of a group not built yet is on the page: a change to it shows when its group
// is built, read then.
TEST_F(HeadlineUiTest, BigChannelIsWrittenWithItsFirstScreenAndItsGroupsBuiltWhenAskedFor)
{
    std::vector<item_id_t> more;
    for (int i = 0; i < 1500; ++i)
        more.push_back(library.addItem("more " + std::to_string(i), 1000 + i, "http://example.com/more",
                                       "<p>" + std::string(400, 'y') + "</p>"));
    // 1,502 items: 100 in the document, 1,402 left; 1,402 / 50 rounds up to 29 groups, the last
    // holding 2.
    view.ShowChannel(library.channel());
    const std::uint64_t page = view.watchedPage;
    // 1,502 items: 100 in the document, 1,402 in 29 groups of 50 (the last of 2).
    ASSERT_EQ(view.pageModel().groupCount(), 29u);
    EXPECT_EQ(view.log, (std::vector<std::string>{"write", "watch " + std::to_string(page)}));
    EXPECT_TRUE(view.elements.contains("items:0"));
    EXPECT_TRUE(view.elements.contains("items:28"));
    EXPECT_EQ(view.pageModel().itemIds().size(), 1502u) << "every item is on the page";
    view.log.clear();
    // The first deferred work fills only the last two groups, 27 and 28.
    view.runLaterWork();
    EXPECT_EQ(view.log, (std::vector<std::string>{"fill items:27", "fill items:28"}));

    // more[1000] is the page's item 1002: group 18 (items 1000-1049).
    const item_id_t far = more[1000];
    // First and Second come before the 1,500 added items, so more[1000] is page item 1002; less
    // the 100 in the document gives 902, and 902 / 50 = 18.
    ASSERT_EQ(view.pageModel().groupOf(far), std::optional<std::size_t>(18));
    library.db().set_visited(far, true);
    view.log.clear();
    // The item is on the page, so UpdateItem returns true, but its group is not built, so nothing
    // is replaced yet.
    EXPECT_TRUE(view.UpdateItem(far));
    EXPECT_TRUE(view.log.empty()) << "nothing to change on the page yet";

    view.groupNearView(page + 1, 18);
    // Group 400 does not exist among 29.
    view.groupNearView(page, 400);
    EXPECT_TRUE(view.log.empty()) << "a request of another page, or for no group, builds nothing";
    view.groupNearView(page, 18);
    // A repeated request for a group already built fills nothing.
    view.groupNearView(page, 18);
    EXPECT_EQ(view.log, std::vector<std::string>{"fill items:18"});
    // Built after the visit, the group shows the item as visited (item_0_1).
    EXPECT_NE(view.fills["items:18"].find("<div class=\"item_0_1\" id=\"iid:" + std::to_string(far) + "\""),
              std::string::npos);
    view.log.clear();
    library.db().set_visited(far, false);
    EXPECT_TRUE(view.UpdateItem(far));
    // Once its group is built, a change to the item replaces its element directly.
    EXPECT_EQ(view.log, std::vector<std::string>{"replace iid:" + std::to_string(far)});

    view.Clear();
    view.log.clear();
    view.groupNearView(page, 3);
    EXPECT_TRUE(view.log.empty()) << "a cleared page's request";
}

// Where the window cannot hear the page's requests, every group is built on later turns.
TEST_F(HeadlineUiTest, GroupsAreAllBuiltWhenThePageCannotAskForThem)
{
    // 702 items: 100 in the document and 602 in 13 groups (12 of 50 and one of 2).
    for (int i = 0; i < 700; ++i)
        library.addItem("more " + std::to_string(i), 1000 + i);
    view.hearsPage = false;
    view.ShowChannel(library.channel());
    view.runLaterWork();
    std::vector<std::string> expected{"write", "watch " + std::to_string(view.watchedPage)};
    for (int group = 0; group < 13; ++group)
        expected.push_back("fill items:" + std::to_string(group));
    EXPECT_EQ(view.log, expected);
    // The last item reaches the page exactly once, in the final group's fill.
    EXPECT_EQ(view.elements.count("iid:" + std::to_string(view.pageModel().itemIds().back())), 1u);
}

// A search builds the groups that hold its text, and only those; scrolling to an item builds its group
// first; an item deleted before its group is built is
// left out of it and off the page's list.
TEST_F(HeadlineUiTest, SearchScrollAndDeletionReachGroupsNotBuiltYet)
{
    std::vector<item_id_t> more;
    for (int i = 0; i < 500; ++i)
        more.push_back(library.addItem(i == 321 ? "Needle & Thread" : "more " + std::to_string(i), 1000 + i));
    view.ShowChannel(library.channel());
    view.runLaterWork();
    view.log.clear();
    // more[321] is the page's item 323: group 4.
    view.revealText("  needle   & THREAD ");
    EXPECT_EQ(view.log, std::vector<std::string>{"fill items:4"});
    view.log.clear();
    // No item holds this text, so no group is built.
    view.revealText("more 999");
    EXPECT_TRUE(view.log.empty());

    // more[150] is page item 152; 52 / 50 puts it in group 1, which is filled before the scroll.
    EXPECT_TRUE(view.scrollToItem(more[150]));
    EXPECT_EQ(view.log,
              (std::vector<std::string>{"fill items:1", "scroll iid:" + std::to_string(more[150])}));

    // more[100] is page item 102, in group 0 (page items 100-149), which is still unbuilt.
    library.db().set_deleted(library.channel(), more[100], true);
    view.log.clear();
    view.groupNearView(view.watchedPage, 0);
    EXPECT_EQ(view.fills["items:0"].find("id=\"iid:" + std::to_string(more[100]) + "\""), std::string::npos);
    EXPECT_NE(view.fills["items:0"].find("id=\"iid:" + std::to_string(more[101]) + "\""), std::string::npos);
    EXPECT_FALSE(view.pageModel().contains(more[100]));
    // 502 items less the one deleted before its group was built.
    EXPECT_EQ(view.pageModel().itemIds().size(), 501u);
}

// A page shown (or cleared) while the rest of a big one is still being built ends that building.
TEST_F(HeadlineUiTest, NewPageEndsTheBuildingOfTheLastOne)
{
    for (int i = 0; i < 1000; ++i)
        library.addItem("more " + std::to_string(i), 1000 + i);
    view.ShowChannel(library.channel());
    // Clearing before the queued work runs leaves that work with nothing to do.
    view.Clear();
    view.log.clear();
    view.runLaterWork();
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(view.pageModel().itemIds().empty());
}

TEST_F(HeadlineUiTest, UpdateItemRendersAgainOrReadsNothing)
{
    show();
    library.db().set_visited(second, true);
    EXPECT_TRUE(view.UpdateItem(second));
    EXPECT_EQ(view.log, std::vector<std::string>{expand("replace iid:{b}")});
    EXPECT_NE(view.lastReplacement.find(expand("<div class=\"item_0_1\" id=\"iid:{b}\"")), std::string::npos);

    // An item that is not on the page is answered without the database: a closed one would throw.
    library.db().close();
    EXPECT_FALSE(view.UpdateItem(second + 100));
}

TEST_F(HeadlineUiTest, CommandsOfToolBarAndMenus)
{
    show();
    EXPECT_TRUE(view.OnCommand(kCmdChannelProperties));
    EXPECT_TRUE(view.OnCommand(kCmdRefreshChannel, 7));
    EXPECT_TRUE(view.OnCommand(kCmdCopyChannelLink));
    // The high 16 bits carry 20 and the low 16 bits 10, giving the point "10,20" in the menu
    // entry.
    EXPECT_TRUE(view.OnCommand(kCmdChannelMenu, (20 << 16) | 10));
    EXPECT_TRUE(view.OnCommand(kCmdDeleteChannel));
    observer.confirmAnswer = false;
    // A refused confirmation adds only confirmDeleteChannels to the calls, without deleteChannels.
    EXPECT_TRUE(view.OnCommand(kCmdDeleteChannel));
    // kCmdRefresh returns false and adds nothing to the log or the calls.
    EXPECT_FALSE(view.OnCommand(kCmdRefresh));
    EXPECT_EQ(view.log, (std::vector<std::string>{"forward 32816 7", "copy http://example.com/feed.xml",
                                                  "menu 221 10,20"}));
    EXPECT_EQ(observer.calls, (std::vector<std::string>{expand("showChannelProperties {c}"),
                                                        expand("confirmDeleteChannels {c}"),
                                                        expand("deleteChannels {c} noask library"),
                                                        expand("confirmDeleteChannels {c}")}));

    view.log.clear();
    EXPECT_TRUE(view.OnCommand(kCmdClearChannel));
    EXPECT_EQ(view.log, std::vector<std::string>{"write"});
    EXPECT_TRUE(library.item(first).get_deleted());
}

TEST_F(HeadlineUiTest, ChannelCommandsNeedAChannel)
{
    // No channel is shown, so none of these commands reaches the surface or the observer.
    for (int id : {kCmdChannelProperties, kCmdCopyChannelLink, kCmdDeleteChannel, kCmdCopyItemLink})
        view.OnCommand(id);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(observer.calls.empty());
}

TEST(HeadlineUi, BusyWhileShowingAlsoWhenItFails)
{
    TempLibrary library;
    library.addItem("x", 1);
    // A model without an item template throws once the channel has an item.
    FakeHeadlineView view(HeadlinePageModel(loadHtmlResource(kHtmlHeadlinePage), "", {}));
    view.Attach(&library.db(), nullptr);
    EXPECT_THROW(view.ShowChannel(library.channel()), std::runtime_error);
    // Busy is set before the failing build and cleared again despite the exception.
    EXPECT_EQ(view.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(view.isBusy());
}

TEST_F(HeadlineUiTest, DatabaseErrorsOfLinkCommandsPassToTheCaller)
{
    show();
    library.db().close();
    // The database error passes out of OnBeforeNavigate unchanged.
    EXPECT_THROW(view.OnBeforeNavigate(expand("do:lock:{a}")), ZdbException);
}

} // namespace
