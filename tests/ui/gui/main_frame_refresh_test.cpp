// The refresh road through the real main window: a server on 127.0.0.1 with two feeds, an address that
// answers 404 and one that stalls; keys pressed as the user would; what the tree, the list, the banner,
// the status bar and the tray say, and what was stored.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/zk/zk_tool_bar.h"
#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_feeds.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/main_frame_fixture.h"
#include "ui/channel_banner.h"
#include "ui/channel_list_ctrl.h"
#include "ui/channel_selection.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/menu_builder.h"
#include "ui/mini_ticker.h"
#include "ui/new_lib_dir_dialog.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
using zandrel::test::rss;

// Answers every modal dialog with OK and counts them.
class DialogCounter : public wxModalDialogHook {
public:
    // Registering in the constructor and unregistering in the destructor means every modal dialog
    // opened while the object is in scope goes through Enter. Dialogs opened after it is destroyed
    // are shown normally.
    explicit DialogCounter(std::function<void(wxDialog *)> fill = {}) : fill_(std::move(fill)) { Register(); }
    ~DialogCounter() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    // wxWidgets does not show a dialog whose hook returns an id other than wxID_NONE. ShowModal
    // returns that id instead. Here fill_ can set the dialog's controls first, and the code that
    // opened the dialog then reads them as if the user had typed and pressed OK.
    int Enter(wxDialog *dialog) override
    {
        titles.push_back(dialog->GetTitle().utf8_string());
        if (fill_)
            fill_(dialog);
        return wxID_OK;
    }
    // Empty by default. The dialog is then only counted and answered with OK, with its controls
    // left as they were.
    std::function<void(wxDialog *)> fill_;
    void Exit(wxDialog *) override {}
};

// The local server behind the test feeds. Two routes answer with RSS and honour ETag validators,
// one answers 404, and one holds its request until release(). All the recorded state is guarded by
// mutex_, because handlers run on the server's threads while the test reads from the GUI thread.
class FeedServer {
public:
    FeedServer()
    {
        // The ETags include their quotes. serveFeed compares If-None-Match with them byte for
        // byte, so only a client that sends back exactly this value gets a 304.
        serveFeed("/a.xml", rss("Alpha", {"a1", "a2"}), "\"alpha-1\"");
        serveFeed("/b.xml", rss("Beta", {"b1", "b2", "b3"}), "\"beta-1\"");
        // The missing route is recorded in order_ but keeps no validators. It waits as long as the
        // feeds do before the 404, so its row also shows as updating, and it sends no body.
        http.server().Get("/missing.xml", [this](const httplib::Request &, httplib::Response &res) {
            record("/missing.xml");
            std::this_thread::sleep_for(300ms);
            res.status = 404;
        });
        // The stall route calls no record(), so it never appears in order(), and it never sets an
        // ETag. It marks stalled_ under the lock and waits until release_ is set or 30 seconds
        // pass. The predicate form of wait_for ignores spurious wake-ups. Either way it then
        // answers with a one-item feed.
        http.server().Get("/stall.xml", [this](const httplib::Request &, httplib::Response &res) {
            std::unique_lock lock(mutex_);
            stalled_ = true;
            released_.wait_for(lock, 30s, [this] { return release_; });
            res.set_content(rss("Slow", {"s1"}), "text/xml");
        });
    }
    // Releases any request still held on the stall route so that its handler can return.
    ~FeedServer() { release(); }

    // The flag stays set. After one call, every later request to the stall route answers at once,
    // which the whole-library test relies on.
    void release()
    {
        std::lock_guard lock(mutex_);
        release_ = true;
        released_.notify_all();
    }
    // True from the moment the first stall request arrives. It is never reset, so a test sees it
    // only once per fixture.
    bool stalled()
    {
        std::lock_guard lock(mutex_);
        return stalled_;
    }
    // The paths of the feed requests in the order they came.
    std::vector<std::string> order()
    {
        std::lock_guard lock(mutex_);
        return order_;
    }
    // The If-None-Match header of each request for the path, in order.
    std::vector<std::string> validators(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        return validators_[path];
    }

    // Tests read hits() and url() from it directly. The prepared library stores the URLs it
    // returns.
    zandrel::test::LocalHttpServer http;

private:
    void record(const std::string &path)
    {
        std::lock_guard lock(mutex_);
        order_.push_back(path);
    }
    // Each request records its path and the If-None-Match it carried, which is empty when none was
    // sent. It then sleeps 300 ms and always sends the ETag. A matching validator gives a bodyless
    // 304; anything else gets the full body. For example, the first F5 sends "" and receives the
    // body, and the second sends the quoted ETag and receives 304.
    void serveFeed(const std::string &path, const std::string &body, const std::string &etag)
    {
        // Capturing by copy keeps path, body and etag alive in the handler after serveFeed has
        // returned.
        http.server().Get(path, [=, this](const httplib::Request &req, httplib::Response &res) {
            record(path);
            {
                std::lock_guard lock(mutex_);
                validators_[path].push_back(req.get_header_value("If-None-Match"));
            }
            // Slow enough for the list to show the row updating.
            std::this_thread::sleep_for(300ms);
            res.set_header("ETag", etag);
            if (req.get_header_value("If-None-Match") == etag) {
                res.status = 304;
                return;
            }
            res.set_content(body, "application/rss+xml");
        });
    }

    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    bool stalled_ = false;
    // Per path, the validators in arrival order. Reading an unknown path through validators()
    // creates an empty entry.
    std::map<std::string, std::vector<std::string>> validators_;
    std::vector<std::string> order_;
};

class MainFrameRefreshTest : public zandrel::test::MainFrameFixture {
protected:
    // The database is built in the constructor body, after feeds is constructed, so the feed URLs
    // are known. Each test therefore finds the library ready before it calls openFrame.
    MainFrameRefreshTest() : MainFrameFixture(4) { prepareLibrary(); }
    ~MainFrameRefreshTest() override
    {
        // Releasing before closing lets a request held on the stall route answer instead of
        // running out its 30-second wait.
        feeds.release();
        closeFrame();
    }

    void prepareLibrary()
    {
        Zdb db(zandrel::makeDataFilePath("zandrel.db").string());
        // recreate starts from an empty database each time. The folder and channel ids below come
        // from these inserts.
        db.recreate();
        news = db.add_folder(-1, "News");
        slow = db.add_folder(-1, "Slow");
        empty = db.add_folder(-1, "Empty");
        // After this setup, News holds Alpha, Beta and Missing, Slow holds Stall, and Empty holds
        // nothing. That gives four channels in the library, and after a refresh of News there are
        // 2 + 3 = 5 unread items.
        alpha = db.add_new_channel("Alpha", feeds.http.url("/a.xml"));
        beta = db.add_new_channel("Beta", feeds.http.url("/b.xml"));
        missing = db.add_new_channel("Missing", feeds.http.url("/missing.xml"));
        stall = db.add_new_channel("Stall", feeds.http.url("/stall.xml"));
        for (channel_id_t cid : {alpha, beta, missing})
            db.add_folder_channel(news, cid);
        // The missing feed was read once, long ago: its banner has a time to show the state with.
        ZdbChannel record;
        db.get_channel(missing, record);
        // Only the missing channel gets an update time. Stall keeps the -1 that the Stop test
        // checks.
        record.set_updated(1170493507);
        db.update(record);
        db.add_folder_channel(slow, stall);
    }

    void openFrame()
    {
        // ASSERT_NO_FATAL_FAILURE carries a fatal failure in the fixture's openFrame into the
        // calling test. The 200 ms pump lets the start-up events run before the test acts.
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::openFrame(failingOnDatabaseErrors()));
        pumpFor(200ms);
    }

    // Presses a key (with modifiers) in the focused window, as the user would.
    void press(int key, int modifiers = wxMOD_NONE)
    {
        // The simulator sends the key to whichever window has focus, so callers move focus first
        // (focusList). The 50 ms pump lets the key handler run.
        wxUIActionSimulator keys;
        keys.Char(key, modifiers);
        pumpFor(50ms);
    }
    void focusList()
    {
        list()->SetFocus();
        // The result is not checked. A key pressed without focus shows up later as a failed
        // expectation.
        pumpUntil([&] { return list()->HasFocus(); }, 2s);
    }
    // The row's second line says "Updating" in place of the update time.
    bool updatingRow(channel_id_t cid)
    {
        const std::string line = list()->rowText(cid).secondLine;
        // The suffix check needs at least eight characters. Without the size guard, compare would
        // be called with a start position past the end and throw. A line such as "… Updating"
        // gives true, and an empty line gives false.
        return line.size() >= 8 && line.compare(line.size() - 8, 8, "Updating") == 0;
    }
    ZdbChannel channel(channel_id_t cid)
    {
        ZdbChannel record;
        // EXPECT rather than ASSERT: on failure the test goes on with a default record.
        EXPECT_TRUE(frame->GetDatabase()->get_channel(cid, record));
        return record;
    }
    // Refreshes with F5 and waits until the window says the refresh is over; records whether each row
    // was seen updating.
    bool refreshWithF5(std::set<channel_id_t> *seenUpdating = nullptr)
    {
        // The predicate runs on every pump of the wait. Because each feed handler sleeps 300 ms, a
        // row's "Updating" state lasts long enough to be sampled. The method returns false if the
        // refresh has not ended within 15 s.
        focusList();
        press(WXK_F5);
        return pumpUntil(
            [&] {
                if (seenUpdating != nullptr)
                    for (channel_id_t cid : list()->rows())
                        if (updatingRow(cid))
                            seenUpdating->insert(cid);
                return !frame->IsRefreshing();
            },
            15s);
    }

    FeedServer feeds;
    // -1 until prepareLibrary fills them in. As a folder id, -1 also stands for the Library root
    // in selectFolder(-1).
    folder_id_t news = -1, slow = -1, empty = -1;
    channel_id_t alpha = -1, beta = -1, missing = -1, stall = -1;
};

} // namespace

TEST_F(MainFrameRefreshTest, F5FetchesEachFeedOnceAndEveryViewShowsTheNewCounts)
{
    openFrame();
    selectFolder(news);
    std::set<channel_id_t> seenUpdating;
    ASSERT_TRUE(refreshWithF5(&seenUpdating));
    // Only News's three channels are refreshed. Stall lives in Slow and never shows as updating.
    EXPECT_EQ(seenUpdating, (std::set<channel_id_t>{alpha, beta, missing}));
    EXPECT_EQ(feeds.http.hits("/a.xml"), 1);
    EXPECT_EQ(feeds.http.hits("/b.xml"), 1);
    EXPECT_EQ(feeds.http.hits("/missing.xml"), 1);
    EXPECT_EQ(feeds.http.hits("/stall.xml"), 0) << "another folder";
    for (channel_id_t cid : {alpha, beta})
        EXPECT_FALSE(updatingRow(cid)) << list()->rowText(cid).secondLine;
    // Five items: two from Alpha and three from Beta. The 404 adds none.
    EXPECT_EQ(treeText(news), "News (5)");
    // The counts cover the whole library, Stall included, not just the selected folder.
    EXPECT_EQ(frame->countsText(), "Channels: 4, unread items: 5");
    EXPECT_EQ(frame->trayTip(), "Zandrel - 5 Unread");
    // Tray icon indexes as these tests use them: 0 with nothing unread, 1 with unread items, 2
    // while a refresh runs.
    EXPECT_EQ(frame->trayIconIndex(), 1) << "back from refreshing to unread";
    EXPECT_EQ(frame->queueText(), "");
    EXPECT_TRUE(frame->commandEnabled(kCmdRefresh));
    EXPECT_FALSE(frame->commandEnabled(kCmdStop));

    list()->SelectChannel(missing);
    // Selecting a row shows its channel asynchronously, so the test waits before reading the
    // banner.
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == missing; }, 5s));
    EXPECT_EQ(frame->GetHeadlineView()->banner()->lines().status,
              "Error: The server answered 404 (Not Found)");
    EXPECT_EQ(list()->rowText(missing).tip, "The server answered 404 (Not Found)");

    // Again: the feeds are asked with their validators, answer 304, and nothing changes.
    ASSERT_TRUE(refreshWithF5());
    // Each feed was asked twice: first with no validator, then with the ETag from the first
    // answer. The 304 leaves the counts at 5.
    EXPECT_EQ(feeds.validators("/a.xml"), (std::vector<std::string>{"", "\"alpha-1\""}));
    EXPECT_EQ(feeds.validators("/b.xml"), (std::vector<std::string>{"", "\"beta-1\""}));
    EXPECT_EQ(treeText(news), "News (5)");
    EXPECT_EQ(frame->countsText(), "Channels: 4, unread items: 5");
}

TEST_F(MainFrameRefreshTest, F5OnAnEmptyFolderEndsAtOnce)
{
    openFrame();
    selectFolder(empty);
    focusList();
    press(WXK_F5);
    EXPECT_TRUE(pumpUntil([&] { return !frame->IsRefreshing(); }, 2s));
    EXPECT_TRUE(frame->commandEnabled(kCmdRefresh));
    // No request reaches the server at all: the refresh ends without fetching.
    EXPECT_EQ(feeds.http.totalHits(), 0);
}

TEST_F(MainFrameRefreshTest, StopDuringAStalledFeedEndsTheRefreshAndStoresNothing)
{
    openFrame();
    selectFolder(slow);
    focusList();
    press(WXK_F5);
    // From here the only request is held on the server, so the refresh cannot end by itself.
    ASSERT_TRUE(pumpUntil([&] { return feeds.stalled(); }, 5s));
    EXPECT_TRUE(frame->IsRefreshing());
    EXPECT_TRUE(frame->commandEnabled(kCmdStop));
    EXPECT_FALSE(frame->commandEnabled(kCmdRefresh));
    // Status bar and tray say that a refresh runs.
    EXPECT_TRUE(pumpUntil([&] { return frame->queueText() == "Queued 1 channel(s)"; }, 2s))
        << frame->queueText();
    EXPECT_EQ(frame->trayTip(), "Updating - Zandrel");
    EXPECT_EQ(frame->trayIconIndex(), 2);
    // The refresh must end within 2 s of Esc while the server still holds the request.
    const auto stopped = std::chrono::steady_clock::now();
    press(WXK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return !frame->IsRefreshing(); }, 2s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
    // The held request is answered only after Stop. The 300 ms pump gives a late answer time to
    // arrive, and the checks below show it was not stored.
    feeds.release();
    pumpFor(300ms);
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(stall), 0);
    // The channel was never marked as updated and still has the -1 it was created with.
    EXPECT_EQ(channel(stall).get_updated(), -1);
    EXPECT_FALSE(updatingRow(stall));
    EXPECT_TRUE(frame->commandEnabled(kCmdRefresh));
    EXPECT_EQ(frame->queueText(), "");
    EXPECT_EQ(frame->trayTip(), "Zandrel");
    EXPECT_EQ(frame->trayIconIndex(), 0);
}

TEST_F(MainFrameRefreshTest, DelAsksOnceAndDeletesOnce)
{
    openFrame();
    selectFolder(news);
    list()->SelectChannel(beta);
    focusList();
    DialogCounter dialogs;
    // With the hook answering OK, exactly one confirmation is shown. Beta leaves News but is not
    // checked against the library.
    press(WXK_DELETE);
    pumpFor(200ms);
    EXPECT_EQ(dialogs.titles.size(), 1u);
    EXPECT_FALSE(frame->GetDatabase()->is_channel_in_folder(beta, news));
    EXPECT_EQ(list()->rows(), (std::vector<channel_id_t>{alpha, missing}));
}

TEST_F(MainFrameRefreshTest, CtrlTShowsTheCurrentFoldersItemsAndClosingStoresTheTickerRectangle)
{
    openFrame();
    selectFolder(news);
    ASSERT_TRUE(refreshWithF5());
    focusList();
    press('T', wxMOD_CONTROL);
    ASSERT_TRUE(pumpUntil([&] { return frame->tickerManager().isRunning(); }, 3s));
    CMiniTicker *ticker = frame->tickerManager().ticker();
    // Five items, one per unread item in News after the refresh.
    ASSERT_TRUE(pumpUntil([&] { return ticker->GetStrip().items().size() == 5; }, 5s));
    // The user moved it, once it had opened.
    pumpFor(600ms);
    ticker->Move(233, 344);
    pumpFor(200ms);
    const WindowRect shown = ticker->GetWindowRect();
    EXPECT_EQ(shown.left, 233);
    closeFrame();
    ASSERT_FALSE(frame);
    EXPECT_EQ(Prefs::instance().tickerSettings().rect(), shown);
    // Reading the ini file back checks that the rectangle was written to disk, not just kept in
    // the Prefs instance.
    Prefs::instance().loadFrom(zandrel::makeDataFilePath("zandrel.ini"));
    EXPECT_EQ(Prefs::instance().tickerSettings().rect(), shown) << "stored in the file";
}

TEST_F(MainFrameRefreshTest, ClosingDuringAStalledRefreshEndsAndKeepsWhatWasStored)
{
    openFrame();
    selectFolder(news);
    ASSERT_TRUE(refreshWithF5());
    // Refreshing News first stores its items. F5 on the Library (-1) then includes Stall, whose
    // request the server holds.
    selectFolder(-1);
    focusList();
    press(WXK_F5);
    ASSERT_TRUE(pumpUntil([&] { return feeds.stalled(); }, 5s));
    const auto closing = std::chrono::steady_clock::now();
    closeFrame();
    EXPECT_FALSE(frame);
    // Closing must not wait for the held request.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 5s);

    Prefs::instance().loadFrom(zandrel::makeDataFilePath("zandrel.ini"));
    openFrame();
    // The second start still finds News's stored items, while Stall stayed empty.
    EXPECT_EQ(treeText(news), "News (5)");
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(stall), 0);
}

TEST_F(MainFrameRefreshTest, ShiftF5RefreshesTheShownChannelOnceAndEnds)
{
    openFrame();
    selectFolder(news);
    list()->SelectChannel(alpha);
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == alpha; }, 5s));
    focusList();
    std::set<channel_id_t> seenUpdating;
    press(WXK_F5, wxMOD_SHIFT);
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (updatingRow(alpha))
                seenUpdating.insert(alpha);
            // Requiring a sighting of "Updating" stops the wait from ending before the refresh has
            // even started.
            return !seenUpdating.empty() && !frame->IsRefreshing();
        },
        10s));
    EXPECT_EQ(feeds.http.hits("/a.xml"), 1);
    // Only the shown channel is fetched, even though Beta is in the same folder.
    EXPECT_EQ(feeds.http.hits("/b.xml"), 0);
    // Announced once, finished once: the row shows its time again.
    EXPECT_FALSE(updatingRow(alpha)) << list()->rowText(alpha).secondLine;
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(alpha), 2);
    EXPECT_TRUE(frame->commandEnabled(kCmdRefresh));
}

TEST_F(MainFrameRefreshTest, DeletingFromTheHeadlinePaneUpdatesEveryView)
{
    openFrame();
    selectFolder(news);
    ASSERT_TRUE(refreshWithF5());
    focusList();
    press('T', wxMOD_CONTROL);
    ASSERT_TRUE(pumpUntil([&] { return frame->tickerManager().isRunning(); }, 3s));
    ASSERT_TRUE(
        pumpUntil([&] { return frame->tickerManager().ticker()->GetStrip().items().size() == 5; }, 5s));
    list()->SelectChannel(alpha);
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == alpha; }, 5s));

    // The pane's tool bar button, as it sends it.
    DialogCounter dialogs;
    // The event goes to the headline pane rather than the frame, as the pane's own tool bar button
    // would send it.
    wxQueueEvent(frame->GetHeadlineUi(), new wxCommandEvent(wxEVT_MENU, wxIdForCommand(kCmdDeleteChannel)));
    ASSERT_TRUE(pumpUntil([&] { return !frame->GetDatabase()->is_channel_in_folder(alpha, news); }, 5s));
    pumpFor(200ms);
    EXPECT_EQ(dialogs.titles.size(), 1u);
    EXPECT_EQ(list()->rows(), (std::vector<channel_id_t>{beta, missing}));
    // Three items: Beta's three, plus none from Missing.
    EXPECT_EQ(treeText(news), "News (3)");
    EXPECT_EQ(frame->shownChannel(), -1);
    EXPECT_TRUE(
        pumpUntil([&] { return frame->tickerManager().ticker()->GetStrip().items().size() == 3; }, 5s));
    // Still in the library: the library's counts stay.
    EXPECT_EQ(frame->countsText(), "Channels: 4, unread items: 5");
}

TEST_F(MainFrameRefreshTest, HiddenBarsStayHiddenAtTheNextStart)
{
    openFrame();
    ASSERT_TRUE(frame->mainToolBar()->IsShown());
    // The menu command toggles the main tool bar. The status bar's check must stay on.
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, wxIdForCommand(kCmdViewToolbar)));
    ASSERT_TRUE(pumpUntil([&] { return !frame->mainToolBar()->IsShown(); }, 2s));
    EXPECT_EQ(frame->commandRule(kCmdViewToolbar).checked, false);
    EXPECT_EQ(frame->commandRule(kCmdViewStatusBar).checked, true);
    closeFrame();
    // Reloading the ini file before the next start makes the second frame read the stored
    // visibility.
    Prefs::instance().loadFrom(zandrel::makeDataFilePath("zandrel.ini"));
    openFrame();
    EXPECT_FALSE(frame->mainToolBar()->IsShown());
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
}

TEST_F(MainFrameRefreshTest, F5InTheLibraryTreeRefreshesTheWholeLibrary)
{
    // Released before anything runs, so the stall route answers at once and the refresh can end.
    feeds.release(); // the slow feed answers at once here
    openFrame();
    selectFolder(news);
    frame->GetLibraryTree()->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return frame->GetLibraryTree()->HasFocus(); }, 2s));
    press(WXK_F5);
    // The wait needs both Stall's single hit and the end of the refresh. Stall's hit shows that F5
    // in the tree covered the whole library.
    ASSERT_TRUE(pumpUntil([&] { return feeds.http.hits("/stall.xml") == 1 && !frame->IsRefreshing(); }, 10s));
    for (const char *path : {"/a.xml", "/b.xml", "/missing.xml"})
        EXPECT_EQ(feeds.http.hits(path), 1) << path;
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(stall), 1);
}

TEST_F(MainFrameRefreshTest, FolderCommandsFromTheTreeAndTheMenus)
{
    openFrame();
    selectFolder(news);
    // New Folder below the selected one.
    {
        // The hook fills the New Folder dialog as a user would: it sets the name and ticks the box
        // that places the folder below the selected one. ASSERT inside the lambda only leaves the
        // lambda on failure.
        DialogCounter dialogs([](wxDialog *dialog) {
            auto *newFolder = dynamic_cast<CNewLibDirDialog *>(dialog);
            ASSERT_NE(newFolder, nullptr);
            newFolder->nameControl()->ChangeValue("World");
            newFolder->addToParentControl()->SetValue(true);
        });
        wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, wxIdForCommand(kCmdNewFolder)));
        // The scope ends only after the dialog has been answered, so the hook is still registered
        // while it runs.
        ASSERT_TRUE(pumpUntil([&] { return !dialogs.titles.empty(); }, 3s));
        pumpFor(100ms);
    }
    folder_ids_t below;
    frame->GetDatabase()->get_folder_tree(news, below);
    // get_folder_tree returns the folder itself together with those below it, so two entries means
    // exactly one new folder.
    ASSERT_EQ(below.size(), 2u) << "News and the new folder";
    below.erase(news);
    const folder_id_t world = *below.begin();
    ZdbFolder record;
    ASSERT_TRUE(frame->GetDatabase()->get_folder(world, record));
    EXPECT_EQ(record.get_name(), "World");
    // The lineage of a child of News is "/" + the id of News + "/". For example, News with id 1
    // gives "/1/".
    EXPECT_EQ(record.get_lineage(), "/" + std::to_string(news) + "/");
    EXPECT_TRUE(frame->GetLibraryTree()->itemOf(world).IsOk());

    // Del in the tree deletes the selected folder after one question.
    selectFolder(slow);
    frame->GetLibraryTree()->SetFocus();
    ASSERT_TRUE(pumpUntil([&] { return frame->GetLibraryTree()->HasFocus(); }, 2s));
    DialogCounter dialogs;
    press(WXK_DELETE);
    ASSERT_TRUE(pumpUntil([&] { return !frame->GetLibraryTree()->itemOf(slow).IsOk(); }, 3s));
    EXPECT_EQ(dialogs.titles.size(), 1u);
    // The folder record is gone, and the frame moved its selection off it.
    EXPECT_FALSE(frame->GetDatabase()->get_folder(slow, record));
    EXPECT_NE(frame->currentFolder(), slow);
    ZdbChannel kept;
    EXPECT_TRUE(frame->GetDatabase()->get_channel(stall, kept)) << "its channel stays in the library";
}

TEST_F(MainFrameRefreshTest, ClearLibraryEmptiesEveryCount)
{
    openFrame();
    selectFolder(news);
    ASSERT_TRUE(refreshWithF5());
    ASSERT_EQ(frame->trayIconIndex(), 1);
    DialogCounter dialogs;
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, wxIdForCommand(kCmdClearLibrary)));
    // Clearing empties the items but keeps all four channels.
    ASSERT_TRUE(pumpUntil([&] { return frame->countsText() == "Channels: 4, unread items: 0"; }, 3s));
    EXPECT_EQ(dialogs.titles.size(), 1u);
    // A folder with no unread items shows its name without a count.
    EXPECT_EQ(treeText(news), "News");
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(alpha), 0);
    EXPECT_TRUE(pumpUntil([&] { return frame->trayTip() == "Zandrel" && frame->trayIconIndex() == 0; }, 2s));
    EXPECT_FALSE(frame->commandEnabled(kCmdClearLibrary)) << "nothing left to clear";
}

TEST_F(MainFrameRefreshTest, CopiedChannelsArePastedIntoAFolderButNotIntoTheLibrary)
{
    openFrame();
    selectFolder(news);
    list()->SelectChannel(alpha);
    focusList();
    // Paste is disabled until a channel selection is on the clipboard.
    EXPECT_FALSE(frame->commandEnabled(kCmdEditPaste)) << "nothing on the clipboard yet";
    press('C', wxMOD_CONTROL);
    ASSERT_TRUE(pumpUntil([&] { return CChannelSelection::isOnClipboard(); }, 3s));

    selectFolder(slow);
    focusList();
    ASSERT_TRUE(frame->commandEnabled(kCmdEditPaste));
    press('V', wxMOD_CONTROL);
    ASSERT_TRUE(pumpUntil([&] { return frame->GetDatabase()->is_channel_in_folder(alpha, slow); }, 3s));
    // Pasting adds Alpha to Slow. The list shows it before Stall.
    EXPECT_EQ(list()->rows(), (std::vector<channel_id_t>{alpha, stall}));

    // On the Library a paste has nothing to do and is not offered.
    selectFolder(-1);
    focusList();
    EXPECT_FALSE(frame->commandEnabled(kCmdEditPaste));
    press('V', wxMOD_CONTROL);
    pumpFor(100ms);
    // Nothing is added for the Library id (-1).
    EXPECT_FALSE(frame->GetDatabase()->is_channel_in_folder(alpha, -1));
}

TEST_F(MainFrameRefreshTest, DelAnsweredNoKeepsTheChannelAndItsPage)
{
    openFrame();
    selectFolder(news);
    list()->SelectChannel(beta);
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == beta; }, 5s));
    focusList();
    {
        struct Refuse : wxModalDialogHook {
            Refuse() { Register(); }
            ~Refuse() override { Unregister(); }
            int asked = 0;
            // The comma expression counts the question and then answers Cancel, as if the user had
            // pressed No.
            int Enter(wxDialog *) override { return ++asked, wxID_CANCEL; }
            void Exit(wxDialog *) override {}
        } refuse;
        press(WXK_DELETE);
        pumpFor(200ms);
        EXPECT_EQ(refuse.asked, 1);
    }
    EXPECT_TRUE(frame->GetDatabase()->is_channel_in_folder(beta, news));
    EXPECT_EQ(list()->rows(), (std::vector<channel_id_t>{alpha, beta, missing}));
    // A refused deletion leaves the shown channel on the page.
    EXPECT_EQ(frame->shownChannel(), beta) << "the page still shows it";
}

TEST_F(MainFrameRefreshTest, AContinuousScheduleFetchesItsChannelsInAscendingOrderAndStartsAgain)
{
    // The schedule is stored in Prefs before the frame opens, so the frame starts with it.
    ScheduleSettings schedule = Prefs::instance().schedule();
    schedule.setWhen(ScheduleSettings::whenContinuously);
    schedule.setWhat(ScheduleSettings::whatFolder);
    schedule.setFolder(news);
    schedule.setContPause(1);
    ASSERT_TRUE(Prefs::instance().setSchedule(schedule));
    openFrame();
    selectFolder(news);
    focusList();
    press(WXK_F5, wxMOD_CONTROL); // Start Schedule
    ASSERT_TRUE(frame->IsScheduleRunning());
    EXPECT_FALSE(frame->commandEnabled(kCmdStartSchedule));
    EXPECT_TRUE(frame->commandEnabled(kCmdStop));

    // Four requests: one pass over News (Alpha, Beta, Missing, which were added in that order) and
    // the first of the next pass. The stall route records nothing, so it cannot appear here.
    ASSERT_TRUE(pumpUntil([&] { return feeds.order().size() >= 4; }, 20s)) << feeds.order().size();
    const std::vector<std::string> order = feeds.order();
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 4),
              (std::vector<std::string>{"/a.xml", "/b.xml", "/missing.xml", "/a.xml"}));
    EXPECT_EQ(feeds.http.hits("/stall.xml"), 0) << "another folder";
    EXPECT_GT(Prefs::instance().schedule().lastRunTime(), 0) << "each run is recorded";

    // Stop ends the schedule: nothing more is fetched.
    pumpUntil([&] { return !frame->IsRefreshing(); }, 5s);
    press(WXK_ESCAPE);
    EXPECT_FALSE(frame->IsScheduleRunning());
    pumpUntil([&] { return !frame->IsRefreshing(); }, 5s);
    const std::size_t fetched = feeds.order().size();
    pumpFor(2500ms);
    // No request in 2.5 s after Stop: the next pass was not started.
    EXPECT_EQ(feeds.order().size(), fetched);
}
