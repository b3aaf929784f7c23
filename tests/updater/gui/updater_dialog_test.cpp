// The updater's dialog against a publisher's server on 127.0.0.1, driven as the user drives it: real
// clicks on its rows and buttons, message boxes answered by the test.
#include "tests/ui/gui/gui_pump.h"
#include "tests/updater/release_server.h"
#include "tests/updater/szdd_encoder.h"
#include "updater/app/cust_draw_list_ctrl.h"
#include "updater/app/update_progress_dialog.h"
#include "updater/app/updater_app.h"
#include "updater/app/updater_dialog.h"
#include "updater/catalogue_ini.h"
#include "updater/updater_texts.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <string>
#include <vector>

namespace updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Release;
using test::ReleaseServer;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;
using zandrel::test::readFile;

std::string utf8(const wxString &text)
{
    return text.utf8_string();
}

// Answers every modal dialog instead of the user and remembers what each one said.
class ModalAnswers : public wxModalDialogHook {
public:
    // Registering in the constructor and unregistering in the destructor ties the hook to the
    // object's lifetime; as a fixture member it answers every modal dialog from before the dialog
    // under test exists until after it is destroyed.
    ModalAnswers() { Register(); }
    ~ModalAnswers() override { Unregister(); }

    // Returned from Enter for every dialog, so the shown dialog's ShowModal gives this value;
    // tests switch it between wxID_OK and wxID_CANCEL to choose the user's answer.
    int answer = wxID_OK;
    // Grows in step with styles: index i of both describes the i-th dialog that was opened.
    std::vector<std::string> messages;
    std::vector<long> styles;

protected:
    // A value other than wxID_NONE from Enter keeps wxWidgets from showing the dialog at all, so
    // no test ever blocks on a real modal loop.
    int Enter(wxDialog *dialog) override
    {
        // Native or generic message boxes alike.
        if (auto *box = dynamic_cast<wxMessageDialogBase *>(dialog)) {
            messages.push_back(utf8(box->GetMessage()));
            styles.push_back(box->GetMessageDialogStyle());
        } else {
            // Dialogs that are not message boxes are recorded by title with a "(dialog) " prefix
            // and style 0, which is how the about box is recognised later.
            messages.push_back("(dialog) " + utf8(dialog->GetTitle()));
            styles.push_back(0);
        }
        return answer;
    }
    void Exit(wxDialog *) override {}
};

class UpdaterDialogTest : public ::testing::Test {
protected:
    // The destructor body runs before members are destroyed, so the dialog is destroyed while
    // answers_ still catches its dialogs and release_ still serves; stalled transfers are released
    // first so a hanging download can end, and the pump lets the deferred Destroy of the top-level
    // window take effect.
    ~UpdaterDialogTest() override
    {
        release_.releaseStalls();
        if (dialog_) {
            dialog_->Destroy();
            pumpFor(50ms);
        }
    }

    void start(UpdateSettings settings)
    {
        // Held as a raw pointer because a wx top-level window is ended with Destroy() in the
        // fixture's destructor, not deleted.
        dialog_ = new CUpdaterDlg(std::move(settings));
        // The callback gets the exit status the dialog reports when it ends; tests treat a
        // non-empty statuses_ as the program ending, with 0 after a quit or success and 1 after a
        // failure.
        dialog_->start([this](int status) { statuses_.push_back(status); });
    }
    void start() { start(release_.settings()); }

    // Waits until the dialog offers the updates.
    void awaitOffer()
    {
        // Both conditions are needed: the session can reach AwaitUser before the window is shown;
        // on a 10 s timeout the session's message is printed to show why.
        ASSERT_TRUE(pumpUntil(
            [&] { return dialog_->session().state() == UpdaterState::AwaitUser && dialog_->IsShown(); }, 10s))
            << dialog_->session().message();
        // The window manager-less display maps windows asynchronously.
        pumpFor(100ms);
    }
    // Publishes the standard release with a file whose download stalls; returns what the install folder
    // holds before anything is installed.
    test::FolderSnapshot publishStallingRelease()
    {
        Release published = ReleaseServer::standardRelease();
        // Package 0's second file is the one served as /files/Core/readme.tx_, so its download
        // hangs until releaseStalls is called.
        published[0].files[1].stalled = true;
        release_.publish(published);
        // Taken after publishing but before start, so a later equal snapshot proves the stopped
        // install left the folder untouched.
        return test::snapshotFolder(release_.root());
    }
    // Starts, installs what is offered and waits until the stalling download has begun.
    void installUntilTheStall()
    {
        start();
        // ASSERT_NO_FATAL_FAILURE is needed because an ASSERT inside a void helper only returns
        // from that helper, not from the test.
        ASSERT_NO_FATAL_FAILURE(awaitOffer());
        ASSERT_NO_FATAL_FAILURE(click(dialog_->installButton()));
        // A hit on the stalled file means the download has begun and is now hanging.
        ASSERT_TRUE(pumpUntil([&] { return release_.server().hits("/files/Core/readme.tx_") > 0; }, 10s));
        // The buttons move while the window shrinks; a click aimed before it ends may miss them.
        ASSERT_TRUE(pumpUntil([&] { return !dialog_->collapsing(); }, 10s));
    }
    void awaitEnd()
    {
        // Installs get 30 s against 10 s for a check, since they fetch every file.
        ASSERT_TRUE(pumpUntil([&] { return dialog_->session().state() == UpdaterState::Finished; }, 30s));
        // Pumps for two ticks of the dialog's timer, converting kTickMs to a duration, so labels
        // and row icons set after Finished are in place before they are read.
        pumpFor(2 * CUpdaterDlg::kTickMs * 1ms);
    }

    void click(wxWindow *window, wxPoint at = wxDefaultPosition)
    {
        // A simulated click lands wherever the pointer is, so a window not on screen would send it
        // to something else.
        ASSERT_TRUE(window->IsShownOnScreen());
        if (at == wxDefaultPosition)
            at = wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
        wxUIActionSimulator mouse;
        mouse.MouseMove(window->ClientToScreen(at));
        // The pause lets the pointer move be delivered before the press, and the one after lets
        // the click's handler run.
        pumpFor(50ms);
        mouse.MouseClick();
        pumpFor(100ms);
    }
    void clickRow(long row)
    {
        wxRect rect;
        ASSERT_TRUE(dialog_->list()->GetItemRect(row, rect));
        // Aims 40 pixels right of the row's left edge, at mid height, so the click falls inside
        // the first column of that row.
        click(dialog_->list(), wxPoint(rect.x + 40, rect.y + rect.height / 2));
    }

    std::string cell(long row, int column) const { return utf8(dialog_->list()->GetItemText(row, column)); }
    int rowImage(long row) const
    {
        wxListItem item;
        item.SetId(row);
        // Only the image is asked for; the index returned is compared with RowIcon values.
        item.SetMask(wxLIST_MASK_IMAGE);
        dialog_->list()->GetItem(item);
        return item.GetImage();
    }

    // Declared first so it is destroyed last, after answers_ and everything that talks to the
    // server.
    ReleaseServer release_;
    ModalAnswers answers_;
    CUpdaterDlg *dialog_ = nullptr;
    std::vector<int> statuses_;
};

TEST_F(UpdaterDialogTest, ChecksOffersAndInstallsEveryUpdate)
{
    const Release published = ReleaseServer::standardRelease();
    release_.publish(published);
    start();
    bool progressWindowSeen = false;
    ASSERT_TRUE(pumpUntil(
        [&] {
            // OR-ed on every poll because the small progress window is hidden again by the time
            // the offer appears; a single check at the end would miss it.
            progressWindowSeen |= dialog_->progressWindow()->IsShown();
            return dialog_->session().state() == UpdaterState::AwaitUser && dialog_->IsShown();
        },
        10s));
    pumpFor(100ms);
    EXPECT_TRUE(progressWindowSeen) << "the check shows its small progress window";
    EXPECT_FALSE(dialog_->progressWindow()->IsShown());

    // The list: each update with its version and size, odd rows on the highlight colour.
    auto *list = dialog_->list();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(cell(0, 0), "Zandrel");
    EXPECT_EQ(cell(0, 1), "3.3.0.0");
    // Sizes are compared with formatSize of each package's total, so the test does not fix byte
    // counts.
    EXPECT_EQ(cell(0, 2), formatSize(dialog_->session().packages().updates().at("Core").totalSize()));
    EXPECT_EQ(cell(1, 0), "Updater");
    EXPECT_EQ(cell(1, 1), "1.1.0.0");
    EXPECT_EQ(cell(1, 2), formatSize(dialog_->session().packages().updates().at("Updater").totalSize()));
    EXPECT_EQ(list->GetItemBackgroundColour(1), wxColour(237, 243, 254));
    EXPECT_NE(list->GetItemBackgroundColour(0), wxColour(237, 243, 254));
    EXPECT_EQ(rowImage(0), int(RowIcon::Pending));
    EXPECT_EQ(utf8(dialog_->titleLine()->GetLabelText()), "Updates are available for your software.");
    // The label counts the offered updates: two packages give "Install 2 items".
    EXPECT_EQ(utf8(dialog_->installButton()->GetLabel()), "Install 2 items");
    EXPECT_TRUE(dialog_->installButton()->IsEnabled());
    EXPECT_EQ(utf8(dialog_->cancelButton()->GetLabel()), "Quit");

    // Selecting a row shows its description.
    EXPECT_EQ(utf8(dialog_->description()->GetValue()), "");
    clickRow(0);
    // The description is filled in after the click's event is handled, so it is polled for rather
    // than read at once.
    ASSERT_TRUE(pumpUntil([&] { return !dialog_->description()->GetValue().empty(); }));
    EXPECT_EQ(utf8(dialog_->description()->GetValue()), "What is new in Zandrel 3.3:\n- faster refresh\n");

    click(dialog_->installButton());
    EXPECT_FALSE(dialog_->description()->IsShown()) << "the progress takes the description's place";
    EXPECT_TRUE(dialog_->progressBar()->IsShown());
    awaitEnd();

    EXPECT_EQ(dialog_->session().outcome(), UpdateOutcome::Updated) << dialog_->session().message();
    EXPECT_EQ(utf8(dialog_->titleLine()->GetLabelText()), "The software was updated successfully.");
    EXPECT_FALSE(dialog_->installButton()->IsShown());
    EXPECT_FALSE(dialog_->progressBar()->IsShown());
    EXPECT_FALSE(dialog_->phaseLine()->IsShown());
    EXPECT_EQ(utf8(dialog_->cancelButton()->GetLabel()), "Close");
    EXPECT_TRUE(dialog_->cancelButton()->IsEnabled());
    EXPECT_FALSE(dialog_->description()->IsShown()) << "nothing went wrong";
    EXPECT_EQ(rowImage(0), int(RowIcon::Updated));
    EXPECT_EQ(rowImage(1), int(RowIcon::Updated));

    // Every file byte for byte, the updater itself runnable, the new versions recorded.
    EXPECT_EQ(readFile(release_.root() / "zandrel3"), published[0].files[0].content);
    EXPECT_EQ(readFile(release_.root() / "readme.txt"), published[0].files[1].content);
    EXPECT_EQ(readFile(release_.root() / "updater"), published[1].files[0].content);
    // 0755 means the installed updater file is executable.
    EXPECT_EQ(test::modeOf(release_.root() / "updater"), 0755u);
    EXPECT_EQ(release_.installedVersion("Core"), "3.3.0.0");
    EXPECT_EQ(release_.installedVersion("Updater"), "1.1.0.0");
    // A successful run opens no message box.
    EXPECT_TRUE(answers_.messages.empty());

    click(dialog_->cancelButton());
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }));
    // Close after success ends with status 0.
    EXPECT_EQ(statuses_, std::vector<int>{0});
}

// Installations that fail on the second file of the first package: the install folder ends as it was,
// the reason is shown, and every row shows that it was not installed.
struct FailedInstall {
    // Used as the test's name suffix through PrintTo and the name generator.
    const char *name;
    // Changes the published release before publishing, with the publisher's signer at hand to make
    // signatures.
    std::function<void(Release &, const test::TestSigner &)> spoil;
    // A part of the text the failed dialog must show in its description.
    const char *reason;
};

// Prints only the name; gtest would otherwise dump the struct's bytes, since a std::function
// cannot be printed.
void PrintTo(const FailedInstall &c, std::ostream *os)
{
    *os << c.name;
}

class UpdaterDialogFailedInstall : public UpdaterDialogTest,
                                   public ::testing::WithParamInterface<FailedInstall> {};

TEST_P(UpdaterDialogFailedInstall, LeavesTheFolderAsItWasAndSaysWhy)
{
    Release published = ReleaseServer::standardRelease();
    // Runs before publish, so the server only ever serves the spoiled release.
    GetParam().spoil(published, release_.signer());
    release_.publish(published);
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    start();
    awaitOffer();
    click(dialog_->installButton());
    awaitEnd();

    EXPECT_EQ(utf8(dialog_->titleLine()->GetLabelText()), "Software update failed.");
    ASSERT_TRUE(dialog_->description()->IsShown());
    const std::string reason = utf8(dialog_->description()->GetValue());
    EXPECT_NE(reason.find(GetParam().reason), std::string::npos) << reason;
    EXPECT_EQ(rowImage(0), int(RowIcon::Failed));
    EXPECT_EQ(rowImage(1), int(RowIcon::Failed));
    EXPECT_EQ(utf8(dialog_->cancelButton()->GetLabel()), "Close");
    EXPECT_FALSE(dialog_->installButton()->IsShown());
    // Equal snapshots show the folder as it was, including the case where a file had already been
    // replaced before the failure.
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);

    click(dialog_->cancelButton());
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }));
    // A failed install ends with status 1.
    EXPECT_EQ(statuses_, std::vector<int>{1});
}

const FailedInstall kFailedInstalls[] = {
    // Found when the download arrives: nothing is installed.
    {"bad_signature",
     [](Release &r, const test::TestSigner &s) { r[0].files[1].signature = s.sign("other bytes"); },
     "files/Core/readme.tx_ does not carry a valid signature"},
    // Signed, but damaged inside: found while installing, after zandrel3 was replaced; rolled back.
    {"damaged_signed_file",
     [](Release &r, const test::TestSigner &) {
         // Makes a valid SZDD stream of the new readme and serves it cut short by three bytes: a
         // 30-byte stream is served as 27.
         const std::string packed = test::szddCompress("new readme\n");
         r[0].files[1].served = packed.substr(0, packed.size() - 3);
     },
     "readme.txt' could not be installed"},
};

// Names each instance after the case, as in
// FailedInstall/UpdaterDialogFailedInstall.LeavesTheFolderAsItWasAndSaysWhy/bad_signature; the
// names use only letters and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(FailedInstall, UpdaterDialogFailedInstall, ::testing::ValuesIn(kFailedInstalls),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdaterDialogTest, StopDuringAStalledDownloadInstallsNothing)
{
    const test::FolderSnapshot before = publishStallingRelease();
    ASSERT_NO_FATAL_FAILURE(installUntilTheStall());
    // While a download runs the cancel button reads Stop, and the phase line reports the download.
    EXPECT_EQ(utf8(dialog_->cancelButton()->GetLabel()), "Stop");
    EXPECT_NE(utf8(dialog_->phaseLine()->GetLabelText()).find("Downloading, "), std::string::npos);
    click(dialog_->cancelButton());
    // Checked right after the click, before awaitEnd pumps further.
    EXPECT_FALSE(dialog_->cancelButton()->IsEnabled()) << "a stop cannot be taken back";
    awaitEnd();

    EXPECT_EQ(utf8(dialog_->titleLine()->GetLabelText()), "Software update failed.");
    EXPECT_EQ(utf8(dialog_->cancelButton()->GetLabel()), "Close");
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogTest, AskedToCloseDuringADownloadItStopsCleansUpAndEnds)
{
    // What SIGTERM does: like the close box, then the program ends without waiting for Close.
    const test::FolderSnapshot before = publishStallingRelease();
    ASSERT_NO_FATAL_FAILURE(installUntilTheStall());
    // Called directly instead of clicking, so no Close click is needed for statuses_ to fill.
    dialog_->requestClose();
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }, 10s));
    // Ending in the middle of an install counts as a failure: status 1 and outcome Failed.
    EXPECT_EQ(statuses_, std::vector<int>{1});
    EXPECT_EQ(dialog_->session().outcome(), UpdateOutcome::Failed);
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogTest, QuitWhileTheListIsShownChangesNothing)
{
    release_.publish(ReleaseServer::standardRelease());
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    start();
    awaitOffer();
    // Quit at the offer ends with status 0, hides the dialog, and opens no message box.
    click(dialog_->cancelButton());
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }));
    EXPECT_EQ(statuses_, std::vector<int>{0});
    EXPECT_FALSE(dialog_->IsShown());
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
    EXPECT_TRUE(answers_.messages.empty());
}

TEST_F(UpdaterDialogTest, TheCloseBoxQuitsAndTheMenuOpensTheAboutBox)
{
    release_.publish(ReleaseServer::standardRelease());
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    start();
    awaitOffer();
    wxCommandEvent about(wxEVT_MENU, CUpdaterDlg::IdAbout);
    // Sends the menu command straight to the dialog's handler; the about box it opens is caught by
    // answers_ and recorded by its title.
    dialog_->GetEventHandler()->ProcessEvent(about);
    ASSERT_EQ(answers_.messages, std::vector<std::string>{"(dialog) About Dovudev/UD"});
    EXPECT_TRUE(dialog_->IsShown());

    // Close() goes the same way as the window's close box: outcome Cancelled and status 0.
    dialog_->Close();
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }));
    EXPECT_EQ(statuses_, std::vector<int>{0});
    EXPECT_EQ(dialog_->session().outcome(), UpdateOutcome::Cancelled);
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogTest, CancelDuringAStalledCheckStopsIt)
{
    release_.publishStalledCatalogue();
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    start();
    // The transfer hangs inside a tick; the window keeps handling its events meanwhile, so the test acts
    // from a timer of its own: it points at Cancel, then clicks it.
    enum class Step { WaitForTransfer, Pointed, Clicked } step = Step::WaitForTransfer;
    bool shownWhileStalled = false;
    // The timer's handler runs from the event loop that keeps running while the check hangs, so it
    // can act when pumpUntil alone could not.
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent &) {
        wxButton *cancel = dialog_->progressWindow()->cancelButton();
        wxUIActionSimulator mouse;
        // Acts only once the catalogue request has reached the server and the progress window's
        // Cancel is on screen.
        if (step == Step::WaitForTransfer && release_.server().hits("/updatersrc.ini") > 0 &&
            cancel->IsShownOnScreen()) {
            // Records that the session was still fetching the catalogue when Cancel was aimed at.
            shownWhileStalled = dialog_->session().state() == UpdaterState::FetchCatalogue;
            mouse.MouseMove(cancel->ClientToScreen(
                wxPoint(cancel->GetClientSize().x / 2, cancel->GetClientSize().y / 2)));
            // Moving and clicking happen on separate ticks, 100 ms apart, so the pointer move is
            // delivered before the press.
            step = Step::Pointed;
        } else if (step == Step::Pointed) {
            mouse.MouseClick();
            step = Step::Clicked;
        }
    });
    watcher.Start(100);
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }, 10s));
    // Stopped before the checks so the handler, which uses this test's locals, cannot fire
    // afterwards.
    watcher.Stop();
    EXPECT_TRUE(shownWhileStalled);
    EXPECT_EQ(step, Step::Clicked);
    // A cancelled check leaves Cancel disabled, ends with outcome Cancelled and status 0, and
    // opens no box.
    EXPECT_FALSE(dialog_->progressWindow()->cancelButton()->IsEnabled());
    EXPECT_EQ(dialog_->session().outcome(), UpdateOutcome::Cancelled) << dialog_->session().message();
    EXPECT_EQ(statuses_, std::vector<int>{0});
    EXPECT_TRUE(answers_.messages.empty());
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
}

// Checks that end without an offer: a message box that says why, then the program ends.
struct CheckEnd {
    const char *name;
    // Changes the server or the settings before the dialog starts.
    std::function<void(ReleaseServer &, UpdateSettings &)> arrange;
    const char *message;
    // A style flag that must be set in the box's style.
    long icon;
    // The exit status the dialog must report.
    int status;
};

void PrintTo(const CheckEnd &c, std::ostream *os)
{
    *os << c.name;
}

class UpdaterDialogCheckEnd : public UpdaterDialogTest, public ::testing::WithParamInterface<CheckEnd> {};

TEST_P(UpdaterDialogCheckEnd, SaysWhyAndEnds)
{
    UpdateSettings settings = release_.settings();
    // Runs before the snapshot, so the snapshot holds what the arranged case left.
    GetParam().arrange(release_, settings);
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    start(settings);
    ASSERT_TRUE(pumpUntil([&] { return !statuses_.empty(); }, 10s));
    EXPECT_EQ(statuses_, std::vector<int>{GetParam().status});
    // Exactly one message box says why the check ended.
    ASSERT_EQ(answers_.messages.size(), 1u);
    // The box wraps its text into lines (a long address after a "/"): the reason is looked for with the
    // blanks and line breaks of both left out.
    const auto letters = [](std::string text) {
        // Both strings lose their blanks and line breaks, so "Remote Bill of\nMaterials" and
        // "Remote Bill of Materials" both become "RemoteBillofMaterials".
        std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
        return text;
    };
    EXPECT_NE(letters(answers_.messages[0]).find(letters(GetParam().message)), std::string::npos)
        << answers_.messages[0];
    // Tests the icon bit in the style the box was opened with.
    EXPECT_TRUE(answers_.styles[0] & GetParam().icon);
    EXPECT_FALSE(dialog_->IsShown()) << "the dialog never showed";
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
    // No check that ends early fetches any package file.
    for (const char *file : {"/files/Core/zandrel3_", "/files/Core/readme.tx_", "/files/Updater/update_"})
        EXPECT_EQ(release_.server().hits(file), 0) << file;
}

const CheckEnd kCheckEnds[] = {
    {"no_local_list", [](ReleaseServer &r, UpdateSettings &) { fs::remove(r.localCatalogue()); },
     "Local list of software not found.", wxICON_ERROR, 1},
    {"unreachable_catalogue",
     [](ReleaseServer &r, UpdateSettings &) {
         writeIniString(r.localCatalogue(), "Root", "RemoteBOM", "http://127.0.0.1:1/updatersrc.ini");
     },
     "Remote Bill of Materials not found.\n\nThe list of updates 'http://127.0.0.1:1/updatersrc.ini' could "
     "not "
     "be fetched",
     wxICON_ERROR, 1},
    {"catalogue_signed_by_another_key",
     [](ReleaseServer &r, UpdateSettings &) {
         // Signs with a newly made TestSigner, not release_.signer(), so the catalogue's signature
         // is by another key.
         r.forgeCatalogueSignature(test::TestSigner().sign("[Root]"));
         r.publish(ReleaseServer::standardRelease());
     },
     "does not carry a valid signature of the publisher", wxICON_ERROR, 1},
    {"nothing_newer",
     [](ReleaseServer &r, UpdateSettings &) {
         Release release = ReleaseServer::standardRelease();
         // Both packages are published with versions that make the check find nothing to offer,
         // which ends with an information box and status 0.
         release[0].version = "3.2.0.0";
         release[1].version = "1.0.0.0";
         r.publish(release);
     },
     "No updates found.", wxICON_INFORMATION, 0},
};

INSTANTIATE_TEST_SUITE_P(CheckEnd, UpdaterDialogCheckEnd, ::testing::ValuesIn(kCheckEnds),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdaterDialogTest, AFolderThatCannotBeWrittenIsNamedInTheQuestion)
{
    release_.publish(ReleaseServer::standardRelease());
    start();
    // Calls the observer interface directly, with no locked file involved, to see only the
    // question and its answer.
    MUpdateObserver &observer = *dialog_;
    answers_.answer = wxID_OK;
    // OK in the box means retry, so the call gives true; Cancel at 457 gives false.
    EXPECT_TRUE(observer.retryLockedFile("Core", "/opt/zandrel/bin/zandrel3"));
    answers_.answer = wxID_CANCEL;
    EXPECT_FALSE(observer.retryLockedFile("Core", "/opt/zandrel/bin/zandrel3"));
    ASSERT_EQ(answers_.messages.size(), 2u);
    // The question names the folder that holds the file, /opt/zandrel/bin, and is wrapped the same
    // way the box wraps it.
    EXPECT_EQ(answers_.messages[0], wrapMessageText(folderNotWritableQuestion("Core", "/opt/zandrel/bin")));
    EXPECT_TRUE(answers_.styles[0] & wxICON_WARNING);
}

TEST_F(UpdaterDialogTest, ASecondUpdaterSaysThatOneIsRunning)
{
    // Reports status 1 and shows exactly one box with the wrapped text.
    EXPECT_EQ(reportAlreadyRunning(), 1);
    ASSERT_EQ(answers_.messages.size(), 1u);
    EXPECT_EQ(answers_.messages[0],
              wrapMessageText("An update is already running. Wait until it has finished, then try again."));
}

} // namespace
} // namespace updater
