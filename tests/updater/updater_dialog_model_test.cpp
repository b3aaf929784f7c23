/*
 * Tests the pure functions that turn a session's figures into what the updater dialog shows, then
 * drives real sessions against a local release server. `figures` builds a `SessionFigures` for a
 * state, and `dialogView`, `closesAfterCheck` and `checkEndMessage` read it back as a view, a
 * close decision or an optional message box. The fixture tests run an `UpdateSession` through
 * `runUntilWaiting`, `install` and `runUntilWaiting` again, and check `updateRows` before and
 * after the run. `ThreadedObserver` runs each transfer on a worker thread and can call `cancel` on
 * the session while a transfer is blocked.
 */
#include "tests/updater/release_server.h"
#include "updater/updater_dialog_model.h"
#include "updater/updater_texts.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace updater {
namespace {

namespace fs = std::filesystem;
using test::Release;
using test::ReleaseServer;

// Builds figures with two pending updates, so every view built from it counts two items, as in
// "Install 2 items".
SessionFigures figures(UpdaterState state, bool installStarted = false)
{
    SessionFigures f;
    f.state = state;
    f.installStarted = installStarted;
    f.updates = 2;
    return f;
}

TEST(UpdaterDialogModel, WhileCheckingOnlyTheProgressWindowShows)
{
    // These five states make up the check; each must show only the progress window with its
    // percentage, never the dialog.
    for (auto state : {UpdaterState::StartCheck, UpdaterState::FetchCatalogue, UpdaterState::LoadCatalogue,
                       UpdaterState::Compare, UpdaterState::PresentUpdates}) {
        SessionFigures f = figures(state);
        f.checkPercent = 40;
        const UpdaterDialogView view = dialogView(f);
        EXPECT_FALSE(view.dialogShown);
        EXPECT_TRUE(view.progressWindowShown);
        EXPECT_EQ(view.progressWindowText, "Checking for updates...");
        EXPECT_EQ(view.checkPercent, 40u);
        EXPECT_EQ(view.title, "Checking for updates");
        EXPECT_EQ(view.detail, "Please wait.");
        EXPECT_FALSE(view.finished);
    }
}

TEST(UpdaterDialogModel, OfferedUpdatesWaitForTheUser)
{
    const UpdaterDialogView view = dialogView(figures(UpdaterState::AwaitUser));
    EXPECT_TRUE(view.dialogShown);
    EXPECT_FALSE(view.progressWindowShown);
    EXPECT_EQ(view.title, "Updates are available for your software.");
    EXPECT_EQ(view.detail, "If you are not ready to install now, you can check for updates again later.");
    EXPECT_EQ(view.installText, "Install 2 items");
    EXPECT_TRUE(view.installShown);
    EXPECT_TRUE(view.installEnabled);
    EXPECT_EQ(view.cancelText, "Quit");
    EXPECT_TRUE(view.cancelEnabled);
    EXPECT_FALSE(view.cancelIsDefault);
    EXPECT_TRUE(view.descriptionShown);
    EXPECT_FALSE(view.progressShown);
}

TEST(UpdaterDialogModel, InstallingShowsThePhaseAndAStopButton)
{
    // In these cases Stop is enabled only when no stop was requested and the state is Download,
    // Backup or Install. In the cleanup and finishing states it stays disabled, even without a
    // request.
    const struct {
        UpdaterState state;
        PhaseKind phase;
        unsigned percent;
        bool stopRequested;
        const char *phaseText;
        bool stopEnabled;
    } cases[] = {
        {UpdaterState::Download, PhaseDownload, 7, false, "Downloading, 7% complete", true},
        {UpdaterState::Download, PhaseInstall, 33, true, "Updating files, 33% complete", false},
        {UpdaterState::Backup, PhaseBackup, 20, false, "Backing up files, 20% complete", true},
        {UpdaterState::Install, PhaseInstall, 45, false, "Updating files, 45% complete", true},
        {UpdaterState::Restore, PhaseInstall, 50, true, "Updating files, 50% complete", false},
        {UpdaterState::CleanTemp, PhaseCleanTemp, 58, false, "Cleaning up, 58% complete", false},
        {UpdaterState::DeleteBackup, PhaseDeleteBackup, 75, false, "Cleaning up, 75% complete", false},
        {UpdaterState::SaveList, PhaseFinish, 99, false, "Finishing, 99% complete", false},
    };
    for (const auto &c : cases) {
        // Sets `installStarted`, so the dialog stays up with Stop instead of Quit.
        SessionFigures f = figures(c.state, true);
        f.phase = c.phase;
        f.installPercent = c.percent;
        f.stopRequested = c.stopRequested;
        const UpdaterDialogView view = dialogView(f);
        EXPECT_TRUE(view.dialogShown);
        EXPECT_FALSE(view.installShown);
        EXPECT_FALSE(view.descriptionShown);
        EXPECT_TRUE(view.progressShown);
        EXPECT_EQ(view.percent, c.percent);
        EXPECT_EQ(view.phase, c.phaseText);
        EXPECT_EQ(view.cancelText, "Stop");
        EXPECT_EQ(view.cancelEnabled, c.stopEnabled) << int(c.state);
        // Enter never stops an installation.
        EXPECT_FALSE(view.cancelIsDefault);
        EXPECT_FALSE(view.finished);
    }
}

// An install that reached Finished keeps the dialog open with Close as the default button. It
// neither closes by itself nor raises a message box.
TEST(UpdaterDialogModel, TheEndShowsTheResultTheReasonAndOnlyClose)
{
    const struct {
        UpdateOutcome outcome;
        const char *message;
        const char *title;
    } cases[] = {
        {UpdateOutcome::Updated, "", "The software was updated successfully."},
        {UpdateOutcome::PartlyUpdated, "The package 'Core' was given up.",
         "Some of the software failed to update."},
        {UpdateOutcome::Failed, "The file 'readme.tx_' has no valid signature.", "Software update failed."},
        {UpdateOutcome::Failed, "bad \xff byte", "Software update failed."},
    };
    for (const auto &c : cases) {
        // With `installStarted` set, Finished counts as the end of an install rather than of a
        // check.
        SessionFigures f = figures(UpdaterState::Finished, true);
        f.outcome = c.outcome;
        f.message = c.message;
        const UpdaterDialogView view = dialogView(f);
        EXPECT_TRUE(view.dialogShown);
        EXPECT_TRUE(view.finished);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.detail, "");
        // The reason repeats the message. A byte that is not valid text comes back as the
        // three-byte sequence the expectation names.
        EXPECT_EQ(view.reason,
                  std::string(c.message) == "bad \xff byte" ? "bad \xEF\xBF\xBD byte" : c.message);
        // An empty reason, as for Updated, hides the description area.
        EXPECT_EQ(view.descriptionShown, !view.reason.empty());
        EXPECT_FALSE(view.installShown);
        EXPECT_FALSE(view.progressShown);
        EXPECT_EQ(view.cancelText, "Close");
        EXPECT_TRUE(view.cancelEnabled);
        EXPECT_TRUE(view.cancelIsDefault);
        EXPECT_FALSE(closesAfterCheck(f));
        EXPECT_FALSE(checkEndMessage(f));
    }
}

// Without `installStarted`, a finished session closes the dialog and at most shows a message box.
// The box holds the outcome's heading, a blank line, then the message, or only the heading when
// the message is empty.
TEST(UpdaterDialogModel, ACheckThatEndsSaysWhyAndCloses)
{
    const struct {
        UpdateOutcome outcome;
        const char *message;
        const char *box; // nullptr: no box
        bool error;
    } cases[] = {
        {UpdateOutcome::NoLocalCatalogue, "Local list of software not found. /app/updater.ini",
         "Local list of software not found.\n\n/app/updater.ini", true},
        {UpdateOutcome::RemoteCatalogueNotFound,
         "The list of updates 'x' could not be fetched: HTTP status 404.",
         "Remote Bill of Materials not found.\n\nThe list of updates 'x' could not be fetched: HTTP status "
         "404.",
         true},
        {UpdateOutcome::CatalogueRefused, "The file name '../x' is not allowed.",
         "The list of updates was refused.\n\nThe file name '../x' is not allowed.", true},
        {UpdateOutcome::NoUpdates, "", "No updates found.", false},
        {UpdateOutcome::Cancelled, "", nullptr, false},
    };
    for (const auto &c : cases) {
        // `installStarted` defaults to false here, so each outcome is treated as the end of a
        // check.
        SessionFigures f = figures(UpdaterState::Finished);
        f.outcome = c.outcome;
        f.message = c.message;
        EXPECT_TRUE(closesAfterCheck(f));
        EXPECT_FALSE(dialogView(f).dialogShown);
        EXPECT_FALSE(dialogView(f).progressWindowShown);
        const auto box = checkEndMessage(f);
        ASSERT_EQ(bool(box), c.box != nullptr) << int(c.outcome);
        if (box) {
            EXPECT_EQ(box->text, c.box);
            EXPECT_EQ(box->error, c.error);
        }
    }
}

// A real check against the publisher's server: the rows the list shows, and their icons once the run ends.
class UpdaterDialogModelRun : public ::testing::Test {
protected:
    // Each test gets its own server and release root, so hit counts and folder snapshots start
    // fresh.
    ReleaseServer release_;
};

// Runs each transfer on a thread of its own, as the dialog does, and can press Quit while one runs.
class ThreadedObserver : public MUpdateObserver {
public:
    // Counts the transfer, starts it on a worker, runs `whileWaiting` on the calling thread, then
    // joins. The transfer has therefore finished before `runTransfer` returns.
    void runTransfer(const std::function<void()> &transfer) override
    {
        ++transfers;
        std::thread worker(transfer);
        if (whileWaiting)
            whileWaiting();
        worker.join();
    }
    int transfers = 0;
    // Left empty, `runTransfer` only waits for the worker.
    std::function<void()> whileWaiting;
};

TEST_F(UpdaterDialogModelRun, RowsShowTitleVersionSizeAndDescription)
{
    release_.publish(ReleaseServer::standardRelease());
    ThreadedObserver observer;
    UpdateSession session(release_.settings(), observer);
    session.runUntilWaiting();
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser) << session.message();
    // Three transfers: the catalogue, its signature and Core's description.
    EXPECT_EQ(observer.transfers, 3) << "the list of updates, its signature and Core's description";

    // The rows come out in the order asserted, with Core's row titled Zandrel. With the last
    // argument false, each row shows Pending; the failed-run test shows this holds even after the
    // run ends.
    const auto rows = updateRows(session.packages(), session.state(), false);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].title, "Zandrel");
    EXPECT_EQ(rows[0].version, "3.3.0.0");
    // The size column is Core's total file size passed through the same `formatSize`.
    EXPECT_EQ(rows[0].size, formatSize(session.packages().updates().at("Core").totalSize()));
    EXPECT_EQ(rows[0].description, "What is new in Zandrel 3.3:\n- faster refresh\n");
    EXPECT_EQ(rows[1].title, "Updater");
    EXPECT_EQ(rows[1].version, "1.1.0.0");
    EXPECT_EQ(rows[0].icon, RowIcon::Pending);

    ASSERT_TRUE(session.install());
    session.runUntilWaiting();
    ASSERT_EQ(session.outcome(), UpdateOutcome::Updated) << session.message();
    // With the last argument true, each row's icon reports that package's result.
    for (const auto &row : updateRows(session.packages(), session.state(), true))
        EXPECT_EQ(row.icon, RowIcon::Updated) << row.section;
    // `SessionFigures::of` reads the live session, so the dialog model and the session agree on
    // the final title.
    EXPECT_EQ(dialogView(SessionFigures::of(session, false)).title, "The software was updated successfully.");
}

TEST_F(UpdaterDialogModelRun, FailedRunMarksEveryRowFailed)
{
    Release release = ReleaseServer::standardRelease();
    // Replaces the first file of the second package's signature with one made over other bytes.
    // Verification of that file fails, and the whole run ends Failed.
    release[1].files[0].signature = release_.signer().sign("something else");
    release_.publish(release);
    MUpdateObserver observer;
    UpdateSession session(release_.settings(), observer);
    session.runUntilWaiting();
    ASSERT_TRUE(session.install());
    session.runUntilWaiting();
    EXPECT_EQ(session.outcome(), UpdateOutcome::Failed);
    for (const auto &row : updateRows(session.packages(), session.state(), true))
        EXPECT_EQ(row.icon, RowIcon::Failed) << row.section;
    EXPECT_EQ(updateRows(session.packages(), session.state(), false)[0].icon, RowIcon::Pending);
}

TEST_F(UpdaterDialogModelRun, QuitWhileTheListOfUpdatesStallsEndsTheCheck)
{
    release_.publishStalledCatalogue();
    const test::FolderSnapshot before = test::snapshotFolder(release_.root());
    ThreadedObserver observer;
    UpdateSession *running = nullptr;
    // Polls every 5 ms until the server has seen the catalogue request, so the cancel lands while
    // that transfer is stalled. `cancel` returns false because the check is mid-transfer; the
    // session still ends as Cancelled.
    observer.whileWaiting = [&] {
        while (release_.server().hits("/updatersrc.ini") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_FALSE(running->cancel()) << "the check is busy: it ends once the transfer has stopped";
    };
    UpdateSession session(release_.settings(), observer);
    // Must be set before `runUntilWaiting`, because the `whileWaiting` lambda dereferences it
    // during the first transfer.
    running = &session;
    session.runUntilWaiting();
    EXPECT_EQ(session.state(), UpdaterState::Finished);
    EXPECT_EQ(session.outcome(), UpdateOutcome::Cancelled) << session.message();
    // A cancelled check must leave the release root byte-for-byte as it was.
    EXPECT_EQ(test::snapshotFolder(release_.root()), before);
}

TEST_F(UpdaterDialogModelRun, AStalledDescriptionGivesUpSoonAndKeepsTheCatalogueText)
{
    Release release = ReleaseServer::standardRelease();
    release[0].descriptionStalls = true;
    release_.publish(release);
    UpdateSettings settings = release_.settings();
    // Shortens only the description's limit to 300 ms; the catalogue and its signature still
    // arrive normally.
    settings.descriptionTimeout = std::chrono::milliseconds(300);
    MUpdateObserver observer;
    UpdateSession session(settings, observer);
    const auto start = std::chrono::steady_clock::now();
    session.runUntilWaiting();
    const auto waited = std::chrono::steady_clock::now() - start;
    // Lets the stalled request finish so the server can shut down.
    release_.releaseStalls();
    ASSERT_EQ(session.state(), UpdaterState::AwaitUser) << session.message();
    // A single hit shows the description is not retried after the timeout.
    EXPECT_EQ(release_.server().hits("/files/Core/about.txt"), 1);
    EXPECT_EQ(session.packages().updates().at("Core").description, "");
    // The server stalls for ten seconds; only the description's own limit ends the wait sooner.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

} // namespace
} // namespace updater
