// The main window on a prepared library: the tree, the list, the banner and the headline page working
// together as the user clicks, plus start-up on a damaged database and on the older library files.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/main_frame_fixture.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/channel_banner.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/logic/library_tree_model.h"
#include "ui/menu_builder.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/mstream.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
namespace fs = std::filesystem;

// A 16 x 16 red PNG, used as favicon and logo.
ZdbBytes pngBytes()
{
    // The PNG handler is registered only when it is absent, because SaveFile to PNG needs it and
    // adding it twice would list it twice.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler());
    wxImage image(16, 16);
    // Fills every pixel of the 16 x 16 image with one colour.
    image.SetRGB(wxRect(0, 0, 16, 16), 200, 30, 30);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The buffer is sized from the stream's length, so CopyTo copies the whole encoded file.
    ZdbBytes bytes(out.GetLength());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Answers every modal dialog at once and remembers its title.
class DialogAnswerer : public wxModalDialogHook {
public:
    // The answer is given at construction. With the default OK, every confirmation is accepted.
    explicit DialogAnswerer(int answer = wxID_OK) : answer_(answer) { Register(); }
    ~DialogAnswerer() override { Unregister(); }
    std::vector<std::string> titles;

protected:
    // Every dialog that opens while the answerer exists gets the same answer, and none is shown.
    int Enter(wxDialog *dialog) override
    {
        titles.push_back(dialog->GetTitle().utf8_string());
        return answer_;
    }
    void Exit(wxDialog *) override {}

private:
    int answer_;
};

// Records what the conversion shows on its progress dialog.
class RecordingProgress : public IProgDlg {
public:
    // Holds a reference to the test's vector, so the vector must outlive the progress object the
    // frame makes. Each call adds one string, such as "range 5" or "text 0".
    explicit RecordingProgress(std::vector<std::string> &calls) : calls_(calls) {}
    void Show() override { calls_.push_back("show"); }
    void Hide() override { calls_.push_back("hide"); }
    void SetRange(unsigned total) override { calls_.push_back("range " + std::to_string(total)); }
    void SetPos(unsigned position) override { calls_.push_back("pos " + std::to_string(position)); }
    void Step() override { calls_.push_back("step"); }
    void SetText(int kind) override { calls_.push_back("text " + std::to_string(kind)); }

private:
    std::vector<std::string> &calls_;
};

class MainFrameTest : public zandrel::test::MainFrameFixture {
protected:
    MainFrameTest()
    {
        // Clearing the stored widths and frame position makes each test start with no saved
        // layout. The first-run test depends on the widths starting at -1.
        Prefs::instance().setLibraryPaneWidth(-1);
        Prefs::instance().setChannelPaneWidth(-1);
        Prefs::instance().setFramePos({});
    }
    // Closed before the records its dialogs write into go.
    ~MainFrameTest() override { closeFrame(); }

    fs::path dataFile(const char *name) const { return zandrel::makeDataFilePath(name); }

    // News (expanded) with World below it; a channel with items in each; one channel in the library only.
    void prepareLibrary()
    {
        // Counts as built here: Daily Planet has 3 items, Globe 2 and Loose 1, so Library (6).
        // News (5) counts Daily's 3 plus World's Globe with 2, and Sport has no channels.
        Zdb db(dataFile("zandrel.db").string());
        db.recreate();
        news = db.add_folder(-1, "News");
        world = db.add_folder(news, "World");
        sport = db.add_folder(-1, "Sport");
        daily = addChannel(db, "Daily Planet", {"First story", "Second story", "Third story"});
        globe = addChannel(db, "Globe", {"Far away", "Further"});
        loose = addChannel(db, "Loose", {"Alone"});
        db.add_folder_channel(news, daily);
        db.add_folder_channel(world, globe);
        db.set_expanded(news, true);
        ZdbChannel record;
        db.get_channel(daily, record);
        record.set_descr("News from the city");
        // The logo and icon bytes are the same red PNG, so the banner has a logo to decode.
        record.set_logo(pngBytes());
        record.set_icon(pngBytes());
        record.set_icon_mime_type("image/png");
        record.set_published(1170493507);
        db.update(record);
    }
    channel_id_t addChannel(Zdb &db, const std::string &name, const std::vector<std::string> &titles)
    {
        const channel_id_t cid = db.add_new_channel(name, "http://example.com/" + name);
        // Titles go in reverse with decreasing times. For Daily, "Third story" gets 1170000000 and
        // the lowest id, and "First story" gets 1169999998 and the highest id. The page, oldest
        // first, therefore lists the ids in descending order.
        std::time_t time = 1170000000;
        // Inserted newest first, so that the page's order (oldest first) differs from the id order.
        for (auto it = titles.rbegin(); it != titles.rend(); ++it)
            db.insert(ZdbItem(cid, *it, "", "http://example.com/" + *it, time--), cid);
        return cid;
    }

    void openFrame()
    {
        CMainFrame::Options options;
        // The dialogs are replaced with recorders. A start-up problem is answered from
        // startWithNewLibrary, where false stands for Quit.
        options.dialogs.showDatabaseError = [this](wxWindow *, const ZdbException &error) {
            databaseErrors.push_back(error.what());
        };
        options.dialogs.askStartUpProblem = [this](wxWindow *, const StartUpProblem &problem) {
            startUpProblems.push_back(problem);
            return startWithNewLibrary;
        };
        options.dialogs.makeProgress = [this](wxWindow *) {
            return std::make_unique<RecordingProgress>(progress);
        };
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::openFrame(std::move(options)));
        pumpFor(200ms);
    }

    ChannelBanner *banner() { return frame->GetHeadlineView()->banner(); }
    std::string itemsOf(channel_id_t cid)
    {
        ZdbItems items;
        frame->GetDatabase()->get_items(cid, items);
        // Sorting by time matches the page's oldest-first order. The ids are joined with commas,
        // as pageItems() is compared with them.
        std::sort(items.begin(), items.end(),
                  [](const ZdbItem &a, const ZdbItem &b) { return a.get_time() < b.get_time(); });
        std::string ids;
        for (const ZdbItem &item : items)
            ids += (ids.empty() ? "" : ",") + std::to_string(item.get_iid());
        return ids;
    }
    // Clicks the channel's row with the mouse.
    void clickChannel(channel_id_t cid)
    {
        const int row = list()->rowOf(cid);
        ASSERT_GE(row, 0);
        // x is 60 and y is the middle of the row. For example, row 2 with a row height of 20 gives
        // y = 50. The simulator needs screen coordinates, hence ClientToScreen.
        const wxPoint point(60, row * list()->rowHeight() + list()->rowHeight() / 2);
        wxUIActionSimulator mouse;
        mouse.MouseMove(list()->ClientToScreen(point));
        pumpFor(100ms);
        mouse.MouseClick();
        ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == cid; }, 5s));
        ASSERT_TRUE(
            pumpUntil([&] { return frame->GetHeadlineUi()->isPageLoaded() && !pageItems().empty(); }, 10s));
    }

    std::vector<std::string> databaseErrors;
    std::vector<StartUpProblem> startUpProblems;
    // false answers the start-up question with Quit, true with a new library.
    bool startWithNewLibrary = false;
    std::vector<std::string> progress;
    folder_id_t news = -1, world = -1, sport = -1;
    channel_id_t daily = -1, globe = -1, loose = -1;
};

TEST_F(MainFrameTest, FirstRunCreatesTheDatabaseAndSplitsTheWidthInThirds)
{
    openFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(fs::exists(dataFile("zandrel.db")));
    EXPECT_EQ(treeText(-1), "Library");
    ASSERT_TRUE(pumpUntil([&] { return Prefs::instance().libraryPaneWidth() > 0; }, 3s));
    const std::vector<int> widths = frame->paneWidths();
    ASSERT_EQ(widths.size(), 3u);
    // The first two widths are within 2 pixels of each other, and the third within 12 of the
    // second.
    EXPECT_NEAR(widths[0], widths[1], 2);
    EXPECT_NEAR(widths[1], widths[2], 12);
    // Both stored widths become positive and equal after the first layout.
    EXPECT_EQ(Prefs::instance().libraryPaneWidth(), Prefs::instance().channelPaneWidth());
}

TEST_F(MainFrameTest, TreeAndListShowTheLibrary)
{
    prepareLibrary();
    openFrame();
    EXPECT_EQ(treeText(-1), "Library (6)");
    EXPECT_EQ(treeText(news), "News (5)");
    EXPECT_EQ(treeText(world), "World (2)");
    EXPECT_EQ(treeText(sport), "Sport");
    CLibraryTree *tree = frame->GetLibraryTree();
    EXPECT_TRUE(tree->IsBold(tree->itemOf(news)));
    EXPECT_FALSE(tree->IsBold(tree->itemOf(sport)));
    EXPECT_TRUE(tree->IsExpanded(tree->itemOf(news)));
    // The whole library: every channel in the order it was added.
    EXPECT_EQ(list()->rows(), (std::vector<channel_id_t>{daily, globe, loose}));
    selectFolder(news);
    EXPECT_EQ(list()->rows(), std::vector<channel_id_t>{daily});
    // The counts cover the library, not the selected folder.
    EXPECT_EQ(frame->countsText(), "Channels: 3, unread items: 6");
}

TEST_F(MainFrameTest, ClickOnAChannelShowsItsItemsOldestFirstAndTheBanner)
{
    prepareLibrary();
    openFrame();
    clickChannel(daily);
    EXPECT_EQ(pageItems(), itemsOf(daily));
    EXPECT_EQ(banner()->content().title, "Daily Planet");
    EXPECT_EQ(banner()->content().description, "News from the city");
    EXPECT_EQ(banner()->content().unread, 3u);
    EXPECT_EQ(banner()->lines().status, "3 unread items");
    EXPECT_TRUE(banner()->hasLogo());
    // The logo is decoded when it changes, not at every paint or every showing of the same channel.
    ZdbChannel record;
    ASSERT_TRUE(frame->GetDatabase()->get_channel(daily, record));
    // Showing the same record again must not decode the logo a second time, and neither must the
    // repaint.
    frame->GetHeadlineView()->ShowChannelInBanner(record, 3);
    banner()->Refresh();
    pumpFor(100ms);
    EXPECT_EQ(banner()->logoDecodes(), 1u);
    // The banner asked its pane for the height of its four lines.
    ASSERT_TRUE(
        pumpUntil([&] { return frame->GetHeadlineView()->bannerHeight() == banner()->requestedHeight(); }));
    EXPECT_GT(banner()->requestedHeight(), 40);
}

TEST_F(MainFrameTest, LibraryFolderAndLibraryAgainShowsTheChannelAgain)
{
    prepareLibrary();
    openFrame();
    clickChannel(globe);
    selectFolder(news);
    // Each folder keeps its own shown channel. News has none, and returning to the Library brings
    // back Globe.
    EXPECT_EQ(frame->shownChannel(), -1) << "News has no stored channel";
    selectFolder(-1);
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == globe; }, 5s));
    ASSERT_TRUE(pumpUntil([&] { return pageItems() == itemsOf(globe); }, 10s));
    EXPECT_EQ(banner()->content().title, "Globe");
}

TEST_F(MainFrameTest, DeletingAnItemOnThePageLowersEveryCount)
{
    prepareLibrary();
    openFrame();
    selectFolder(news);
    clickChannel(daily);
    // The first id in itemsOf is the oldest item, the one the page lists first.
    const std::string first = itemsOf(daily).substr(0, itemsOf(daily).find(','));
    // A page link of the form "do:del:<id>" deletes that item, as clicking its link on the page
    // would.
    frame->GetHeadlineUi()->OnBeforeNavigate("do:del:" + first);
    ASSERT_TRUE(pumpUntil([&] { return banner()->content().unread == 2u; }, 5s));
    // Each view loses one: Daily drops from 3 to 2, so News goes to 4 and the Library to 5.
    EXPECT_EQ(treeText(news), "News (4)");
    EXPECT_EQ(treeText(-1), "Library (5)");
    EXPECT_EQ(frame->countsText(), "Channels: 3, unread items: 5");
    EXPECT_EQ(frame->GetDatabase()->items_in_channel(daily), 2);
}

TEST_F(MainFrameTest, CloseAndReopenKeepsFolderChannelWidthsAndSize)
{
    prepareLibrary();
    openFrame();
    selectFolder(world);
    clickChannel(globe);
    frame->SetSize(60, 40, 900, 640);
    pumpFor(300ms);
    // The user drags the first bar: the splitter sets the width and tells its observer.
    frame->splitter()->SetColumnWidth(0, 210);
    // Calling the observer by hand stands in for the notification a real drag would send.
    frame->splitter()->GetObserver()->OnColumnResized(210, 0);
    const wxSize size = frame->GetSize();
    closeFrame();
    ASSERT_FALSE(frame);
    EXPECT_EQ(Prefs::instance().libraryPaneWidth(), 210);

    // Reloading the ini file makes the next frame read what the close stored.
    Prefs::instance().loadFrom(dataFile("zandrel.ini"));
    openFrame();
    EXPECT_EQ(frame->currentFolder(), world);
    EXPECT_EQ(frame->GetLibraryTree()->GetCurrentFolderId(), world);
    ASSERT_TRUE(pumpUntil([&] { return frame->shownChannel() == globe; }, 5s));
    ASSERT_TRUE(
        pumpUntil([&] { return frame->paneWidths().size() == 3 && frame->paneWidths()[0] == 210; }, 3s));
    EXPECT_EQ(frame->GetSize(), size);
}

TEST_F(MainFrameTest, ExpandedFoldersAreRemembered)
{
    prepareLibrary();
    openFrame();
    CLibraryTree *tree = frame->GetLibraryTree();
    tree->Collapse(tree->itemOf(news));
    pumpFor(100ms);
    closeFrame();
    {
        // The scope closes this connection before the frame opens the database again.
        Zdb db(dataFile("zandrel.db").string());
        db.open();
        ZdbFolder folder;
        ASSERT_TRUE(db.get_folder(news, folder));
        EXPECT_FALSE(folder.get_exp());
    }
    openFrame();
    EXPECT_FALSE(frame->GetLibraryTree()->IsExpanded(frame->GetLibraryTree()->itemOf(news)));
}

TEST_F(MainFrameTest, ADatabaseOfRandomBytesIsReportedAndLeftAloneOrSetAside)
{
    std::string bytes(8192, '\0');
    // A fixed seed gives the same 8192 bytes on every run.
    std::mt19937 random(14);
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    zandrel::test::writeFile(dataFile("zandrel.db"), bytes);
    // The library's own files (the web engine's folder beside them is not the library's).
    const auto libraryFiles = [this] {
        return std::count_if(fs::directory_iterator(dataFile("")), fs::directory_iterator(),
                             [](const fs::directory_entry &entry) {
                                 return entry.path().filename().string().starts_with("zandrel.db");
                             });
    };
    const auto before = libraryFiles();
    openFrame();
    ASSERT_EQ(startUpProblems.size(), 1u);
    EXPECT_TRUE(startUpProblems[0].offersNewLibrary);
    EXPECT_NE(startUpProblems[0].message.find(dataFile("zandrel.db").string()), std::string::npos);
    EXPECT_TRUE(databaseErrors.empty()) << "no developer detail";
    // With startWithNewLibrary false, the answer is Quit, and the frame goes away by itself.
    EXPECT_TRUE(pumpUntil([&] { return !frame; }, 5s)) << "Quit ends the program";
    EXPECT_EQ(zandrel::test::readFile(dataFile("zandrel.db")), bytes);
    EXPECT_EQ(libraryFiles(), before) << "no journal, WAL or new database beside it";

    // The next start, and the other choice: the file is renamed beside itself and a new library opens.
    startUpProblems.clear();
    // The second start answers with a new library. The damaged file is then kept under the
    // ".damaged" name with its bytes unchanged.
    startWithNewLibrary = true;
    openFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(startUpProblems.size(), 1u);
    EXPECT_TRUE(frame->isLibraryLoaded());
    EXPECT_EQ(zandrel::test::readFile(dataFile("zandrel.db.damaged")), bytes);
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 0);
}

TEST_F(MainFrameTest, OlderLibraryIsConvertedAtFirstStart)
{
    fs::copy_file(ZANDREL_TEST_DATA "/older_library.xml", dataFile("ZandrelLibrary.xml"));
    fs::copy_file(ZANDREL_TEST_DATA "/older_content.xml", dataFile("ZandrelContent.xml"));
    fs::copy_file(ZANDREL_TEST_DATA "/older_history.xml", dataFile("ZandrelHistory.xml"));
    openFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(databaseErrors.empty());
    EXPECT_TRUE(fs::exists(dataFile("zandrel.db")));
    EXPECT_FALSE(frame->isLoading());
    // The conversion reports its progress: it starts with text kind 0, shows the dialog at some
    // point and ends by hiding it.
    ASSERT_GE(progress.size(), 4u);
    EXPECT_EQ(progress[0], "text 0") << "Loading library...";
    EXPECT_NE(std::find(progress.begin(), progress.end(), "show"), progress.end());
    EXPECT_EQ(progress.back(), "hide");
    EXPECT_GT(frame->GetLibraryTree()->GetCount(), 1u) << "the converted folders are in the tree";
    // The converted library leaves the Library view with at least one channel.
    EXPECT_FALSE(list()->rows().empty() && frame->currentFolder() == -1);
}

TEST_F(MainFrameTest, ATruncatedOlderLibraryLeavesNoDatabaseOrStartsAnEmptyOne)
{
    const std::string whole = zandrel::test::readFile(ZANDREL_TEST_DATA "/older_library.xml");
    // Cut at half its length, so the XML cannot be parsed as a whole.
    const std::string truncated = whole.substr(0, whole.size() / 2);
    zandrel::test::writeFile(dataFile("ZandrelLibrary.xml"), truncated);
    openFrame();
    EXPECT_TRUE(pumpUntil([&] { return !frame; }, 5s)) << "Quit ends the program";
    ASSERT_EQ(startUpProblems.size(), 1u);
    EXPECT_NE(startUpProblems[0].message.find(dataFile("ZandrelLibrary.xml").string()), std::string::npos);
    EXPECT_FALSE(fs::exists(dataFile("zandrel.db")));
    EXPECT_TRUE(fs::exists(dataFile("ZandrelLibrary.xml"))) << "the next start tries again";

    startWithNewLibrary = true;
    openFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isLibraryLoaded());
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 0);
    EXPECT_EQ(zandrel::test::readFile(dataFile("ZandrelLibrary.xml")), truncated) << "kept as it was";
}

TEST_F(MainFrameTest, AContentFileCutShortStillConvertsTheLibrary)
{
    fs::copy_file(ZANDREL_TEST_DATA "/older_library.xml", dataFile("ZandrelLibrary.xml"));
    const std::string content = zandrel::test::readFile(ZANDREL_TEST_DATA "/older_content.xml");
    // Losing the last 30 bytes of the content file must not stop the conversion or raise a
    // start-up problem.
    zandrel::test::writeFile(dataFile("ZandrelContent.xml"), content.substr(0, content.size() - 30));
    openFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(startUpProblems.empty());
    EXPECT_TRUE(frame->isLibraryLoaded());
    EXPECT_GT(frame->GetDatabase()->channel_count(), 0);
}

TEST_F(MainFrameTest, FolderNamesAreEditedWithoutTheirCount)
{
    prepareLibrary();
    openFrame();
    CLibraryTree *tree = frame->GetLibraryTree();
    // "Library" cannot be renamed.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, tree->itemOf(-1));
    // Processing the event directly runs the tree's handler, which vetoes renaming the Library.
    tree->ProcessWindowEvent(begin);
    EXPECT_FALSE(begin.IsAllowed());
    // A folder's editor starts from its name alone; the new name comes back with the count.
    wxTreeEvent edit(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, tree->itemOf(news));
    tree->ProcessWindowEvent(edit);
    EXPECT_TRUE(edit.IsAllowed());
    // While the editor is open, the label is the name without its " (5)".
    EXPECT_EQ(treeText(news), "News");
    wxTreeEvent end(wxEVT_TREE_END_LABEL_EDIT, tree, tree->itemOf(news));
    end.SetLabel("Headlines");
    tree->ProcessWindowEvent(end);
    pumpFor(100ms);
    // The count comes back after the new name, and the name alone is stored.
    EXPECT_EQ(treeText(news), "Headlines (5)");
    ZdbFolder folder;
    ASSERT_TRUE(frame->GetDatabase()->get_folder(news, folder));
    EXPECT_EQ(folder.get_name(), "Headlines");
}

TEST_F(MainFrameTest, ChannelsDroppedOnAFolderAreAddedToIt)
{
    prepareLibrary();
    openFrame();
    CLibraryTree *tree = frame->GetLibraryTree();
    tree->dropChannels(tree->itemOf(sport), {loose, globe});
    pumpFor(100ms);
    // Three: Loose's 1 plus Globe's 2.
    EXPECT_EQ(treeText(sport), "Sport (3)");
    EXPECT_TRUE(frame->GetDatabase()->is_channel_in_folder(loose, sport));
    // Dropping on "Library" changes nothing: every channel is there already.
    tree->dropChannels(tree->itemOf(-1), {daily});
    EXPECT_EQ(treeText(-1), "Library (6)");
    // Still three channels: dropping on the Library adds no copies.
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 3);
}

TEST_F(MainFrameTest, DeleteKeyRemovesTheSelectedChannelFromTheFolder)
{
    prepareLibrary();
    openFrame();
    selectFolder(news);
    clickChannel(daily);
    DialogAnswerer answerer(wxID_OK);
    // A key-down event processed directly on the list, with no simulator and no focus needed.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = WXK_DELETE;
    list()->ProcessWindowEvent(key);
    pumpFor(200ms);
    EXPECT_EQ(answerer.titles.size(), 1u) << "the deletion was confirmed";
    EXPECT_TRUE(list()->rows().empty());
    EXPECT_FALSE(frame->GetDatabase()->is_channel_in_folder(daily, news));
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 3) << "still in the library";
    // Two: World's Globe still counts under News.
    EXPECT_EQ(treeText(news), "News (2)");
    EXPECT_EQ(frame->shownChannel(), -1);
}

// A close (the tray's Exit, a signal) while the channel properties are open: the dialog is cancelled, and
// the window stays until the code that opened the dialog has returned, then goes by itself.
TEST_F(MainFrameTest, ACloseWhileAModalDialogRunsCancelsItAndWaitsForIt)
{
    prepareLibrary();
    openFrame();
    selectFolder(news);
    clickChannel(daily);
    bool closeAsked = false;
    bool stayedWhileTheDialogRan = false;
    // The callback runs while the properties dialog is open. It asks the frame to close and pumps
    // events inside the dialog's loop, then records whether the frame was still there and closing.
    zandrel::test::ModalAnswer answer([&](wxDialog &) {
        frame->Close();
        closeAsked = true;
        // Events go on inside the dialog: the window must not go under it.
        pumpFor(300ms);
        stayedWhileTheDialogRan = frame && frame->isClosing();
    });
    wxUIActionSimulator keys;
    // Alt+Enter opens the channel's properties.
    keys.Char(WXK_RETURN, wxMOD_ALT); // Properties
    EXPECT_TRUE(pumpUntil([&] { return !frame; }, 10s)) << "the window did not close";
    EXPECT_TRUE(closeAsked) << "no properties dialog";
    EXPECT_TRUE(stayedWhileTheDialogRan);
    EXPECT_FALSE(zandrel::test::findModalDialog());
}

TEST_F(MainFrameTest, FolderIdsAbove32BitsReachTheTree)
{
    prepareLibrary();
    // 5,000,000,000 is above 2^32 = 4,294,967,296, so the id survives only if no layer narrows it
    // to 32 bits.
    const folder_id_t big = 5'000'000'000LL;
    {
        Zdb db(dataFile("zandrel.db").string());
        db.open();
        ZdbLock lock(db);
        // The row is inserted by SQL with an explicit fid, holding ZdbLock, because add_folder
        // would choose the id itself.
        SQLiteStmt insert(db.get_handle(),
                          "INSERT INTO folders (fid, name, type, parent_fid, level, lineage) "
                          "VALUES (?, 'Big', 0, -1, 0, '/')");
        insert.bind(1, static_cast<std::int64_t>(big));
        insert.step();
        db.add_folder_channel(big, loose);
    }
    openFrame();
    CLibraryTree *tree = frame->GetLibraryTree();
    ASSERT_TRUE(tree->itemOf(big).IsOk());
    EXPECT_EQ(tree->folderOf(tree->itemOf(big)), big);
    selectFolder(big);
    EXPECT_EQ(frame->currentFolder(), big);
    EXPECT_EQ(list()->rows(), std::vector<channel_id_t>{loose});
}

TEST_F(MainFrameTest, AHandedOverAddressOpensTheImportDialogAndAnEmptyOneDoesNot)
{
    openFrame();
    // An empty address must not open the dialog.
    frame->PostOpenUrl("");
    pumpFor(200ms);
    EXPECT_FALSE(frame->importDialog()->IsShown());
    frame->PostOpenUrl("http://127.0.0.1:9/feed.xml");
    ASSERT_TRUE(pumpUntil([&] { return frame->importDialog()->IsShown(); }, 3s));
    frame->importDialog()->Hide();
}

TEST_F(MainFrameTest, AnOpenRequestBringsTheWindowBackAndFillsTheRightPage)
{
    zandrel::test::TempDir files;
    zandrel::test::writeFile(files / "three.opml", "<opml/>");
    openFrame();
    CImportDialog *dialog = frame->importDialog();
    struct Case {
        const char *how;
        CommandLineRequest request;
        int page;
    };
    // Three cases: a file while hidden in the tray, and an address and a file while iconized. Each
    // must bring the window back and fill the page that matches the request's kind.
    const Case cases[] = {
        {"hidden",
         {CommandLineRequest::Kind::File, (files / "three.opml").string()},
         CImportDialog::kPageFile},
        {"iconized",
         {CommandLineRequest::Kind::Address, "http://127.0.0.1:9/feed.xml"},
         CImportDialog::kPageUrl},
        {"iconized",
         {CommandLineRequest::Kind::File, (files / "three.opml").string()},
         CImportDialog::kPageFile},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.request.text);
        // "hidden" hides the window, and any other value iconizes it.
        if (std::string(c.how) == "hidden")
            frame->Hide(); // in the tray
        else
            frame->Iconize(true);
        pumpFor(100ms);
        frame->PostOpenRequest({c.request, "test-startup-token_TIME0"});
        ASSERT_TRUE(pumpUntil([&] { return dialog->IsShown() && frame->IsShown(); }, 3s));
        pumpFor(200ms);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_FALSE(frame->IsIconized());
        EXPECT_EQ(dialog->GetCurrentPage(), c.page);
        if (c.page == CImportDialog::kPageFile) {
            auto *path = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(CImportDialog::kIdFilePath));
            ASSERT_NE(path, nullptr);
            // The text field holds the request's text unchanged.
            EXPECT_EQ(path->GetValue().utf8_string(), c.request.text);
        } else {
            auto *url = dynamic_cast<wxTextCtrl *>(dialog->FindWindow(CImportDialog::kIdUrl));
            ASSERT_NE(url, nullptr);
            EXPECT_EQ(url->GetValue().utf8_string(), c.request.text);
        }
        dialog->Hide();
    }
    // Nothing to open, or a refused argument: the window comes forward and no dialog opens.
    for (const CommandLineRequest &request :
         {CommandLineRequest{}, CommandLineRequest{CommandLineRequest::Kind::Refused, "no such file"}}) {
        frame->Hide();
        pumpFor(100ms);
        ASSERT_FALSE(dialog->IsShown());
        frame->PostOpenRequest({request, ""});
        ASSERT_TRUE(pumpUntil([&] { return frame->IsShown(); }, 3s));
        pumpFor(200ms);
        EXPECT_FALSE(dialog->IsShown());
    }
    // Showing the dialog imports nothing by itself.
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 0) << "nothing is imported without the user's OK";
}

TEST_F(MainFrameTest, MinimisingHidesTheWindowOnlyWhileATrayShowsTheIcon)
{
    Prefs::instance().setMinimiseToTray(true);
    openFrame();
    frame->Iconize(true);
    wxIconizeEvent minimised(frame->GetId(), true);
    minimised.SetEventObject(frame);
    frame->ProcessWindowEvent(minimised);
    pumpFor(200ms);
    // The window hides only when a tray is available to show the icon. Otherwise it stays shown.
    EXPECT_EQ(frame->IsShown(), !frame->trayIcon().isAvailable());
    // The tray menu's Show brings it back.
    wxCommandEvent show(wxEVT_MENU, wxIdForCommand(kCmdShowApp));
    frame->ProcessWindowEvent(show);
    pumpFor(200ms);
    EXPECT_TRUE(frame->IsShown());
    // Resets the setting on the shared Prefs instance.
    Prefs::instance().setMinimiseToTray(false);
}

// Shows the main window on the prepared library with a channel open and saves a picture of it, when
// ZANDREL_SCREENSHOT names the PNG file to write (scripts/screenshot-main.sh); skipped otherwise.
TEST_F(MainFrameTest, Screenshot)
{
    const char *target = std::getenv("ZANDREL_SCREENSHOT");
    // Without the variable, or with it empty, the test is skipped.
    if (target == nullptr || *target == '\0')
        GTEST_SKIP() << "set ZANDREL_SCREENSHOT to the PNG file to write";
    prepareLibrary();
    Prefs::instance().setFramePos({20, 20, 1220, 820});
    openFrame();
    selectFolder(news);
    clickChannel(daily);
    pumpFor(1500ms);
    const wxRect area(frame->GetScreenPosition(), frame->GetSize());
    wxBitmap shot(area.GetSize());
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        // Copies the frame's area from the screen. The memory DC is closed at the end of the
        // scope, before the bitmap is saved.
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    EXPECT_TRUE(shot.SaveFile(target, wxBITMAP_TYPE_PNG));
}

} // namespace
