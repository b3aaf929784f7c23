#include "ui/headline_list_ctrl.h"

#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/logic/headline_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/ui/gui/modal_answer.h"
#include "ui/logic/page_script.h"
#include "ui/menu_builder.h"
#include "ui/res/dialog_resources.h"
#include "ui/zdb_exception_dialog.h"

#include "ui/res/command_ids.h"
#include <sqlite3.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
using zandrel::test::RecordingObserver;
using zandrel::test::TempLibrary;

HeadlinePageModel testModel()
{
    HeadlinePageModel model;
    model.setStyle({"sans-serif", "small", true, 0xCCFFFF});
    return model;
}

class HeadlineListCtrlTest : public testing::Test {
protected:
    HeadlineListCtrlTest() : observer(&library.db())
    {
        first = library.addItem("First headline", 1000, "http://example.com/1", "<p>One</p>");
        second = library.addItem("Second headline", 2000, "http://example.com/2", "<p>Two</p>");
        third = library.addItem("Third headline", 3000, "http://example.com/3", "<p>Three</p>");

        frame = new wxFrame(nullptr, wxID_ANY, "headlines", wxPoint(0, 0), wxSize(900, 700));
        ctrl = new CHeadlineListCtrl(testModel());
        EXPECT_TRUE(ctrl->Create(frame, wxDefaultPosition, frame->GetClientSize()));
        ctrl->setLinkOpener([this](const std::string &url, std::function<void(bool)> reply) {
            opened.push_back(url);
            reply(true);
        });
        ctrl->Attach(&library.db(), &observer);
        frame->Show();
        EXPECT_TRUE(pumpUntil([this] { return ctrl->isPageLoaded(); }, 20s));
    }

    ~HeadlineListCtrlTest() override
    {
        frame->Destroy();
        pumpFor(50ms);
    }

    void showAndWait()
    {
        ctrl->ShowChannel(library.channel());
        ASSERT_TRUE(pumpUntil([this] { return ctrl->isPageLoaded(); }, 20s));
    }

    std::string script(const std::string &js) { return ctrl->runPageScript(js).value_or("(script failed)"); }

    std::string id(item_id_t iid) const { return "iid:" + std::to_string(iid); }

    std::string outerHtml(item_id_t iid)
    {
        return script("document.getElementById('" + id(iid) + "').outerHTML");
    }

    // Clicks the link with that href with the mouse, as a user would.
    void clickLink(const std::string &href) { clickElement("a[href=\"" + href + "\"]"); }

    // Clicks the element the CSS selector finds with the mouse.
    void clickElement(const std::string &selector)
    {
        script("document.querySelector('" + selector + "').scrollIntoView(true)");
        pumpFor(100ms);
        const std::string rect = script("(function(){var r=document.querySelector('" + selector +
                                        "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                                        "Math.round(r.top+r.height/2);})()");
        const auto comma = rect.find(',');
        ASSERT_NE(comma, std::string::npos) << rect;
        const wxPoint inView(std::stoi(rect.substr(0, comma)), std::stoi(rect.substr(comma + 1)));
        wxUIActionSimulator mouse;
        mouse.MouseMove(ctrl->webView()->ClientToScreen(inView));
        pumpFor(100ms);
        mouse.MouseClick();
    }

    TempLibrary library;
    RecordingObserver observer;
    item_id_t first = -1;
    item_id_t second = -1;
    item_id_t third = -1;
    wxFrame *frame = nullptr;
    CHeadlineListCtrl *ctrl = nullptr;
    std::vector<std::string> opened;
};

TEST_F(HeadlineListCtrlTest, ShowChannelRendersTheItemsOldestFirst)
{
    showAndWait();
    EXPECT_EQ(script("Array.from(document.querySelectorAll('div[id^=\"iid:\"]')).map(function(e){return "
                     "e.id;}).join(',')"),
              id(first) + "," + id(second) + "," + id(third));
    EXPECT_EQ(script("document.getElementById('h:" + std::to_string(second) + "').textContent"),
              "Second headline");
    EXPECT_EQ(script("document.getElementById('" + id(first) + "').className"), "item_1_1");
    EXPECT_EQ(script("getComputedStyle(document.getElementById('" + id(first) + "')).backgroundColor"),
              "rgb(255, 255, 204)");
}

// A channel with more items than the first screen: the page shows its first items at once and the others'
// groups as they come near the view. Read a screen at a time, the page never shows an empty group for
// more than a moment, and at its end holds every item in page order; a later item changes in place like
// the others.
TEST_F(HeadlineListCtrlTest, BigChannelEndsWithEveryItemInOrder)
{
    item_id_t last = -1;
    for (int i = 0; i < 700; ++i)
        last = library.addItem("Later headline " + std::to_string(i), 5000 + i, "http://example.com/l",
                               "<p>" + std::string(500, 'z') + "</p>");
    ctrl->setBackgroundBuild(false); // the groups come only as the view nears them
    showAndWait();
    const std::string count = "document.querySelectorAll('div[id^=\"iid:\"]').length";
    EXPECT_LT(std::stoi(script(count)), 703) << "far groups are not built before they are near the view";
    const std::string viewBuilt = "(function(){var gs=document.querySelectorAll('div.items:empty');"
                                  "for(var i=0;i<gs.length;i++){var r=gs[i].getBoundingClientRect();"
                                  "if(r.bottom>0&&r.top<innerHeight)return 0;}return 1;})()";
    const std::string atEnd = "scrollY+innerHeight>=document.body.scrollHeight-1?1:0";
    for (int step = 0; step < 500; ++step) {
        ASSERT_TRUE(pumpUntil([&] { return script(viewBuilt) == "1"; }, 5s)) << "step " << step;
        if (script(atEnd) == "1")
            break;
        script("window.scrollBy(0,innerHeight)");
    }
    EXPECT_EQ(script(atEnd), "1");
    ASSERT_TRUE(pumpUntil([&] { return script(count) == "703"; }, 20s)) << script(count);
    std::string expected;
    for (item_id_t iid : ctrl->pageModel().itemIds())
        expected += (expected.empty() ? "" : ",") + id(iid);
    EXPECT_EQ(script("Array.from(document.querySelectorAll('div[id^=\"iid:\"]')).map(function(e){return "
                     "e.id;}).join(',')"),
              expected);
    library.db().set_visited(last, true);
    EXPECT_TRUE(ctrl->UpdateItem(last));
    EXPECT_EQ(script("document.getElementById('" + id(last) + "').className"), "item_0_1");
}

// The groups of items after the first screen are built only near the view; an item deep in a group not
// built yet is still found by a search of the page, scrolled to the top when asked for, shows a change
// made before its group was built, and the End key brings the last item into view. The page is about as
// high before its groups are built as after.
TEST_F(HeadlineListCtrlTest, ItemsOfLaterGroupsAreFoundScrolledToAndReachedByEnd)
{
    item_id_t middle = -1;
    item_id_t changed = -1;
    item_id_t upset = -1;
    item_id_t last = -1;
    for (int i = 0; i < 700; ++i) {
        const std::string title = i == 500 ? "Later \xC3\xA4rger" : "Later headline " + std::to_string(i);
        last = library.addItem(title, 5000 + i, "http://example.com/l",
                               "<p>Story " + std::to_string(i) + " " + std::string(200, 'z') + "</p>");
        if (i == 500)
            upset = last;
        if (i == 420)
            middle = last;
        if (i == 300)
            changed = last;
    }
    ctrl->setBackgroundBuild(false); // the groups come only as the view nears them
    showAndWait();
    const auto exists = [&](item_id_t iid) {
        return script("document.getElementById('" + id(iid) + "')?1:0") == "1";
    };
    // The last groups come on the next turn; those in the middle wait for the view.
    ASSERT_TRUE(pumpUntil([&] { return exists(last); }, 20s));
    ASSERT_FALSE(exists(middle));
    ASSERT_FALSE(exists(changed));
    const int estimated = std::stoi(script("document.body.scrollHeight"));

    EXPECT_EQ(ctrl->findInPage("Story 420 zzz"), 1);
    EXPECT_TRUE(exists(middle));
    EXPECT_EQ(script("document.getElementById('" + id(middle) + "').parentElement.className"), "items");
    ctrl->findInPage("");
    // The search's text match folds case for all of Unicode, as the page's own search does.
    ASSERT_FALSE(exists(upset));
    EXPECT_EQ(ctrl->findInPage("\xC3\x84RGER"), 1);
    EXPECT_TRUE(exists(upset));
    ctrl->findInPage("");

    library.db().set_visited(changed, true);
    EXPECT_TRUE(ctrl->UpdateItem(changed));
    script("window.scrollTo(0,0)");
    EXPECT_TRUE(ctrl->scrollToItem(changed));
    const std::string top =
        "Math.round(document.getElementById('" + id(changed) + "').getBoundingClientRect().top)";
    EXPECT_TRUE(pumpUntil([&] { return script(top) == "0"; }, 5s)) << script(top);
    EXPECT_EQ(script("document.getElementById('" + id(changed) + "').className"), "item_0_1");

    script("window.scrollTo(0,0)");
    clickElement("div[id=\"" + id(first) + "\"] .heading_1");
    wxUIActionSimulator keys;
    keys.Char(WXK_END);
    const std::string lastInView = "(function(){var r=document.getElementById('" + id(last) +
                                   "').getBoundingClientRect();return r.height>0&&r.bottom<=innerHeight+1&&"
                                   "r.top>=0?1:0;})()";
    EXPECT_TRUE(pumpUntil([&] { return script(lastInView) == "1"; }, 5s))
        << script("scrollY+' '+innerHeight+' '+document.body.scrollHeight");
    // Once the groups near the end are built, the last item stays in view.
    pumpFor(500ms);
    EXPECT_EQ(script(lastInView), "1") << script("scrollY+' '+innerHeight+' '+document.body.scrollHeight");

    ctrl->revealAll();
    const std::string count = "document.querySelectorAll('div[id^=\"iid:\"]').length";
    ASSERT_TRUE(pumpUntil([&] { return script(count) == "703"; }, 20s)) << script(count);
    const int real = std::stoi(script("document.body.scrollHeight"));
    EXPECT_NEAR(estimated, real, real / 50);
}

// Groups built above the view, higher or lower than their estimate (items of very different lengths, some
// deleted before their group is built), leave what the user reads where it was.
TEST_F(HeadlineListCtrlTest, GroupsBuiltAboveTheViewLeaveItInPlace)
{
    std::vector<item_id_t> later;
    std::string longText;
    for (int i = 0; i < 200; ++i)
        longText += "words ";
    for (int i = 0; i < 700; ++i)
        later.push_back(library.addItem("Later headline " + std::to_string(i), 5000 + i,
                                        "http://example.com/l",
                                        "<p>" + (i % 5 == 0 ? longText : std::string("short")) + "</p>"));
    ctrl->setBackgroundBuild(false); // the groups come only as the view nears them
    showAndWait();
    // Deleted in the middle of the page, far from both of its ends: a loaded machine's slow start lets the
    // view, still at the top, build the first groups after the first screen before it jumps to the end.
    for (int i = 400; i < 440; ++i)
        library.db().set_deleted(library.channel(), later[i], true);
    const item_id_t last = later.back();
    ASSERT_TRUE(
        pumpUntil([&] { return script("document.getElementById('" + id(last) + "')?1:0") == "1"; }, 20s));
    script("window.scrollTo(0,document.body.scrollHeight)");
    const std::string viewBuilt = "(function(){var gs=document.querySelectorAll('div.items:empty');"
                                  "for(var i=0;i<gs.length;i++){var r=gs[i].getBoundingClientRect();"
                                  "if(r.bottom>-innerHeight&&r.top<2*innerHeight)return 0;}return 1;})()";
    ASSERT_TRUE(pumpUntil([&] { return script(viewBuilt) == "1"; }, 5s));
    pumpFor(200ms);
    const std::string top =
        "Math.round(document.getElementById('" + id(last) + "').getBoundingClientRect().top)";
    const int before = std::stoi(script(top));
    const std::string count = "document.querySelectorAll('div[id^=\"iid:\"]').length";
    ASSERT_NE(script(count), "663") << "groups far above the view are not built yet";
    ASSERT_EQ(script("document.getElementById('" + id(later[440]) + "')?1:0"), "0")
        << "the group of the deleted items is not built yet";
    const int heightBefore = std::stoi(script("document.body.scrollHeight"));

    ctrl->revealAll();
    ASSERT_TRUE(pumpUntil([&] { return script(count) == "663"; }, 20s)) << script(count);
    pumpFor(200ms);
    EXPECT_GT(std::abs(std::stoi(script("document.body.scrollHeight")) - heightBefore), 1000)
        << "the page's height was estimated right: nothing to keep in place";
    EXPECT_NEAR(std::stoi(script(top)), before, 1);
}

// Once the page shows, the groups far from the view are built in the background, one per turn: every item
// is then on the page without scrolling, and a view at the page's end stays where it is while the groups
// above it are built (higher or lower than their estimate).
TEST_F(HeadlineListCtrlTest, FarGroupsAreBuiltInTheBackgroundWithoutScrolling)
{
    std::vector<item_id_t> later;
    for (int i = 0; i < 700; ++i)
        later.push_back(library.addItem("Later headline " + std::to_string(i), 5000 + i,
                                        "http://example.com/l", "<p>Story " + std::to_string(i) + "</p>"));
    showAndWait();
    const item_id_t last = later.back();
    ASSERT_TRUE(
        pumpUntil([&] { return script("document.getElementById('" + id(last) + "')?1:0") == "1"; }, 20s));
    script("window.scrollTo(0,document.body.scrollHeight)");
    const std::string top =
        "Math.round(document.getElementById('" + id(last) + "').getBoundingClientRect().top)";
    pumpFor(100ms);
    const int before = std::stoi(script(top));
    const std::string count = "document.querySelectorAll('div[id^=\"iid:\"]').length";
    ASSERT_TRUE(pumpUntil([&] { return script(count) == "703"; }, 30s)) << script(count);
    EXPECT_EQ(script("document.querySelectorAll('div.items:empty').length"), "0");
    EXPECT_NEAR(std::stoi(script(top)), before, 1);

    const item_id_t middle = later[350];
    const std::string group = "document.getElementById('" + id(middle) + "').parentElement";
    EXPECT_EQ(script(group + ".className"), "items");
    EXPECT_NE(script("document.getElementById('" + id(middle) + "').textContent").find("Story 350"),
              std::string::npos);
}

TEST_F(HeadlineListCtrlTest, UpdateItemChangesOnlyThatElement)
{
    showAndWait();
    script("window.zandrelMarker = 'kept'; 1");
    const std::string before1 = outerHtml(first);
    const std::string before3 = outerHtml(third);

    library.db().set_visited(second, true);
    EXPECT_TRUE(ctrl->UpdateItem(second));
    EXPECT_EQ(script("document.getElementById('" + id(second) + "').className"), "item_0_1");
    EXPECT_EQ(script("document.getElementById('l:" + std::to_string(second) + "').className"), "link_0");
    EXPECT_EQ(outerHtml(first), before1);
    EXPECT_EQ(outerHtml(third), before3);
    EXPECT_EQ(script("window.zandrelMarker"), "kept") << "the page was not loaded again";
    EXPECT_FALSE(ctrl->UpdateItem(third + 100));
}

TEST_F(HeadlineListCtrlTest, ChangesAskedForBeforeTheLoadAreMadeAfterIt)
{
    ctrl->ShowChannel(library.channel());
    library.db().set_visited(first, true);
    EXPECT_TRUE(ctrl->UpdateItem(first)); // the page is still loading
    ASSERT_TRUE(pumpUntil([this] { return ctrl->isPageLoaded(); }, 20s));
    EXPECT_EQ(script("document.getElementById('" + id(first) + "').className"), "item_0_1");
}

TEST_F(HeadlineListCtrlTest, ClickOnDeleteRemovesTheItemWithoutNavigating)
{
    showAndWait();
    script("window.zandrelMarker = 'kept'; 1");
    const wxString pageUrl = ctrl->webView()->GetCurrentURL();
    clickLink("do:del:" + std::to_string(second));
    ASSERT_TRUE(pumpUntil([this] { return library.item(second).get_deleted(); }, 10s));
    EXPECT_EQ(script("document.getElementById('" + id(second) + "') === null"), "true");
    EXPECT_EQ(script("document.querySelectorAll('div[id^=\"iid:\"]').length"), "2");
    EXPECT_EQ(script("window.zandrelMarker"), "kept");
    EXPECT_EQ(ctrl->webView()->GetCurrentURL(), pageUrl);
    EXPECT_FALSE(library.item(first).get_deleted());
    const std::vector<std::string> expected = {
        "onItemDeleted " + std::to_string(library.channel()) + " " + std::to_string(second),
        "onItemsDeleted " + std::to_string(library.channel()) + " " + std::to_string(second)};
    EXPECT_EQ(observer.calls, expected);
}

// Only the user's own clicks act. A navigation the page starts by itself (here a timer that fires after
// WebKit's grace period for a gesture; the program's own scripts count as the user's) does nothing,
// while a click afterwards still works.
TEST_F(HeadlineListCtrlTest, NavigationsNotStartedByTheUserDoNothing)
{
    showAndWait();
    const std::string href =
        script("document.getElementById('l:" + std::to_string(third) + "').getAttribute('href')");
    script("setTimeout(function() { window.location.href = 'do:del:" + std::to_string(second) +
           "'; }, 1500); setTimeout(function() { window.location.href = '" + href + "'; }, 1700); 1");
    pumpFor(3000ms);
    EXPECT_FALSE(library.item(second).get_deleted());
    EXPECT_FALSE(library.item(third).get_visited());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(observer.calls.empty());

    clickLink("do:del:" + std::to_string(second));
    EXPECT_TRUE(pumpUntil([this] { return library.item(second).get_deleted(); }, 10s));
}

TEST_F(HeadlineListCtrlTest, ClickOnItemLinkOpensItAndMarksItVisited)
{
    showAndWait();
    const std::string href =
        script("document.getElementById('l:" + std::to_string(third) + "').getAttribute('href')");
    clickLink(href);
    ASSERT_TRUE(pumpUntil([this] { return !opened.empty(); }, 10s));
    EXPECT_EQ(opened, std::vector<std::string>{"http://example.com/3"});
    EXPECT_TRUE(library.item(third).get_visited());
    EXPECT_TRUE(pumpUntil(
        [&] { return script("document.getElementById('" + id(third) + "').className") == "item_0_1"; }, 5s));
}

TEST_F(HeadlineListCtrlTest, LongItemAddressSurvivesTheWrappedBase64Link)
{
    const std::string url = "https://example.com/articles/2026/12/a-rather-long-address-for-one-item?"
                            "source=feed&campaign=headline&x=%C3%A9";
    const item_id_t longItem = library.addItem("Long address", 4000, url);
    showAndWait();
    const std::string link = "l:" + std::to_string(longItem);
    ASSERT_NE(script("document.getElementById('" + link + "').getAttribute('href')").find('\n'),
              std::string::npos)
        << "the encoded address is wrapped";
    clickElement("[id=\"" + link + "\"]");
    ASSERT_TRUE(pumpUntil([this] { return !opened.empty(); }, 10s));
    EXPECT_EQ(opened, std::vector<std::string>{url});
}

TEST_F(HeadlineListCtrlTest, ClickOnLockRelabelsBothLockLinks)
{
    showAndWait();
    clickLink("do:lock:" + std::to_string(first));
    ASSERT_TRUE(pumpUntil([this] { return library.item(first).get_locked(); }, 10s));
    const std::string n = std::to_string(first);
    EXPECT_TRUE(pumpUntil(
        [&] { return script("document.getElementById('do:lock1:" + n + "').innerText") == "Unlock"; }, 5s));
    EXPECT_EQ(script("document.getElementById('do:lock0:" + n + "').innerText"), "Unlock");
    EXPECT_EQ(script("document.getElementById('do:lock0:" + n + "').getAttribute('alt')"), "Unlock");
}

TEST_F(HeadlineListCtrlTest, CopyLinkPutsTheChannelAddressOnTheClipboard)
{
    showAndWait();
    wxCommandEvent copy(wxEVT_MENU, wxIdForCommand(kCmdCopyChannelLink));
    EXPECT_TRUE(ctrl->ProcessWindowEvent(copy));
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject text;
    EXPECT_TRUE(wxTheClipboard->GetData(text));
    wxTheClipboard->Close();
    EXPECT_EQ(text.GetText(), "http://example.com/feed.xml");
}

TEST_F(HeadlineListCtrlTest, DatabaseErrorOfACommandIsShownInTheErrorDialog)
{
    showAndWait();
    ASSERT_EQ(sqlite3_exec(library.db().get_handle(), "DROP TABLE items", nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string shownMessage;
    zandrel::test::ModalAnswer answer([&](wxDialog &dialog) {
        if (auto *shown = dynamic_cast<CZdbExceptionDialog *>(&dialog))
            shownMessage = shown->field(kIdZdbMessage)->GetValue().utf8_string();
        zandrel::test::clickId(dialog, wxID_OK);
    });
    wxCommandEvent clear(wxEVT_MENU, wxIdForCommand(kCmdClearChannel));
    ctrl->ProcessWindowEvent(clear); // returns once the dialog is answered
    EXPECT_TRUE(answer.answered());
    EXPECT_NE(shownMessage.find("items"), std::string::npos) << shownMessage;
}

TEST_F(HeadlineListCtrlTest, PageMarkupScriptsDoNotRunButProgramScriptsDo)
{
    EXPECT_TRUE(ctrl->pageScriptsDisabled());
    ctrl->webView()->SetPage("<html><head><title>t</title></head><body>"
                             "<script>document.title = 'script ran';</script>"
                             "<img src=\"data:,x\" onerror=\"document.title = 'handler ran'\">"
                             "<a id=\"a\" href=\"javascript:document.title='link ran'\">x</a></body></html>",
                             "about:blank");
    pumpFor(500ms);
    ASSERT_TRUE(pumpUntil([this] { return !ctrl->webView()->IsBusy(); }, 20s));
    wxString title;
    ASSERT_TRUE(ctrl->webView()->RunScript("document.title", &title));
    EXPECT_EQ(title, "t");
    wxString sum;
    ASSERT_TRUE(ctrl->webView()->RunScript("1 + 2", &sum));
    EXPECT_EQ(sum, "3");
}

} // namespace
