#pragma once
// Opens and closes the real main window in a display test as the program does: created, shown, and left
// to load its library (or fail to) before the test goes on; and the set-up every test of the window shares.
#include "engine/prefs.h"
#include "engine/thread_pool.h"
#include "foundation/data_folder.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/main_frame.h"
#include "ui/menu_builder.h"
#include "ui/panes.h"
#include "ui/res/command_ids.h"

#include <gtest/gtest.h>
#include <wx/weakref.h>

#include <chrono>
#include <string>

namespace zandrel::test {

// Use with ASSERT_NO_FATAL_FAILURE.
inline void openMainFrame(wxWeakRef<CMainFrame> &frame, CMainFrame::Options options)
{
    frame = new CMainFrame(std::move(options));
    ASSERT_TRUE(frame->Create());
    frame->Show();
    ASSERT_TRUE(pumpUntil([&] { return !frame || frame->isLibraryLoaded() || frame->loadFailed(); },
                          std::chrono::seconds(10)));
    // The panes take their widths once the window has settled in its place.
    ASSERT_TRUE(pumpUntil([&] { return !frame || frame->isPlaced(); }, std::chrono::seconds(10)));
}

inline void closeMainFrame(wxWeakRef<CMainFrame> &frame)
{
    if (frame) {
        frame->Close(true);
        pumpUntil([&] { return !frame; }, std::chrono::seconds(10));
    }
}

// A menu command sent to the window as the menu would.
inline void sendCommand(CMainFrame &frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, wxIdForCommand(id));
    frame.ProcessWindowEvent(event);
}

// A display test of the main window: HOME and the data folder in a temporary folder with the preferences
// read from there, the pool the window's jobs run on, and the window, closed at the end (a test whose own
// members the window's jobs use, a server, closes it first).
class MainFrameFixture : public testing::Test {
protected:
    explicit MainFrameFixture(int workers = 2) : pool(workers)
    {
        initDataFolder();
        Prefs::instance().loadFrom(makeDataFilePath("zandrel.ini"));
    }
    ~MainFrameFixture() override { closeFrame(); }

    // Opens the window with its jobs on the test's pool.
    void openFrame(CMainFrame::Options options)
    {
        options.pool = &pool;
        ASSERT_NO_FATAL_FAILURE(openMainFrame(frame, std::move(options)));
    }
    // The options of a window whose database errors fail the test.
    static CMainFrame::Options failingOnDatabaseErrors()
    {
        CMainFrame::Options options;
        options.dialogs.showDatabaseError = [](wxWindow *, const ZdbException &error) {
            ADD_FAILURE() << error.what();
        };
        return options;
    }
    void closeFrame() { closeMainFrame(frame); }

    void command(int id) { sendCommand(*frame, id); }
    void selectFolder(folder_id_t fid)
    {
        frame->GetLibraryTree()->SelectFolder(fid);
        pumpFor(std::chrono::milliseconds(100));
    }
    CChannelListCtrl *list() { return frame->GetChannelListView()->list(); }
    std::string treeText(folder_id_t fid)
    {
        CLibraryTree *tree = frame->GetLibraryTree();
        return tree->GetItemText(tree->itemOf(fid)).utf8_string();
    }
    // The answer of a script run on the headline page; "(script failed)" when it failed.
    std::string script(const std::string &js)
    {
        return frame->GetHeadlineUi()->runPageScript(js).value_or("(script failed)");
    }
    // The ids of the page's items in document order.
    std::string pageItems()
    {
        return script("Array.from(document.querySelectorAll('[id^=\"iid:\"]')).map(function(e){return "
                      "e.id.substring(4)}).join(',')");
    }

    TempHome home;
    ThreadPool pool;
    wxWeakRef<CMainFrame> frame;
};

} // namespace zandrel::test
