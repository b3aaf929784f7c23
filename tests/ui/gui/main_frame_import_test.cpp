// The main window's roads for adding and editing channels: New Channel with an address on the clipboard,
// the import dialog's request, and Properties from the channel list.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/zk/clipboard.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_feeds.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/main_frame_fixture.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/channel_list_ctrl.h"
#include "ui/channel_prop_dialog.h"
#include "ui/import_dialog.h"
#include "ui/library_tree.h"
#include "ui/menu_builder.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zandrel::test::kRssTitledT;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

// Before the window opens, a fresh database is written in the data folder with a top folder "News"
// that holds the channel "Daily".
class MainFrameImportTest : public zandrel::test::MainFrameFixture {
protected:
    MainFrameImportTest()
    {
        server.serve("/rss", kRssTitledT);
        Zdb db(zandrel::makeDataFilePath("zandrel.db").string());
        db.recreate();
        news = db.add_folder(-1, "News");
        daily = db.add_new_channel("Daily", "http://127.0.0.1:9/daily");
        db.add_folder_channel(news, daily);
    }
    // Derived members are still alive while this destructor body runs. Closing here stops the
    // window before the server is destroyed, and the base destructor then finds no frame left to
    // close.
    ~MainFrameImportTest() override { closeFrame(); }

    void openFrame()
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::openFrame({}));
        // Selecting News makes it the current folder that New Channel and the channel list use.
        selectFolder(news);
    }

    // Returns the import dialog's status label as UTF-8 text.
    std::string status()
    {
        return wxDynamicCast(frame->importDialog()->FindWindow(CImportDialog::kIdStatus), wxStaticText)
            ->GetLabelText()
            .utf8_string();
    }

    zandrel::test::LocalHttpServer server;
    folder_id_t news = -1;
    channel_id_t daily = -1;
};

} // namespace

TEST_F(MainFrameImportTest, NewChannelWithAnAddressOnTheClipboardAddsItToTheCurrentFolderAndFetchesIt)
{
    openFrame();
    bool clipboardWorks = false;
    try {
        // Without a usable clipboard, setText fails or throws, and the test is skipped.
        zandrel::Clipboard clipboard;
        clipboardWorks = clipboard.setText(server.url("/rss"));
    } catch (const std::exception &) {
    }
    if (!clipboardWorks)
        GTEST_SKIP() << "no clipboard on this display";

    // New Channel opens the dialog with the clipboard address, which is then tested like a typed
    // one.
    command(kCmdNewChannel);
    CImportDialog *dialog = frame->importDialog();
    ASSERT_TRUE(dialog->IsShown());
    ASSERT_TRUE(pumpUntil([&] { return status() == "Ready to import"; }, 6s));
    wxCommandEvent add(wxEVT_BUTTON, CImportDialog::kIdAdd);
    dialog->GetEventHandler()->ProcessEvent(add);

    CChannelListCtrl *list = frame->GetChannelListView()->list();
    // Two rows means Daily plus the new channel, and the database confirms that both are in News.
    ASSERT_TRUE(pumpUntil([&] { return list->rows().size() == 2; }, 3s));
    Zdb *db = frame->GetDatabase();
    channel_ids_t inNews;
    db->get_channels(news, inNews);
    ASSERT_EQ(inNews.size(), 2u);
    // The new channel is refreshed at once: a second download after the dialog's test.
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/rss") == 2; }, 6s));
}

TEST_F(MainFrameImportTest, FolderPageImportsATreeUnderANewTopFolder)
{
    openFrame();
    zandrel::test::TempDir tree;
    zandrel::test::writeFile(
        tree / "sub/one.qelx",
        "<?xml version=\"1.0\"?><parsedef url=\"http://127.0.0.1:9/\" name=\"One\"><rules>"
        "<start><table/></start><headline><td/></headline></rules></parsedef>");
    // The folder holds one channel file in a subfolder, and it is imported under a new top folder
    // named "Imported".
    CImportDialog *dialog = frame->importDialog();
    dialog->Show();
    dialog->SelectPage(CImportDialog::kPageFolder);
    wxDynamicCast(dialog->FindWindow(CImportDialog::kIdFolderPath), wxTextCtrl)
        ->SetValue(toWxText(tree.path().string()));
    wxDynamicCast(dialog->FindWindow(CImportDialog::kIdNewFolderName), wxTextCtrl)->SetValue("Imported");
    wxCommandEvent import(wxEVT_BUTTON, CImportDialog::kIdImportFolder);
    dialog->GetEventHandler()->ProcessEvent(import);

    CLibraryTree *libraryTree = frame->GetLibraryTree();
    // This waits for two top-level folders, News and the new one, and for the tree to have an item
    // for the second.
    ASSERT_TRUE(pumpUntil(
        [&] {
            ZdbFolders top;
            frame->GetDatabase()->get_folders_at_level(0, top);
            return top.size() == 2 && libraryTree->itemOf(top[1].get_fid()).IsOk();
        },
        5s));
    // Two channels means Daily plus the one read from one.qelx.
    EXPECT_EQ(frame->GetDatabase()->channel_count(), 2);
}

// A channel added by an import is fetched through the same road as F5: the window counts it as a
// refresh (Stop offered, status and tray busy) and Stop ends it.
TEST_F(MainFrameImportTest, AnImportedChannelIsFetchedThroughTheRefreshRoad)
{
    // The flag lives in a shared_ptr so that the handler, which runs on the server's thread, holds
    // its own reference. The handler waits at most 2000 × 10 ms = 20 s for the release.
    auto release = std::make_shared<std::atomic<bool>>(false);
    server.server().Get("/stalled", [release](const httplib::Request &, httplib::Response &response) {
        for (int i = 0; i < 2000 && !*release; ++i)
            std::this_thread::sleep_for(10ms);
        response.set_content(kRssTitledT, "text/xml");
    });
    openFrame();
    zandrel::test::TempDir files;
    const auto channelFile = files / "stalled.qelx";
    // The channel file points at /stalled, so its first fetch hangs on the server.
    zandrel::test::writeFile(channelFile, "<?xml version=\"1.0\"?><parsedef url=\"" + server.url("/stalled") +
                                              "\" name=\"Stalled\"><rules><start><table/></start>"
                                              "<headline><td/></headline></rules></parsedef>");
    CImportDialog *dialog = frame->importDialog();
    dialog->Show();
    dialog->SelectPage(CImportDialog::kPageFile);
    wxDynamicCast(dialog->FindWindow(CImportDialog::kIdFilePath), wxTextCtrl)
        ->SetValue(toWxText(channelFile.string()));
    wxCommandEvent import(wxEVT_BUTTON, CImportDialog::kIdImportFile);
    dialog->GetEventHandler()->ProcessEvent(import);

    // Once the request has arrived, the fetch is counted as a refresh and Stop is enabled.
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/stalled") == 1; }, 5s));
    EXPECT_TRUE(frame->IsRefreshing());
    EXPECT_TRUE(frame->commandEnabled(kCmdStop));
    command(kCmdStop);
    // Stop must end the refresh while the server is still holding its reply.
    EXPECT_TRUE(pumpUntil([&] { return !frame->IsRefreshing(); }, 5s)) << "Stop did not end the fetch";
    *release = true;
}

TEST_F(MainFrameImportTest, PropertiesFromTheChannelListRenameTheChannel)
{
    openFrame();
    CChannelListCtrl *list = frame->GetChannelListView()->list();
    ASSERT_EQ(list->rows(), std::vector<channel_id_t>{daily});
    list->SelectChannel(daily);
    // The answer renames the channel in the properties dialog's title field and confirms with OK.
    zandrel::test::ModalAnswer answer([](wxDialog &dialog) {
        wxDynamicCast(dialog.FindWindow(CChannelPropDialog::kIdTitle), wxTextCtrl)->SetValue("Morning");
        zandrel::test::clickId(dialog, wxID_OK);
    });
    wxCommandEvent properties(wxEVT_MENU, wxIdForCommand(kCmdChannelProperties));
    // The Properties command goes to the channel list's handler, the way the list's own menu sends
    // it.
    list->GetEventHandler()->ProcessEvent(properties);
    EXPECT_TRUE(answer.answered());
    ZdbChannel stored;
    ASSERT_TRUE(frame->GetDatabase()->get_channel(daily, stored));
    EXPECT_EQ(stored.get_name(), "Morning");
    // The rename through the dialog also sets the stored flag that get_name_prot reads.
    EXPECT_TRUE(stored.get_name_prot());
}
