// A new user's road through the real main window on a fresh data folder, against feeds on 127.0.0.1: an
// outline of three feeds imported through the import dialog's file page, refreshed, read, an item opened
// and one deleted, the window closed and opened again.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_feeds.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/main_frame_fixture.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/menu_builder.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/webview.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
using zandrel::test::rss;

// Main-window fixture with a local HTTP server serving three RSS feeds and an OPML file listing
// them, written into a temporary folder.
class FirstRunTest : public zandrel::test::MainFrameFixture {
protected:
    FirstRunTest() : MainFrameFixture(4)
    {
        serve("/one.xml", rss("One", {"o1", "o2"}));
        serve("/two.xml", rss("Two", {"t1", "t2", "t3"}));
        serve("/three.xml", rss("Three", {"h1"}));
        zandrel::test::writeFile(
            outline,
            "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Three feeds</title></head><body>"
            "<outline text=\"One\" xmlUrl=\"" +
                server.url("/one.xml") +
                "\"/>"
                "<outline text=\"Two\" xmlUrl=\"" +
                server.url("/two.xml") +
                "\"/>"
                "<outline text=\"Three\" xmlUrl=\"" +
                server.url("/three.xml") +
                "\"/>"
                "</body></opml>");
    }
    // Closes the main window before the server and temporary folders go, since members are
    // destroyed after this body runs.
    ~FirstRunTest() override { closeFrame(); }

    void serve(const std::string &path, const std::string &body)
    {
        // Handlers run on the server's threads, so each fetch is logged under the mutex and
        // fetchedSoFar returns a copy taken under it.
        server.server().Get(path, [=, this](const httplib::Request &, httplib::Response &res) {
            {
                std::lock_guard lock(mutex);
                fetched.push_back(path);
            }
            res.set_content(body, "application/rss+xml");
        });
    }
    std::vector<std::string> fetchedSoFar()
    {
        std::lock_guard lock(mutex);
        return fetched;
    }

    void openFrame()
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::openFrame(failingOnDatabaseErrors()));
        // Link opening is sent into opened and answered as success, so the test can check which
        // address was asked for.
        frame->GetHeadlineUi()->setLinkOpener(
            [this](const std::string &url, std::function<void(bool)> reply) {
                opened.push_back(url);
                reply(true);
            });
        pumpFor(200ms);
    }
    // Clicks the page's link with the mouse, as the user would.
    void clickLink(const std::string &href)
    {
        const std::string selector = "a[href=\"" + href + "\"]";
        // Scrolled into view first so the link's rectangle lies inside the web view's visible
        // area.
        script("document.querySelector('" + selector + "').scrollIntoView(true)");
        pumpFor(100ms);
        // The script returns the link's centre as "x,y" in page pixels, which is then mapped to
        // screen coordinates for the simulated mouse.
        const std::string rect = script("(function(){var r=document.querySelector('" + selector +
                                        "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+"
                                        "Math.round(r.top+r.height/2);})()");
        const auto comma = rect.find(',');
        ASSERT_NE(comma, std::string::npos) << rect;
        const wxPoint inView(std::stoi(rect.substr(0, comma)), std::stoi(rect.substr(comma + 1)));
        wxWebView *web = frame->GetHeadlineUi()->webView();
        wxUIActionSimulator mouse;
        mouse.MouseMove(web->ClientToScreen(inView));
        pumpFor(100ms);
        // A real click, so the page's own handling of the link runs rather than a scripted
        // navigation.
        mouse.MouseClick();
        pumpFor(100ms);
    }
    // The channel of the folder with the feed's address.
    channel_id_t channelAt(folder_id_t fid, const std::string &path)
    {
        channel_ids_t ids;
        frame->GetDatabase()->get_channels(fid, ids);
        for (channel_id_t cid : ids) {
            ZdbChannel record;
            if (frame->GetDatabase()->get_channel(cid, record) && record.get_url() == server.url(path))
                return cid;
        }
        // -1 when no channel of the folder has that address; callers assert against it.
        return -1;
    }
    // The folder made for the outline's title.
    folder_id_t outlineFolder()
    {
        ZdbFolders top;
        frame->GetDatabase()->get_folders_at_level(0, top);
        for (const ZdbFolder &folder : top)
            if (folder.get_name() == "Three feeds")
                return folder.get_fid();
        // -1 until the import has made the folder, which the test polls for.
        return -1;
    }
    ZdbItem item(item_id_t iid)
    {
        ZdbItem record;
        EXPECT_TRUE(frame->GetDatabase()->get_item(iid, record));
        return record;
    }

    zandrel::test::TempDir files;
    const std::filesystem::path outline = files / "three feeds.opml";
    zandrel::test::LocalHttpServer server;
    std::mutex mutex;
    std::vector<std::string> fetched;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(FirstRunTest, ImportRefreshReadDeleteAndStartAgain)
{
    openFrame();
    ASSERT_EQ(frame->GetDatabase()->channel_count(), 0) << "a fresh data folder";

    // The outline through the import dialog's file page, as the user picks it.
    CImportDialog *dialog = frame->importDialog();
    // The new-channel command opens the import dialog; the file page is picked and the outline's
    // path typed in as a user would.
    command(kCmdNewChannel);
    ASSERT_TRUE(pumpUntil([&] { return dialog->IsShown(); }, 3s));
    dialog->SelectPage(CImportDialog::kPageFile);
    wxDynamicCast(dialog->FindWindow(CImportDialog::kIdFilePath), wxTextCtrl)
        ->SetValue(toWxText(outline.string()));
    pumpFor(100ms);
    // The import button's event is sent directly, then the test waits for the folder and all three
    // channels.
    wxCommandEvent import(wxEVT_BUTTON, CImportDialog::kIdImportFile);
    dialog->GetEventHandler()->ProcessEvent(import);
    ASSERT_TRUE(
        pumpUntil([&] { return outlineFolder() != -1 && frame->GetDatabase()->channel_count() == 3; }, 5s));
    const folder_id_t folder = outlineFolder();
    const channel_id_t one = channelAt(folder, "/one.xml");
    const channel_id_t two = channelAt(folder, "/two.xml");
    const channel_id_t three = channelAt(folder, "/three.xml");
    ASSERT_NE(one, -1);
    ASSERT_NE(two, -1);
    ASSERT_NE(three, -1);

    // Refresh the folder with F5.
    frame->GetLibraryTree()->SelectFolder(folder);
    pumpFor(100ms);
    list()->SetFocus();
    pumpFor(100ms);
    wxUIActionSimulator keys;
    keys.Char(WXK_F5);
    // Waits for all three fetches and for the refresh to end, so the counts below are final.
    ASSERT_TRUE(pumpUntil([&] { return fetchedSoFar().size() >= 3 && !frame->IsRefreshing(); }, 15s));
    EXPECT_EQ(server.hits("/one.xml"), 1);
    EXPECT_EQ(server.hits("/two.xml"), 1);
    EXPECT_EQ(server.hits("/three.xml"), 1);
    // 6 unread: 2 + 3 + 1 items from the three feeds.
    EXPECT_EQ(treeText(folder), "Three feeds (6)");
    EXPECT_EQ(list()->rowText(one).count, "(2)");
    EXPECT_EQ(list()->rowText(two).count, "(3)");
    EXPECT_EQ(list()->rowText(three).count, "(1)");
    EXPECT_EQ(frame->countsText(), "Channels: 3, unread items: 6");
    EXPECT_EQ(frame->trayTip(), "Zandrel - 6 Unread");

    // Open a channel, then an item of it (visited), and delete another.
    list()->SelectChannel(two);
    // Selecting Two must both show it and finish loading the headline page before its items are
    // read.
    ASSERT_TRUE(pumpUntil(
        [&] { return frame->shownChannel() == two && frame->GetHeadlineUi()->isPageLoaded(); }, 5s));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const std::string shown = pageItems();
            // Two commas in the page's item list mean the three items of Two are shown.
            return std::count(shown.begin(), shown.end(), ',') == 2;
        },
        5s))
        << pageItems();
    ZdbItems items;
    frame->GetDatabase()->get_items(two, items);
    ASSERT_EQ(items.size(), 3u);
    item_id_t read = -1, deleted = -1;
    for (const ZdbItem &each : items) {
        if (each.get_title() == "t1")
            read = each.get_iid();
        if (each.get_title() == "t2")
            deleted = each.get_iid();
    }
    ASSERT_NE(read, -1);
    ASSERT_NE(deleted, -1);
    // The item's link target is read from the page, then clicked with the mouse.
    clickLink(script("document.getElementById('l:" + std::to_string(read) + "').getAttribute('href')"));
    ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }, 5s));
    EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/t1"});
    // The mark is stored off the window's thread, a moment later.
    EXPECT_TRUE(pumpUntil([&] { return item(read).get_visited(); }, 3s));
    // A do:del: link on the page deletes the item.
    clickLink("do:del:" + std::to_string(deleted));
    ASSERT_TRUE(pumpUntil([&] { return item(deleted).get_deleted(); }, 5s));
    // Deleting the unread t2 drops the total from 6 to 5; visiting t1 did not lower it.
    ASSERT_TRUE(pumpUntil([&] { return frame->countsText() == "Channels: 3, unread items: 5"; }, 3s))
        << frame->countsText();
    EXPECT_EQ(treeText(folder), "Three feeds (5)");

    // Close and start again on the same data folder.
    closeFrame();
    ASSERT_FALSE(frame);
    // Prefs are reloaded from the data folder's ini file before reopening, so the saved folder and
    // channel come back from disk.
    Prefs::instance().loadFrom(zandrel::makeDataFilePath("zandrel.ini"));
    openFrame();
    EXPECT_EQ(frame->currentFolder(), folder);
    ASSERT_TRUE(pumpUntil(
        [&] { return frame->shownChannel() == two && frame->GetHeadlineUi()->isPageLoaded(); }, 5s));
    EXPECT_EQ(treeText(folder), "Three feeds (5)");
    // Two now shows 2: its three items less the deleted t2, with the visited t1 still counted.
    EXPECT_EQ(list()->rowText(two).count, "(2)");
    EXPECT_EQ(frame->countsText(), "Channels: 3, unread items: 5");
    EXPECT_TRUE(item(read).get_visited());
    EXPECT_TRUE(item(deleted).get_deleted());
    ASSERT_TRUE(pumpUntil([&] { return !pageItems().empty(); }, 5s));
    const std::string shown = pageItems();
    // After the restart the deleted item is absent from the page while the visited one is shown.
    EXPECT_EQ(shown.find(std::to_string(deleted)), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::to_string(read)), std::string::npos) << shown;
    // The visited mark is read back from the page after the restart, not only from the database.
    EXPECT_EQ(script("document.getElementById('iid:" + std::to_string(read) + "').className"), "item_0_1")
        << "shown as visited";
}
