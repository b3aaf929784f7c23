/*
 * Tests the progress dialog that imports a folder tree of channel definition files into a new
 * library folder. The fixture gives each test a temporary tree and database, and run opens the
 * dialog modally, sends its message boxes into told instead of onto the screen, and keeps the
 * imported and failed counts read after it closes. Cases cover a mixed tree, a tree with nothing
 * to import, and attempts to leave the dialog while it is still working.
 */
#include "ui/dir_import_progress_dialog.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/modal_answer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using zandrel::test::TempDir;
using zandrel::test::TempHome;
using zandrel::test::writeFile;

// Builds a small definition file whose name attribute tells each import apart.
std::string definition(const std::string &name)
{
    return "<?xml version=\"1.0\"?><parsedef url=\"http://127.0.0.1/\" name=\"" + name +
           "\"><rules><start><table/></start><headline><td/></headline></rules></parsedef>";
}

class DirImportDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        db.recreate();
        parent = new wxFrame(nullptr, wxID_ANY, "test parent");
        parent->Show();
    }
    void TearDown() override
    {
        parent->Destroy();
        zandrel::test::pumpFor(std::chrono::milliseconds(20));
    }

    int run(const std::string &name)
    {
        CDirImportProgressDialog dialog(db, parent, tree.path().string(), name);
        // The hook takes the place of the message box, so the dialog never opens a second modal
        // window during the test.
        dialog.SetMessageBox([this](const std::string &text, long style) { told.emplace_back(text, style); });
        const int result = dialog.ShowModal();
        imported = dialog.GetImportedCount();
        failed = dialog.GetFailedCount();
        return result;
    }

    TempHome home;
    TempDir tree;
    Zdb db{(home.home() / "zandrel.db").string()};
    wxFrame *parent = nullptr;
    std::vector<std::pair<std::string, long>> told;
    std::size_t imported = 0;
    std::size_t failed = 0;
};

} // namespace

TEST_F(DirImportDialogTest, ImportsTheTreeAndTellsHowManyFilesFailed)
{
    writeFile(tree / "a/one.qelx", definition("One"));
    // An upper-case extension in a nested folder is still imported, so the walk descends and
    // matches the extension without regard to case.
    writeFile(tree / "a/b/two.QELX", definition("Two"));
    // Not an archive, so it becomes the one failure named in the closing message.
    writeFile(tree / "damaged.qel", "not an archive");

    EXPECT_EQ(run("Imported"), wxID_OK);
    EXPECT_EQ(imported, 2u);
    EXPECT_EQ(failed, 1u);
    ASSERT_EQ(told.size(), 1u);
    // Two imported plus one failed make the 3 in the message; the failed file is listed by name.
    EXPECT_EQ(told[0].first, "1 of 3 channel file(s) could not be imported:\n    damaged.qel");
    EXPECT_EQ(told[0].second, static_cast<long>(wxICON_WARNING));
    EXPECT_EQ(db.channel_count(), 2);
    ZdbFolders top;
    db.get_folders_at_level(0, top);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].get_name(), "Imported");
}

TEST_F(DirImportDialogTest, NothingToImportCreatesNoFolder)
{
    writeFile(tree / "readme.txt", "no channels here");
    // Cancel is the result when no file was found, and no folder is made.
    EXPECT_EQ(run("Empty"), wxID_CANCEL);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "Nothing to import.");
    folder_ids_t folders;
    db.get_folder_ids(folders);
    EXPECT_TRUE(folders.empty());
}

TEST_F(DirImportDialogTest, EscAndTheCloseBoxDoNotEndTheImportHalfway)
{
    writeFile(tree / "one.qelx", definition("One"));
    writeFile(tree / "damaged.qel", "not an archive");
    CDirImportProgressDialog dialog(db, parent, tree.path().string(), "Imported");
    bool stillOpen = false;
    // The closing message comes while the dialog still runs: try to leave it then.
    dialog.SetMessageBox([&](const std::string &, long) {
        wxKeyEvent esc(wxEVT_CHAR_HOOK);
        esc.m_keyCode = WXK_ESCAPE;
        dialog.GetEventHandler()->ProcessEvent(esc);
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        dialog.GetEventHandler()->ProcessEvent(cancel);
        dialog.Close();
        stillOpen = dialog.IsModal();
    });
    // None of them ended the loop early: the dialog returns OK on its own with the one good file
    // imported.
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialog.GetImportedCount(), 1u);
}
