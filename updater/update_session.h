#pragma once
#include "updater/http_transfer.h"
#include "updater/package_installer.h"
#include "updater/package_list.h"
#include "updater/progress_tracker.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace updater {

class PackageDownloader;

enum class UpdaterState : std::int32_t {
    StartCheck = 0,
    FetchCatalogue = 1,
    LoadCatalogue = 2,
    Compare = 3,
    PresentUpdates = 4,
    AwaitUser = 5,
    Download = 6,
    Backup = 7,
    Install = 8,
    Restore = 9,
    CleanTemp = 10,
    DeleteBackup = 11,
    SaveList = 12,
    Finished = 13,
};

enum class UpdateOutcome {
    Pending,                 // the run has not finished
    NoLocalCatalogue,        // "updater.ini" is missing or unreadable
    RemoteCatalogueNotFound, // the remote catalogue could not be fetched or read
    CatalogueRefused,        // the remote catalogue asks for something unsafe; message() says what
    NoUpdates,               // nothing newer
    Cancelled,               // the user quit before installing
    Updated,                 // every update was installed
    PartlyUpdated,           // some updates were installed, some failed
    Failed,                  // nothing was installed (an error or a stop); message() says why
};

// The headline the user sees for an outcome; empty for Pending and Cancelled, and for CatalogueRefused,
// whose message() is the whole story.
std::string outcomeText(UpdateOutcome outcome);

// What the session tells the window that shows it (or a test). The calls come on the thread that runs
// tick(); a window pumps its messages in them, and may call cancel() from there.
class MUpdateObserver {
public:
    virtual ~MUpdateObserver() = default;
    // The check (catalogues and descriptions) moved on.
    virtual void checkProgress(unsigned percent) { (void)percent; }
    // The installation moved on; the phase names what is being done.
    virtual void installProgress(PhaseKind phase, unsigned percent)
    {
        (void)phase;
        (void)percent;
    }
    // A file of the package cannot be replaced: true to try again, false to give up on that package.
    virtual bool retryLockedFile(const std::string &package, const std::filesystem::path &target)
    {
        (void)package;
        (void)target;
        return false;
    }
    // Runs a transfer that may take a while (the list of updates, a description) and returns once it has
    // ended. The default runs it at once; a window runs it on another thread and handles its events
    // meanwhile, so that it never freezes and its Quit button still works (the transfer ends soon after
    // cancel()). The transfer touches only its own data and the session's stop flag.
    virtual void runTransfer(const std::function<void()> &transfer) { transfer(); }
};

struct UpdateSettings {
    // The folder that holds the local catalogue "updater.ini".
    std::filesystem::path updaterFolder;
    // The running updater; when it is among the installed files its new version replaces it at the end.
    std::filesystem::path ownExecutable;
    // Bounds on each download (the package files; the catalogue and descriptions get smaller caps).
    TransferLimits limits;
    // Time limits of their own for the remote catalogue with its signature, and for each description,
    // which are fetched while the user waits for the check.
    std::chrono::milliseconds catalogueTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds descriptionTimeout{std::chrono::seconds(10)};

    // The running program's own path and folder.
    static UpdateSettings forRunningProgram();
};

// The whole update, without any window: check the catalogues, offer the updates, then download, back
// up, install (or roll back), clean up and record what was installed. Run as a state machine, one state
// per tick(), so that a dialog can drive it from a timer and stay responsive; runUntilWaiting() drives it
// headless.
//
// The remote catalogue is used only when its signature ("updatersrc.ini" at RemoteBOM, its detached
// signature at RemoteBOM + ".sig") checks out against the publisher key of the local catalogue; it is then
// read once from memory. Nothing is downloaded before the whole remote catalogue has been checked, and
// nothing is written outside the install folder or through a symbolic link; a download that fails, is
// stopped, or does not match its signature ends the run before any file is replaced; an installation
// that fails is rolled back.
class UpdateSession : private MInstallSteps {
public:
    UpdateSession(UpdateSettings settings, MUpdateObserver &observer);
    ~UpdateSession() override;
    UpdateSession(const UpdateSession &) = delete;
    UpdateSession &operator=(const UpdateSession &) = delete;

    UpdaterState state() const { return state_; }
    // Runs the current state once; does nothing while a tick is already running.
    void tick();
    // The user chose to install the offered updates (only in AwaitUser, with updates). True when started.
    bool install();
    // The user pressed Quit or Stop. True when the caller should close now; otherwise the run goes on
    // to clean up (a download stops, a backup or installation stops after its current file and is rolled
    // back). Clean-up and saving, once begun, are not interrupted.
    bool cancel();
    // Ticks until the session waits for the user (AwaitUser) or has finished.
    void runUntilWaiting();

    UpdateOutcome outcome() const { return outcome_; }
    // What went wrong, for the user; empty when nothing did.
    const std::string &message() const { return message_; }
    const PackageList &packages() const { return list_; }
    const ProgressTracker &checkTracker() const { return checkProgress_; }
    const ProgressTracker &installTracker() const { return installProgress_; }

private:
    void runState();
    void handleError(int code, const std::string &text);
    void fetchCatalogue();
    // The body, or nothing when the user stopped the transfer; throws when it failed.
    std::optional<std::string> fetchSmall(const std::string &url, const std::string &what,
                                          std::uint64_t maxBytes);
    void loadCatalogue();
    void fetchDescriptions();
    void fetchDescription(Package &package);
    void downloadTick();
    // Puts the updater's new copy in place and writes the local catalogue; throws when the catalogue
    // cannot be written (the run then rolls back).
    void recordInstall();
    // Undoes what an interrupted run left (InstallJournal) before anything else; false when that failed
    // and the run ends here.
    bool finishInterruptedInstall();
    void finish();
    void endCheck(UpdateOutcome outcome);
    void checkStep();
    void advance();
    void reportInstall();
    void setMessage(const std::string &text);
    HttpTransfer &transfer();

    bool stopRequested() override { return cancel_; }
    void step() override;
    bool retryLockedFile(const std::string &package, const std::filesystem::path &target) override;

    UpdateSettings settings_;
    MUpdateObserver &observer_;
    UpdaterState state_ = UpdaterState::StartCheck;
    bool busy_ = false;
    std::atomic<bool> cancel_{false};
    PackageList list_;
    PackageInstaller installer_;
    ProgressTracker checkProgress_;
    ProgressTracker installProgress_;
    std::unique_ptr<PackageDownloader> downloader_;
    std::unique_ptr<HttpTransfer> transfer_;
    std::string remoteCatalogue_; // the verified bytes, between fetching and reading them
    UpdateOutcome outcome_ = UpdateOutcome::Pending;
    std::string message_;
};

} // namespace updater
