/*
 * Tests the channel properties dialog against a real database in a temporary home. Each case loads
 * the seeded channel, opens the dialog modally under a shown parent frame, drives its controls
 * from inside the modal loop, and then stores the dialog's pending edit with update_properties.
 * The fixture seeds one channel with a keep time, interval, raw body and ETag, and rowDump reads
 * that whole row so an unedited OK can be compared exactly. A last case goes through
 * ShowChannelProperties, which loads, shows and stores in one call, and the source view dialog is
 * checked for read-only display.
 */
#include "ui/channel_prop_dialog.h"

#include "ui/channel_properties.h"

#include "foundation/zk/wx_text.h"
#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/source_view_dialog.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <string>

namespace {

using zandrel::test::TempHome;

// Looks up a child by id and casts it; a missing or wrongly typed control fails the test, prints
// the id, and returns null.
template <class T> T *control(wxWindow *dialog, int id)
{
    T *found = wxDynamicCast(dialog->FindWindow(id), T);
    EXPECT_NE(found, nullptr) << id;
    return found;
}

// Sends the button event straight to the dialog's handler, so the dialog's own OK, Cancel or Edit
// Data handling runs without a mouse.
void click(wxWindow *dialog, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog->FindWindow(id));
    dialog->GetEventHandler()->ProcessEvent(event);
}

// Runs the dialog modally; `whileOpen` runs inside its loop and must end it.
int runModal(wxDialog &dialog, std::function<void()> whileOpen)
{
    // Queued rather than called, because the dialog only counts as modal once ShowModal has
    // entered its loop.
    dialog.CallAfter([whileOpen] { whileOpen(); });
    return dialog.ShowModal();
}

class ChannelPropDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        db.recreate();
        ZdbChannel channel("Feed name", "About the feed", "http://127.0.0.1/feed", "http://127.0.0.1/");
        // Keep is in seconds: 2592000 / 86400 gives the 30 days the dialog must show.
        channel.set_keep(2592000);
        channel.set_interval(1800);
        // Raw body and ETag are not edited by the dialog; later cases check that storing an edit
        // leaves the ETag as stored.
        channel.set_raw("<rss>\xff</rss>");
        channel.set_etag("\"e1\"");
        cid = db.add_channel(channel);
        parent = new wxFrame(nullptr, wxID_ANY, "test parent");
        parent->Show();
    }

    void TearDown() override
    {
        parent->Destroy();
        zandrel::test::pumpFor(std::chrono::milliseconds(20));
    }

    ZdbChannel load()
    {
        ZdbChannel channel;
        EXPECT_TRUE(db.get_channel(cid, channel));
        return channel;
    }

    std::string rowDump()
    {
        // Selects every column of the row so any change made by update_properties shows in the
        // dump.
        SQLiteStmt stmt(db.get_handle(), "SELECT * FROM channels WHERE cid = " + std::to_string(cid));
        std::string dump;
        // Each column is written as its SQLite type code, its text and a bar, so a change of
        // storage type alone also changes the dump.
        if (stmt.next_row())
            for (int col = 0; col < stmt.column_count(); ++col)
                dump += std::to_string(stmt.column_type(col)) + ":" + stmt.column_string(col) + "|";
        return dump;
    }

    TempHome home;
    // Declared after home, so the database path is built only once the temporary home exists.
    Zdb db{(home.home() / "zandrel.db").string()};
    channel_id_t cid = -1;
    wxFrame *parent = nullptr;
};

} // namespace

TEST_F(ChannelPropDialogTest, OkWithoutEditsLeavesTheRowByteIdenticalAndProtectedUnticked)
{
    // Taken before the dialog opens so that an OK with no edits can be shown to write nothing.
    const std::string before = rowDump();
    ZdbChannel record = load();
    CChannelPropDialog dialog(&record, parent);
    EXPECT_FALSE(control<wxCheckBox>(&dialog, CChannelPropDialog::kIdProtected)->GetValue())
        << "filling the title must not tick Protected";
    EXPECT_EQ(control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdKeepDays)->GetValue(), "30");
    EXPECT_EQ(control<wxStaticText>(&dialog, CChannelPropDialog::kIdInterval)->GetLabel(), "1800");
    EXPECT_FALSE(control<wxButton>(&dialog, CChannelPropDialog::kIdEditData)->IsShown());

    EXPECT_EQ(runModal(dialog, [&] { click(&dialog, wxID_OK); }), wxID_OK);
    // An empty edit is what lets update_properties leave the row as it was.
    EXPECT_TRUE(dialog.GetEdit().empty());
    EXPECT_FALSE(dialog.IsTitleChanged());
    db.update_properties(cid, dialog.GetEdit());
    EXPECT_EQ(rowDump(), before);
}

TEST_F(ChannelPropDialogTest, BadKeepDaysAreRefusedWithTheDialogOpen)
{
    ZdbChannel record = load();
    CChannelPropDialog dialog(&record, parent);
    bool stayedOpen = false;
    std::string error;
    const int result = runModal(dialog, [&] {
        // 36501 days is refused and 36500 taken, so the error label must name the limit 36500.
        control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdKeepDays)->SetValue("36501");
        click(&dialog, wxID_OK);
        // Read right after the refused OK: the dialog must still be in its modal loop.
        stayedOpen = dialog.IsModal();
        auto *label = control<wxStaticText>(&dialog, CChannelPropDialog::kIdKeepDaysError);
        if (label->IsShown())
            error = fromWxText(label->GetLabel());
        // A good value is taken.
        control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdKeepDays)->SetValue("36500");
        click(&dialog, wxID_OK);
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_NE(error.find("36500"), std::string::npos) << error;
    ASSERT_EQ(result, wxID_OK);
    db.update_properties(cid, dialog.GetEdit());
    // Days are stored as seconds: 36500 * 86400 = 3153600000, past the int range, hence the long
    // long literal.
    EXPECT_EQ(load().get_keep(), 36500LL * 86400);
}

TEST_F(ChannelPropDialogTest, TypedTitleTicksProtectedAndRenamesAProtectedChannel)
{
    // Protects the name before opening, so clearing the box and then typing a title shows that
    // typing ticks it again.
    ZdbChannelEdit protect;
    protect.name_prot = true;
    db.update_properties(cid, protect);
    ZdbChannel record = load();
    CChannelPropDialog dialog(&record, parent);
    const int result = runModal(dialog, [&] {
        auto *prot = control<wxCheckBox>(&dialog, CChannelPropDialog::kIdProtected);
        prot->SetValue(false);
        control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdTitle)->SetValue("My own name");
        EXPECT_TRUE(prot->GetValue());
        // An address the dialog refuses keeps it open with the address error shown; the https
        // address after it is taken.
        control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdAddress)->SetValue("file:///etc/passwd");
        click(&dialog, wxID_OK);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_TRUE(control<wxStaticText>(&dialog, CChannelPropDialog::kIdAddressError)->IsShown());
        control<wxTextCtrl>(&dialog, CChannelPropDialog::kIdAddress)->SetValue("https://127.0.0.1/feed");
        click(&dialog, wxID_OK);
    });
    ASSERT_EQ(result, wxID_OK);
    EXPECT_TRUE(dialog.IsTitleChanged());
    // On OK the record passed to the dialog is renamed too, not only the pending edit.
    EXPECT_EQ(record.get_name(), "My own name");
    db.update_properties(cid, dialog.GetEdit());
    const ZdbChannel stored = load();
    EXPECT_EQ(stored.get_name(), "My own name");
    EXPECT_TRUE(stored.get_name_prot());
    EXPECT_EQ(stored.get_url(), "https://127.0.0.1/feed");
    // The ETag set in SetUp survives the rename and the address change.
    EXPECT_EQ(stored.get_etag(), "\"e1\"");
}

TEST_F(ChannelPropDialogTest, SecondEditDataStartsFromThePendingEditAndCancelKeepsTheRecord)
{
    ZdbChannelEdit scraped;
    scraped.data = "<parsedef url=\"http://127.0.0.1/\"><rules/></parsedef>";
    db.update_properties(cid, scraped);
    {
        // Sets the type column to 3 through raw SQL; with it the dialog shows the Edit Data
        // button, as the next check expects.
        SQLiteStmt stmt(db.get_handle(), "UPDATE channels SET type = 3 WHERE cid = " + std::to_string(cid));
        // next_row runs the UPDATE; the block ends the statement's scope before the record is
        // loaded.
        stmt.next_row();
    }
    ZdbChannel record = load();
    const ZdbChannel original = record;
    CChannelPropDialog dialog(&record, parent);
    EXPECT_TRUE(control<wxButton>(&dialog, CChannelPropDialog::kIdEditData)->IsShown());
    std::vector<std::string> shown;
    // The editor returns a definition numbered by call, so the second call's input shows whether
    // it starts from the first call's result or from the stored record.
    dialog.SetDefinitionEditor([&](const std::string &text) -> std::optional<std::string> {
        shown.push_back(text);
        return "<parsedef url=\"http://127.0.0.1/" + std::to_string(shown.size()) + "\"><rules/></parsedef>";
    });
    const int result = runModal(dialog, [&] {
        click(&dialog, CChannelPropDialog::kIdEditData);
        click(&dialog, CChannelPropDialog::kIdEditData);
        click(&dialog, wxID_CANCEL);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], *scraped.data);
    EXPECT_EQ(shown[1], "<parsedef url=\"http://127.0.0.1/1\"><rules/></parsedef>");
    // Cancel must leave the caller's record equal to the copy taken before the dialog opened, even
    // after two edits.
    EXPECT_EQ(record, original);
}

TEST(SourceViewDialog, ShowsTheStoredDocumentRepairedAndReadOnly)
{
    wxFrame *parent = new wxFrame(nullptr, wxID_ANY, "test parent");
    {
        CSourceViewDialog dialog("Feed", "<rss>caf\xc3\xa9 \xff</rss>", parent);
        EXPECT_EQ(dialog.GetShownText(), "<rss>caf\xc3\xa9 \xef\xbf\xbd</rss>");
        auto *text = wxDynamicCast(dialog.FindWindow(CSourceViewDialog::kIdText), wxTextCtrl);
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->IsEditable());
    }
    parent->Destroy();
}

TEST_F(ChannelPropDialogTest, PropertiesRoadStoresOnlyTheEditAndTellsATitleChange)
{
    const ZdbChannel opened = load();
    // The callback receives the dialog ShowChannelProperties built and returns the modal result it
    // should act on.
    const ChannelPropertiesResult result =
        ShowChannelProperties(db, cid, parent, [&](CChannelPropDialog &dlg) {
            // A refresh finishes on a worker's connection while the dialog is open.
            ZdbChannel refreshed = opened;
            refreshed.set_etag("\"e2\"");
            refreshed.set_raw("<rss/>");
            // A second connection to the same database file stores the refresh, so the stored ETag
            // and raw body change while the dialog is open.
            Zdb worker(db.get_path());
            worker.open();
            worker.update_refreshed(opened, refreshed);
            return runModal(dlg, [&] {
                control<wxTextCtrl>(&dlg, CChannelPropDialog::kIdTitle)->SetValue("Renamed");
                click(&dlg, wxID_OK);
            });
        });
    EXPECT_TRUE(result.confirmed);
    EXPECT_TRUE(result.titleChanged);
    const ZdbChannel stored = load();
    EXPECT_EQ(stored.get_name(), "Renamed");
    EXPECT_TRUE(stored.get_name_prot());
    // The refresh's ETag and body remain after OK, so storing the dialog's edit did not write back
    // the values the dialog opened with.
    EXPECT_EQ(stored.get_etag(), "\"e2\"");
    EXPECT_EQ(stored.get_raw(), "<rss/>");

    // Cancel stores nothing; a missing channel shows no dialog.
    const ChannelPropertiesResult cancelled =
        ShowChannelProperties(db, cid, parent, [&](CChannelPropDialog &dlg) {
            return runModal(dlg, [&] { click(&dlg, wxID_CANCEL); });
        });
    EXPECT_FALSE(cancelled.confirmed);
    bool shown = false;
    // Id 9999 is not in the fresh database, so the callback must never run and the result is not
    // confirmed.
    EXPECT_FALSE(ShowChannelProperties(db, 9999, parent, [&](CChannelPropDialog &) {
                     shown = true;
                     return wxID_OK;
                 }).confirmed);
    EXPECT_FALSE(shown);
}
