/*
 * Tests the deletion confirmations for channels and folders, and the new-folder dialog. The
 * fixture points the Prefs singleton at a file in a temporary home and fills a fresh database with
 * one channel outside any folder and three in folder R&D; the destructor reloads Prefs from an
 * empty path so later tests do not start from this file. answerWith builds the callback handed to
 * ModalAnswer, which receives the open dialog, records the question and the state of a chosen
 * check box, optionally ticks Do Not Ask, then presses a button.
 */
#include "ui/confirm_deletion_dialogs.h"

#include "engine/prefs.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/new_lib_dir_dialog.h"
#include "ui/res/dialog_resources.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using zandrel::test::clickId;
using zandrel::test::ModalAnswer;

// What the user saw in a confirmation, and how they answered it.
struct Seen {
    std::string question;
    bool alsoBoxShown = false;
    bool alsoBoxEnabled = false;
    bool alsoBoxTicked = false;
};

// seen is captured by reference and must outlive the answer; the box is read before any click, so
// Seen holds what the user first saw.
ModalAnswer::Answer answerWith(Seen &seen, int alsoBoxId, bool tickDoNotAsk, int button)
{
    return [&seen, alsoBoxId, tickDoNotAsk, button](wxDialog &dialog) {
        // The label wraps at word boundaries; the words are what counts.
        wxString label = static_cast<wxStaticText *>(dialog.FindWindow(kIdQuestionText))->GetLabelText();
        label.Replace("\n", " ");
        seen.question = label.utf8_string();
        auto *box = static_cast<wxCheckBox *>(dialog.FindWindow(alsoBoxId));
        seen.alsoBoxShown = box->IsShown();
        seen.alsoBoxEnabled = box->IsEnabled();
        seen.alsoBoxTicked = box->GetValue();
        // Do Not Ask is clicked before the closing button, so whether it takes effect can depend
        // on which button ends the dialog.
        if (tickDoNotAsk)
            zandrel::test::clickId(dialog, kIdDoNotAsk);
        clickId(dialog, button);
    };
}

class ConfirmDeletionTest : public testing::Test {
protected:
    ConfirmDeletionTest() : db((home.home() / "zandrel.db").string())
    {
        // Prefs reads and writes zandrel.ini in the temporary home, which a later test inspects
        // after the preference is turned off.
        Prefs::instance().loadFrom(home.home() / "zandrel.ini");
        db.recreate();
        // The ampersands in these names must come through as written in the question text.
        one = db.add_new_channel("Morning & Evening", "http://example.com/1");
        folder = db.add_folder(-1, "R&D");
        for (const char *name : {"a", "b", "c"}) {
            const channel_id_t cid = db.add_new_channel(name, "http://example.com/x");
            db.add_folder_channel(folder, cid);
            three.insert(cid);
        }
    }
    // Reloads Prefs from an empty path so the next test does not start from this home's file.
    ~ConfirmDeletionTest() override { Prefs::instance().loadFrom({}); }

    zandrel::test::TempHome home;
    Zdb db;
    channel_id_t one = -1;
    folder_id_t folder = -1;
    channel_ids_t three;
};

TEST_F(ConfirmDeletionTest, OneChannelFromTheLibraryIsDeletedFromTheLibrary)
{
    Seen seen;
    ModalAnswer answer(answerWith(seen, kIdAlsoDeleteFromLibrary, false, wxID_OK));
    bool alsoFromLibrary = false;
    // Folder -1 asks about the library itself: the also-delete box stays hidden and deletion from
    // the library is reported.
    EXPECT_TRUE(confirmChannelDeletion(nullptr, db, -1, channel_ids_t{one}, alsoFromLibrary));
    EXPECT_EQ(seen.question, "Do you want to delete channel \"Morning & Evening\" from the library?");
    EXPECT_FALSE(seen.alsoBoxShown);
    EXPECT_TRUE(alsoFromLibrary);
}

TEST_F(ConfirmDeletionTest, SeveralChannelsFromAFolderOfferTheBox)
{
    Seen seen;
    ModalAnswer answer(answerWith(seen, kIdAlsoDeleteFromLibrary, false, wxID_OK));
    // Starts true to show the call overwrites it with the unticked box's value.
    bool alsoFromLibrary = true;
    EXPECT_TRUE(confirmChannelDeletion(nullptr, db, folder, three, alsoFromLibrary));
    EXPECT_EQ(seen.question, "Do you want to delete the selected channels from folder \"R&D\"?");
    EXPECT_TRUE(seen.alsoBoxShown);
    EXPECT_FALSE(seen.alsoBoxTicked);
    EXPECT_FALSE(alsoFromLibrary);
}

TEST_F(ConfirmDeletionTest, DoNotAskCountsOnlyWhenTheUserConfirms)
{
    Seen seen;
    bool also = false;
    {
        ModalAnswer answer(answerWith(seen, kIdAlsoDeleteFromLibrary, true, wxID_CANCEL));
        // Cancel with Do Not Ask ticked must leave the preference on.
        EXPECT_FALSE(confirmChannelDeletion(nullptr, db, folder, three, also));
    }
    EXPECT_TRUE(Prefs::instance().confirmDeleteChannel());
    {
        ModalAnswer answer(answerWith(seen, kIdAlsoDeleteFromLibrary, true, wxID_OK));
        EXPECT_TRUE(confirmChannelDeletion(nullptr, db, folder, three, also));
    }
    EXPECT_FALSE(Prefs::instance().confirmDeleteChannel());
    // No longer asked: no dialog opens, and the answer is yes.
    EXPECT_TRUE(confirmChannelDeletion(nullptr, db, folder, three, also));
    EXPECT_FALSE(also);
    // The turned-off preference is written to the ini file at once, not only kept in memory.
    EXPECT_NE(zandrel::test::readFile(home.home() / "zandrel.ini").find("ConfirmDeleteChannel=0"),
              std::string::npos);
}

TEST_F(ConfirmDeletionTest, FolderBoxFollowsTheChannelsOfTheWholeSubtree)
{
    // Parent holds a channel only through its child, so the box being enabled for Parent shows the
    // whole subtree is counted.
    const folder_id_t parent = db.add_folder(-1, "Parent");
    const folder_id_t child = db.add_folder(parent, "Child");
    const folder_id_t empty = db.add_folder(-1, "Empty");
    db.add_folder_channel(child, one);

    Seen seen;
    bool alsoChannels = false;
    {
        ModalAnswer answer(answerWith(seen, kIdAlsoDeleteChannels, false, wxID_OK));
        EXPECT_TRUE(confirmFolderDeletion(nullptr, db, empty, alsoChannels));
    }
    EXPECT_EQ(seen.question, "Do you want to delete folder \"Empty\" from the library?");
    // Empty has no channels anywhere below it, so the box is disabled.
    EXPECT_FALSE(seen.alsoBoxEnabled);
    {
        ModalAnswer answer([&](wxDialog &dialog) {
            EXPECT_TRUE(dialog.FindWindow(kIdAlsoDeleteChannels)->IsEnabled());
            clickId(dialog, kIdAlsoDeleteChannels);
            clickId(dialog, kIdDoNotAsk);
            clickId(dialog, wxID_CANCEL);
        });
        EXPECT_FALSE(confirmFolderDeletion(nullptr, db, parent, alsoChannels));
    }
    // Cancel leaves the out-parameter false although the box was ticked, and Do Not Ask is not
    // saved.
    EXPECT_FALSE(alsoChannels);
    EXPECT_TRUE(Prefs::instance().confirmDeleteFolder());
    {
        ModalAnswer answer([&](wxDialog &dialog) {
            clickId(dialog, kIdAlsoDeleteChannels);
            clickId(dialog, wxID_OK);
        });
        EXPECT_TRUE(confirmFolderDeletion(nullptr, db, parent, alsoChannels));
    }
    EXPECT_TRUE(alsoChannels);
    // A folder that is gone is not asked about.
    EXPECT_FALSE(confirmFolderDeletion(nullptr, db, 9999, alsoChannels));
}

TEST(NewLibDirDialog, OkWaitsForANameAndTheBoxForASelectedFolder)
{
    {
        // Without a selected folder, OK waits for a non-empty name and the add-to-parent box is
        // disabled and unticked.
        CNewLibDirDialog dialog(nullptr, false);
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_FALSE(dialog.addToParentControl()->IsEnabled());
        EXPECT_FALSE(dialog.addToParentControl()->GetValue());
        dialog.nameControl()->SetValue("Science");
        EXPECT_TRUE(dialog.FindWindow(wxID_OK)->IsEnabled());
        dialog.nameControl()->SetValue("");
        EXPECT_FALSE(dialog.FindWindow(wxID_OK)->IsEnabled());
    }
    CNewLibDirDialog dialog(nullptr, true);
    dialog.SetParentName("R&D \xC3");
    // With a selected folder the box is enabled and ticked from the start, and its label quotes
    // the parent name.
    EXPECT_TRUE(dialog.addToParentControl()->IsEnabled());
    EXPECT_TRUE(dialog.addToParentControl()->GetValue());
    EXPECT_EQ(dialog.addToParentControl()->GetLabelText().utf8_string(), "Add to \"R&D \xEF\xBF\xBD\"");
    ModalAnswer answer([](wxDialog &shown) {
        // The cast holds because the answer receives the dialog shown by the ShowModal call below.
        static_cast<CNewLibDirDialog &>(shown).nameControl()->SetValue(wxString::FromUTF8("Ünïcode"));
        clickId(shown, wxID_OK);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(dialog.GetFolderName(), "Ünïcode");
    EXPECT_TRUE(dialog.GetAddToParent());
}

} // namespace
