/*
 * Drives the import dialog against a local HTTP server that answers with a feed, an OPML outline,
 * an HTML page, a 404 reply and a reply held back 1.5 s. The fixture shows a parent frame and a
 * dialog that posts its requests to a MessageQueue and runs its fetches on a two-worker pool.
 * Tests type into the address field and pump the event loop until the status label reaches an
 * expected text. They then check labels, button states and the server's hit counts. Buttons are
 * clicked by handing a button event straight to the dialog's handler. The last test feeds each
 * confirmed page to HandleImportRequest with a fresh database and a recording IImportTarget.
 */
#include "ui/import_dialog.h"

#include "model/db/zdb.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_feeds.h"
#include "ui/import_request.h"

#include "engine/thread_pool.h"
#include "foundation/zk/clipboard.h"
#include "foundation/zk/wx_text.h"
#include "tests/support/local_http_server.h"
#include "tests/ui/gui/gui_pump.h"
#include "tests/ui/gui/modal_answer.h"
#include "ui/logic/import_messages.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <httplib.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using zandrel::platform::MessageQueue;
using zandrel::test::kRssTitledT;
using zandrel::test::LocalHttpServer;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

// The title is escaped as &amp;, and the information label is expected to show it decoded as "News
// & Views".
const std::string kOpml = "<opml><head><title>News &amp; Views</title></head><body/></opml>";

class ImportDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        server.serve("/rss", kRssTitledT);
        server.serve("/opml", kOpml);
        server.serve("/page", "<html><body>page</body></html>", "text/html");
        // The 404 reply still carries a valid feed body, so a status that only parsed the body
        // would wrongly report the document as importable.
        server.server().Get("/missing", [](const httplib::Request &, httplib::Response &response) {
            response.status = 404;
            response.set_content(kRssTitledT, "text/xml");
        });
        // The handler sleeps 1500 ms before answering. That is long enough for a second address to
        // be typed and tested while this reply is still outstanding.
        server.server().Get("/slow", [](const httplib::Request &, httplib::Response &response) {
            std::this_thread::sleep_for(1500ms);
            response.set_content(kRssTitledT, "text/xml");
        });
        parent = new wxFrame(nullptr, wxID_ANY, "test parent");
        parent->Show();
        // The dialog posts its requests to this queue, and tests read them back with
        // frame.waitNext.
        dialog = new CImportDialog(parent, frame.target());
        // The pool is set before Show, so a fetch started by any later typing has workers to run
        // on.
        dialog->SetThreadPool(&pool);
        dialog->Show();
    }

    void TearDown() override
    {
        // The pool is stopped, waiting up to 5 s, before the parent frame is destroyed. The pump
        // then lets the deferred destruction run.
        pool.shutdown(5s);
        parent->Destroy();
        pumpFor(20ms);
    }

    // wxDynamicCast yields null when the id names a window of another type. These helpers return
    // that null unchecked.
    wxTextCtrl *text(int id) { return wxDynamicCast(dialog->FindWindow(id), wxTextCtrl); }
    wxButton *button(int id) { return wxDynamicCast(dialog->FindWindow(id), wxButton); }
    // A label's text as read: the lines a long one wraps into joined again by blanks.
    std::string label(int id)
    {
        // The cast result is dereferenced without a check, so the id must name a wxStaticText.
        std::string text = fromWxText(wxDynamicCast(dialog->FindWindow(id), wxStaticText)->GetLabelText());
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    }

    // Types the text as the user would: every change reaches the dialog.
    void type(const std::string &address) { text(CImportDialog::kIdUrl)->SetValue(toWxText(address)); }

    bool waitForStatus(const std::string &status, std::chrono::milliseconds timeout = 6s)
    {
        // This compares the label text with its wrapped lines joined, so a long status still
        // matches its one-line form.
        return pumpUntil([&] { return label(CImportDialog::kIdStatus) == status; }, timeout);
    }

    LocalHttpServer server;
    // Two workers let a slow fetch and a newer one run side by side.
    zandrel::ThreadPool pool{2};
    MessageQueue frame;
    wxFrame *parent = nullptr;
    CImportDialog *dialog = nullptr;
};

} // namespace

TEST_F(ImportDialogTest, TypedAddressIsFetchedOnceAfterThePauseAndEnablesAdd)
{
    const std::string address = server.url("/rss");
    // Typed key by key: only the last text is fetched, once.
    for (std::size_t n = 8; n <= address.size(); n += 5)
        type(address.substr(0, n));
    type(address);
    // Right after typing, the status says it is waiting and Add stays disabled until a fetch
    // succeeds.
    EXPECT_EQ(label(CImportDialog::kIdStatus), "Waiting...");
    EXPECT_FALSE(button(CImportDialog::kIdAdd)->IsEnabled());
    // After a full second with no request, the pause before fetching is known to be longer than 1
    // s.
    pumpFor(1000ms);
    EXPECT_EQ(server.totalHits(), 0) << "nothing is fetched before the pause ends";

    ASSERT_TRUE(waitForStatus("Ready to import"));
    EXPECT_TRUE(button(CImportDialog::kIdAdd)->IsEnabled());
    EXPECT_EQ(label(CImportDialog::kIdInformation), "RSS Feed");
    // The extra 300 ms would catch a late second fetch. Exactly one hit on /rss and none elsewhere
    // shows that only the final text was fetched.
    pumpFor(300ms);
    EXPECT_EQ(server.hits("/rss"), 1);
    EXPECT_EQ(server.totalHits(), 1);
}

TEST_F(ImportDialogTest, FeedPrefixIsFetchedAsHttpAndAnOutlineNamesItsTitle)
{
    const std::string address = server.url("/opml");
    type("feed://" + address.substr(std::string("http://").size()));
    ASSERT_TRUE(waitForStatus("Ready to import"));
    EXPECT_EQ(server.hits("/opml"), 1);
    EXPECT_EQ(label(CImportDialog::kIdInformation), "OPML outline \"News & Views\"");
}

TEST_F(ImportDialogTest, HtmlPageOrFailedDownloadKeepsAddDisabled)
{
    const struct {
        const char *path;
        const char *information;
    } cases[] = {{"/page", "Content not recognised"},
                 {"/missing", "The document could not be downloaded: The server answered 404 (Not Found)"}};
    // Both cases run in one dialog, so the second address replaces the first, and its result must
    // not carry over from the earlier one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        type(server.url(c.path));
        ASSERT_TRUE(waitForStatus("Importing is not possible"));
        EXPECT_FALSE(button(CImportDialog::kIdAdd)->IsEnabled());
        EXPECT_EQ(label(CImportDialog::kIdInformation), c.information);
    }
}

TEST_F(ImportDialogTest, SlowReplyForAnEarlierAddressIsIgnored)
{
    type(server.url("/slow"));
    // Waiting for the hit proves the slow request is in flight before the address changes.
    ASSERT_TRUE(pumpUntil([&] { return server.hits("/slow") == 1; }, 6s));
    type(server.url("/page"));
    // The information label empties at the moment of the edit, before the new address is fetched.
    EXPECT_EQ(label(CImportDialog::kIdInformation), "") << "editing forgets what was tested";
    ASSERT_TRUE(waitForStatus("Importing is not possible"));
    // Let the slow reply arrive.
    pumpFor(1800ms);
    EXPECT_EQ(label(CImportDialog::kIdStatus), "Importing is not possible");
    EXPECT_EQ(label(CImportDialog::kIdInformation), "Content not recognised");
    EXPECT_FALSE(button(CImportDialog::kIdAdd)->IsEnabled());
}

TEST_F(ImportDialogTest, AddPostsTheRequestWithTheTestedDocumentAndHides)
{
    type(server.url("/rss"));
    ASSERT_TRUE(waitForStatus("Ready to import"));
    wxCommandEvent click(wxEVT_BUTTON, CImportDialog::kIdAdd);
    // Processing the event directly runs the Add handler at once, without a real mouse click.
    dialog->GetEventHandler()->ProcessEvent(click);

    const auto message = frame.waitNext(2s);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->id, WM_IMPORT_REQUEST);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetPage(), CImportDialog::kPageUrl);
    std::string url, body;
    // GetDocument returns the address and body kept from the test fetch, so the request carries
    // the document the status was judged on.
    dialog->GetDocument(url, body);
    EXPECT_EQ(url, server.url("/rss"));
    EXPECT_EQ(body, kRssTitledT);
}

TEST_F(ImportDialogTest, FolderPageEnablesImportWithBothEntriesAndLeavingTheAddressPageStopsTheFetch)
{
    type(server.url("/rss"));
    // Typing a valid address leaves a fetch waiting on the pause.
    EXPECT_TRUE(dialog->IsFetchPending());
    dialog->SelectPage(CImportDialog::kPageFolder);
    // Leaving the address page cancels the waiting fetch. The 2300 ms that follow outlast the
    // pause, and no request reaches the server.
    pumpFor(50ms);
    EXPECT_FALSE(dialog->IsFetchPending());
    pumpFor(2300ms);
    EXPECT_EQ(server.totalHits(), 0);

    // Import Folder is enabled only once both the folder path and the new folder's name are filled
    // in.
    EXPECT_FALSE(button(CImportDialog::kIdImportFolder)->IsEnabled());
    text(CImportDialog::kIdFolderPath)->SetValue("/tmp/channels");
    EXPECT_FALSE(button(CImportDialog::kIdImportFolder)->IsEnabled());
    text(CImportDialog::kIdNewFolderName)->SetValue("channels");
    EXPECT_TRUE(button(CImportDialog::kIdImportFolder)->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, CImportDialog::kIdImportFolder);
    dialog->GetEventHandler()->ProcessEvent(click);
    const auto message = frame.waitNext(2s);
    ASSERT_TRUE(message);
    EXPECT_EQ(dialog->GetPage(), CImportDialog::kPageFolder);
    EXPECT_EQ(dialog->GetFolderPath(), "/tmp/channels");
    EXPECT_EQ(dialog->GetNewFolderName(), "channels");
    // The make-visible box on the folder page was never touched, so its value is read back as
    // false.
    EXPECT_FALSE(dialog->GetMakeVisible());

    // Back on the address page a valid address is fetched again.
    dialog->Show();
    // The address typed at the start is still in the field, so returning to this page schedules
    // its fetch again.
    dialog->SelectPage(CImportDialog::kPageUrl);
    pumpFor(50ms);
    EXPECT_TRUE(dialog->IsFetchPending());
}

TEST_F(ImportDialogTest, HandedOverOrClipboardTextStartsADownloadOnlyWhenImportable)
{
    dialog->Hide();
    // ShowUrl shows a hidden dialog. A javascript: address is not fetched.
    dialog->ShowUrl("javascript:alert(1)");
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsFetchPending());

    // A feed: prefix before a full http address is accepted and starts a fetch.
    dialog->ShowUrl("feed:" + server.url("/rss"));
    EXPECT_TRUE(dialog->IsFetchPending());
    ASSERT_TRUE(waitForStatus("Ready to import"));

    // The clipboard: plain words leave the field alone, an address replaces it.
    const std::string before = fromWxText(text(CImportDialog::kIdUrl)->GetValue());
    bool clipboardWorks = false;
    // On a display with no clipboard, setText either fails or throws; both skip the rest, after
    // the earlier checks have already run.
    try {
        zandrel::Clipboard clipboard;
        clipboardWorks = clipboard.setText("just some words");
    } catch (const std::exception &) {
    }
    if (!clipboardWorks)
        GTEST_SKIP() << "no clipboard on this display";
    dialog->ShowFromClipboard();
    // Plain words leave the field unchanged and keep the earlier result, so Add stays enabled.
    EXPECT_EQ(fromWxText(text(CImportDialog::kIdUrl)->GetValue()), before);
    EXPECT_TRUE(button(CImportDialog::kIdAdd)->IsEnabled());
    {
        zandrel::Clipboard clipboard;
        clipboard.setText(server.url("/page"));
    }
    dialog->ShowFromClipboard();
    // An address replaces the field, clears the tested result so Add is disabled, and starts a new
    // fetch.
    EXPECT_EQ(fromWxText(text(CImportDialog::kIdUrl)->GetValue()), server.url("/page"));
    EXPECT_FALSE(button(CImportDialog::kIdAdd)->IsEnabled());
    EXPECT_TRUE(dialog->IsFetchPending());
}

namespace {

// Answers GetImportFolder with the folder it was given and records each imported channel and
// folder id. It keeps only the last makeVisible flag, which each call overwrites.
class RecordingImportTarget : public IImportTarget {
public:
    explicit RecordingImportTarget(folder_id_t folder) : folder_(folder) {}
    folder_id_t GetImportFolder() override { return folder_; }
    void OnChannelImported(channel_id_t cid, bool makeVisible) override
    {
        channels.push_back(cid);
        visible = makeVisible;
    }
    void OnFoldersImported(folder_id_t newFolder, bool makeVisible) override
    {
        folders.push_back(newFolder);
        visible = makeVisible;
    }

    std::vector<channel_id_t> channels;
    std::vector<folder_id_t> folders;
    bool visible = false;

private:
    folder_id_t folder_;
};

} // namespace

TEST_F(ImportDialogTest, RequestHandlerImportsWhatEachPageConfirmed)
{
    zandrel::test::TempHome home;
    // The database lives in a temporary home and is recreated empty, so the ids checked below come
    // only from this test's imports.
    Zdb db((home.home() / "zandrel.db").string());
    db.recreate();
    // The current folder sits at the top level, its parent being invalid_id.
    const folder_id_t current = db.add_folder(invalid_id, "Current");
    RecordingImportTarget target(current);
    std::vector<std::string> told;
    // The message box records the text instead of showing a window, so the test can read what the
    // user would be told.
    const ImportMessageBox messageBox = [&](const std::string &text, long) { told.push_back(text); };
    // This clicks the button, waits for the posted request and handles it. An ASSERT failing in
    // here only returns from the lambda, so the size checks after each call are what stop the
    // test.
    const auto confirm = [&](int buttonId) {
        wxCommandEvent click(wxEVT_BUTTON, buttonId);
        dialog->GetEventHandler()->ProcessEvent(click);
        const auto message = frame.waitNext(2s);
        ASSERT_TRUE(message);
        ASSERT_EQ(message->id, WM_IMPORT_REQUEST);
        HandleImportRequest(*dialog, db, parent, target, messageBox);
    };

    // An address: a feed becomes a channel in the current folder, named by its address.
    type(server.url("/rss"));
    ASSERT_TRUE(waitForStatus("Ready to import"));
    // Ticking the address page's make-visible box is what sets target.visible to true below.
    wxDynamicCast(dialog->FindWindow(CImportDialog::kIdMakeVisibleUrl), wxCheckBox)->SetValue(true);
    confirm(CImportDialog::kIdAdd);
    ASSERT_EQ(target.channels.size(), 1u);
    EXPECT_TRUE(target.visible);
    EXPECT_TRUE(db.is_channel_in_folder(target.channels[0], current));
    ZdbChannel added;
    ASSERT_TRUE(db.get_channel(target.channels[0], added));
    // The channel's stored address is the typed one.
    EXPECT_EQ(added.get_url(), server.url("/rss"));

    // An outline address becomes a folder under the current one.
    server.serve("/outline", "<opml><head><title>News &amp; Views</title></head><body>"
                             "<outline text=\"A\" xmlUrl=\"http://127.0.0.1/a\"/></body></opml>");
    // Add hid the dialog, so it is shown again before the next page is used.
    dialog->Show();
    type(server.url("/outline"));
    ASSERT_TRUE(waitForStatus("Ready to import"));
    confirm(CImportDialog::kIdAdd);
    ASSERT_EQ(target.folders.size(), 1u);
    ZdbFolder outline;
    ASSERT_TRUE(db.get_folder(target.folders[0], outline));
    EXPECT_EQ(outline.get_name(), "News & Views");

    // A file the import cannot read is told as an unknown format.
    zandrel::test::TempDir files;
    // A file whose contents are not an archive produces exactly one message.
    zandrel::test::writeFile(files / "broken.qel", "not an archive");
    dialog->Show();
    dialog->SelectPage(CImportDialog::kPageFile);
    text(CImportDialog::kIdFilePath)->SetValue(toWxText((files / "broken.qel").string()));
    confirm(CImportDialog::kIdImportFile);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Unable to import file because the format is unknown.");

    // A folder of channel files, through the "Please Wait" window.
    zandrel::test::writeFile(files / "sub/one.qelx",
                             "<?xml version=\"1.0\"?><parsedef url=\"http://127.0.0.1/\" name=\"One\"><rules>"
                             "<start><table/></start><headline><td/></headline></rules></parsedef>");
    dialog->Show();
    dialog->SelectPage(CImportDialog::kPageFolder);
    // The chosen folder holds both broken.qel and sub/one.qelx. One file imports as a second
    // folder and the other fails.
    text(CImportDialog::kIdFolderPath)->SetValue(toWxText(files.path().string()));
    text(CImportDialog::kIdNewFolderName)->SetValue("Imported");
    confirm(CImportDialog::kIdImportFolder);
    EXPECT_EQ(target.folders.size(), 2u);
    // The broken file is counted and told.
    ASSERT_EQ(told.size(), 2u);
    // The message counts the failures against all channel files found, here 1 of 2, and lists each
    // failed file by name.
    EXPECT_EQ(told[1], "1 of 2 channel file(s) could not be imported:\n    broken.qel");
}
