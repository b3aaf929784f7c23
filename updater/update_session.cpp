/*
 * Drives one update run as a state machine: tick() runs the current state once through runState(),
 * and an exception from any step goes to handleError(), which picks the next state from the state
 * it was thrown in. The check states load the local list, undo an interrupted install, fetch and
 * verify the remote catalogue, compare, and fetch descriptions, then stop in AwaitUser; install()
 * starts the download, and backup, install (or restore), clean-up and saving follow. The stop flag
 * cancel_ is read by transfers, the downloader and the installer (through stopRequested()), while
 * busy_ keeps tick() and cancel() from ending a check whose step is still running. Messages
 * accumulate through setMessage(), and the outcome is set by endCheck(), finish() or the error
 * paths.
 */
#include "updater/update_session.h"

#include "updater/catalogue_ini.h"
#include "updater/contained_path.h"
#include "updater/description_text.h"
#include "updater/file_expander.h"
#include "updater/install_journal.h"
#include "updater/package_downloader.h"

#include "platform/private_profile.h"

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace updater {
namespace {

using Exception = Package::Exception;

// Caps on the transfers fetched while the user waits: 1 MiB (1048576 bytes) for the catalogue,
// 4096 bytes for its signature and 256 KiB (262144 bytes) per description; fetchSmall and
// fetchDescription take the smaller of these and settings_.limits.maxBytes.
constexpr std::uint64_t kCatalogueMaxBytes = 1u << 20;
constexpr std::uint64_t kSignatureMaxBytes = 4096;
constexpr std::uint64_t kDescriptionMaxBytes = 256u << 10;

std::string quoted(const std::string &text)
{
    // Nothing inside the text is escaped; a name holding a quote shows as it is.
    return "'" + text + "'";
}

// Clears a flag when the scope ends, however it ends.
class BusyGuard {
public:
    // tick() tests this flag before it does anything, so a tick reached from an observer callback
    // while runState() runs returns at once, and cancel() leaves ending the check to the outer
    // tick.
    explicit BusyGuard(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyGuard() { flag_ = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    // Held by reference, so the guard must not outlive the flag; in tick() the flag is the
    // session's own busy_.
    bool &flag_;
};

bool isCheckState(UpdaterState state)
{
    // Relies on the enum's numbering: values 1 to 5 count, so StartCheck (0) and every
    // installation state (6 and above) are left out.
    return state >= UpdaterState::FetchCatalogue && state <= UpdaterState::AwaitUser;
}

} // namespace

std::string outcomeText(UpdateOutcome outcome)
{
    // Pending, CatalogueRefused and Cancelled get no headline and fall through to the empty
    // string, as does any value outside the enum.
    switch (outcome) {
    case UpdateOutcome::NoLocalCatalogue:
        return "Local list of software not found.";
    case UpdateOutcome::RemoteCatalogueNotFound:
        return "Remote Bill of Materials not found.";
    case UpdateOutcome::NoUpdates:
        return "No updates found.";
    case UpdateOutcome::Updated:
        return "The software was updated successfully.";
    case UpdateOutcome::PartlyUpdated:
        return "Some of the software failed to update.";
    case UpdateOutcome::Failed:
        return "Software update failed.";
    case UpdateOutcome::Pending:
    case UpdateOutcome::CatalogueRefused:
    case UpdateOutcome::Cancelled:
        break;
    }
    return {};
}

UpdateSettings UpdateSettings::forRunningProgram()
{
    UpdateSettings settings;
    // Read through the Linux /proc link; read_symlink without an error_code argument throws
    // filesystem_error when it fails.
    settings.ownExecutable = fs::read_symlink("/proc/self/exe");
    settings.updaterFolder = settings.ownExecutable.parent_path();
    return settings;
}

// list_ is declared before installer_, so it is already constructed when the installer receives a
// reference to it.
UpdateSession::UpdateSession(UpdateSettings settings, MUpdateObserver &observer)
    : settings_(std::move(settings)), observer_(observer), installer_(list_, settings_.ownExecutable)
{
}

UpdateSession::~UpdateSession() = default;

HttpTransfer &UpdateSession::transfer()
{
    // Made on first use and then reused for the catalogue, its signature and every description.
    if (!transfer_)
        transfer_ = std::make_unique<HttpTransfer>();
    return *transfer_;
}

void UpdateSession::tick()
{
    // A tick reached from inside a running tick (an observer callback) does nothing, and so does
    // any tick once the run has finished.
    if (busy_ || state_ == UpdaterState::Finished)
        return;
    {
        BusyGuard guard(busy_);
        try {
            runState();
        } catch (const Exception &error) {
            handleError(error.code(), error.text());
        } catch (const FileExpanderException &error) {
            // The expander's error names the file the installer was writing when it failed.
            handleError(-1, "The file " + quoted(installer_.currentTarget().string()) +
                                " could not be installed: " + error.what() + ".");
        } catch (const std::exception &error) {
            handleError(-1, error.what());
        }
    }
    // A Quit pressed while a check step ran (from a progress call) takes effect now.
    if (cancel_ && state_ != UpdaterState::Finished && isCheckState(state_))
        endCheck(UpdateOutcome::Cancelled);
}

void UpdateSession::runState()
{
    switch (state_) {
    case UpdaterState::StartCheck:
        // A load that throws is handled in StartCheck, which ends the run as NoLocalCatalogue.
        list_.loadLocal(settings_.updaterFolder / "updater.ini");
        // When an interrupted installation could not be undone, the state is already Finished and
        // nothing else runs.
        if (!finishInterruptedInstall())
            break;
        checkProgress_.clear();
        // The check tracker gets 4 + N steps (N local packages): one each for the checkStep()
        // calls of FetchCatalogue, LoadCatalogue, Compare and PresentUpdates, and N for
        // fetchDescriptions(); with 3 packages that is 7 steps.
        for (auto kind : {PhaseDownload, PhaseBackup, PhaseInstall, PhaseCleanTemp})
            checkProgress_.addPhase(1, kind);
        checkProgress_.addPhase(static_cast<std::uint32_t>(list_.localPackages().size()), PhaseDeleteBackup);
        observer_.checkProgress(checkProgress_.percent());
        state_ = UpdaterState::FetchCatalogue;
        break;
    case UpdaterState::FetchCatalogue:
        checkStep();
        fetchCatalogue();
        state_ = UpdaterState::LoadCatalogue;
        break;
    case UpdaterState::LoadCatalogue:
        checkStep();
        loadCatalogue();
        state_ = UpdaterState::Compare;
        break;
    case UpdaterState::Compare:
        checkStep();
        list_.findUpdates();
        list_.checkUpdates();
        state_ = UpdaterState::PresentUpdates;
        break;
    case UpdaterState::PresentUpdates:
        checkStep();
        fetchDescriptions();
        // No updates ends the check here, and endCheck() clears the temporary and backup folders
        // again.
        if (list_.updateCount() == 0)
            endCheck(UpdateOutcome::NoUpdates);
        else
            state_ = UpdaterState::AwaitUser;
        break;
    case UpdaterState::AwaitUser:
        // Left only by install() or cancel(); tick() keeps returning here without doing anything.
        break;
    case UpdaterState::Download:
        downloadTick();
        break;
    case UpdaterState::Backup:
        // Moves the install tracker from the download phase to the backup phase before any file is
        // copied.
        advance();
        installer_.backupFiles(*this);
        // A stop during the backup sends the run to Restore so that anything already backed up or
        // replaced is put back.
        state_ = cancel_ ? UpdaterState::Restore : UpdaterState::Install;
        break;
    case UpdaterState::Install:
        advance();
        installer_.installFiles(*this);
        if (cancel_) {
            state_ = UpdaterState::Restore;
            break;
        }
        // Recorded while the backups are still there: a catalogue that cannot be written rolls back.
        recordInstall();
        state_ = UpdaterState::CleanTemp;
        break;
    case UpdaterState::Restore:
        // Closes the phase that was interrupted, so that the advance() in CleanTemp lands on the
        // clean-up phase.
        installProgress_.completePhase();
        if (!installer_.restoreBackup()) {
            std::string files;
            for (const auto &file : installer_.unrestoredFiles())
                files += "\n" + file.string();
            setMessage("These files could not be put back; their old versions are kept in " +
                       quoted(list_.backupFolder().string()) + ":" + files);
        }
        state_ = UpdaterState::CleanTemp;
        break;
    case UpdaterState::CleanTemp:
        advance();
        installer_.cleanTemp(*this);
        state_ = UpdaterState::DeleteBackup;
        break;
    case UpdaterState::DeleteBackup:
        advance();
        installer_.deleteBackup(*this);
        state_ = UpdaterState::SaveList;
        break;
    case UpdaterState::SaveList:
        // The catalogue was recorded at the end of the installation.
        advance();
        // The single step of the Finish phase, reported before the outcome is worked out.
        step();
        finish();
        break;
    case UpdaterState::Finished:
        break;
    }
}

void UpdateSession::handleError(int code, const std::string &text)
{
    switch (state_) {
    case UpdaterState::StartCheck:
        setMessage(outcomeText(UpdateOutcome::NoLocalCatalogue) + " " + text);
        outcome_ = UpdateOutcome::NoLocalCatalogue;
        state_ = UpdaterState::Finished;
        break;
    case UpdaterState::FetchCatalogue:
    case UpdaterState::LoadCatalogue:
        // Drops any catalogue bytes, so a later state never reads a catalogue from a failed fetch.
        remoteCatalogue_.clear();
        // For FolderNotPrepared the exception's text is the folder path alone, so the sentence is
        // built around it here.
        setMessage(code == Exception::FolderNotPrepared
                       ? "The folder " + quoted(text) + " could not be prepared."
                       : text);
        endCheck(code == Exception::CatalogueRefused ? UpdateOutcome::CatalogueRefused
                                                     : UpdateOutcome::RemoteCatalogueNotFound);
        break;
    case UpdaterState::Compare:
    case UpdaterState::PresentUpdates:
    case UpdaterState::AwaitUser:
        setMessage(text);
        endCheck(code == Exception::CatalogueRefused ? UpdateOutcome::CatalogueRefused
                                                     : UpdateOutcome::Failed);
        break;
    case UpdaterState::Download:
        setMessage(text);
        cancel_ = true;
        // Destroys the downloader; Backup, Install and Restore are skipped because no file has
        // been touched yet.
        downloader_.reset();
        state_ = UpdaterState::CleanTemp;
        break;
    case UpdaterState::Backup:
    case UpdaterState::Install:
        // For NotFound and BackupFailed the exception's text is the bare file name; every other
        // code carries a full sentence.
        if (code == Exception::NotFound)
            setMessage("The downloaded file " + quoted(text) + " is missing.");
        else if (code == Exception::BackupFailed)
            setMessage("The file " + quoted(text) + " could not be backed up, so nothing was changed.");
        else
            setMessage(text);
        // Setting the stop flag makes finish() report PartlyUpdated or Failed rather than Updated.
        cancel_ = true;
        state_ = UpdaterState::Restore;
        break;
    case UpdaterState::Restore:
    case UpdaterState::CleanTemp:
    case UpdaterState::DeleteBackup:
        setMessage(text);
        // Relies on consecutive numbering: Restore (9) goes to CleanTemp (10), CleanTemp to
        // DeleteBackup (11), DeleteBackup to SaveList (12), so a failed clean-up step never stops
        // the run from finishing.
        state_ = UpdaterState(static_cast<std::int32_t>(state_) + 1);
        break;
    case UpdaterState::SaveList:
        setMessage(text);
        // A failure while saving still finishes the run; the outcome comes from the packages
        // marked updated.
        finish();
        break;
    case UpdaterState::Finished:
        break;
    }
}

void UpdateSession::fetchCatalogue()
{
    // Checked before any folder is prepared or anything fetched, so a list without a key changes
    // nothing on disk.
    const auto &key = list_.publisherKey();
    if (!key)
        throw Exception("No valid publisher key (PublisherKey) is set in the local list of software, so no "
                        "update can be checked.",
                        Exception::CatalogueRefused);
    // The working folders are the updater's own: a link in their place is removed, never followed, and
    // the temporary folder starts empty. Backups an earlier run could not put back stay.
    if (!prepareWorkFolder(list_.tempFolder(), true))
        throw Exception(list_.tempFolder().string(), Exception::FolderNotPrepared);
    // A backup folder that cannot be prepared also ends the check before any transfer begins.
    if (!prepareWorkFolder(list_.backupFolder(), false))
        throw Exception(list_.backupFolder().string(), Exception::FolderNotPrepared);

    const std::string &url = list_.remoteCatalogueUrl();
    // fetchSmall returns nothing only when the user stopped it, so the signature is fetched only
    // after the catalogue has arrived complete.
    std::optional<std::string> fetched = fetchSmall(url, "The list of updates", kCatalogueMaxBytes);
    const std::optional<std::string> signature =
        fetched ? fetchSmall(url + ".sig", "The signature of the list of updates", kSignatureMaxBytes)
                : std::nullopt;
    // A Quit that stopped a transfer ends the check when the tick ends; it is no failure.
    if (!fetched || !signature)
        return;
    // On return without a catalogue, remoteCatalogue_ stays empty and the tick's end turns the
    // stop into a Cancelled check.
    std::string catalogue = std::move(*fetched);
    // Not one key of the catalogue is read before it is known to be the publisher's, unaltered.
    if (!key->verify(catalogue, *signature))
        throw Exception("The list of updates " + quoted(url) +
                            " does not carry a valid signature of the publisher (" + quoted(url + ".sig") +
                            ").",
                        Exception::CatalogueRefused);

    // A copy for the record, made new in the emptied temporary folder.
    const ContainedPath copy(list_.tempFolder(), list_.remoteCatalogueCopy().filename());
    // writeNew returns an error_code that is true on failure; the copy is readable by its owner
    // alone (0600). The NotFound code makes handleError report RemoteCatalogueNotFound.
    if (const auto ec = copy.writeNew(catalogue, 0600))
        throw Exception("The list of updates could not be stored in " + quoted(copy.path().string()) + ": " +
                            ec.message() + ".",
                        Exception::NotFound);
    // Stored only after the signature checked out; LoadCatalogue reads it from here.
    remoteCatalogue_ = std::move(catalogue);
}

std::optional<std::string> UpdateSession::fetchSmall(const std::string &url, const std::string &what,
                                                     std::uint64_t maxBytes)
{
    // Starts from the general limits and lowers the size and time caps; e.g. a 10 MiB general cap
    // with kSignatureMaxBytes gives 4096 bytes.
    TransferLimits limits = settings_.limits;
    limits.maxBytes = std::min(limits.maxBytes, maxBytes);
    limits.timeout = std::min(limits.timeout, settings_.catalogueTimeout);
    HttpTransfer &http = transfer();
    std::string body;
    TransferResult result;
    // The observer may run this on another thread; it captures the locals by reference, which is
    // sound because runTransfer returns only after the transfer has ended.
    observer_.runTransfer(
        [&] { result = downloadToString(http, url, body, limits, [this] { return bool(cancel_); }); });
    // A transfer that reports Cancelled without the user's stop counts as a failure and throws
    // below.
    if (result.status == TransferResult::Status::Cancelled && cancel_)
        return std::nullopt;
    if (!result.ok())
        throw Exception(what + " " + quoted(url) + " could not be fetched: " + result.error + ".",
                        Exception::NotFound);
    return body;
}

void UpdateSession::loadCatalogue()
{
    // Moved out and then cleared, since a moved-from string need not be empty; the catalogue is
    // read from memory, never from the stored copy.
    const std::string catalogue = std::move(remoteCatalogue_);
    remoteCatalogue_.clear();
    list_.loadRemote(CatalogueDocument::fromBytes(catalogue), list_.remoteCatalogueUrl());
}

void UpdateSession::fetchDescriptions()
{
    // Iterates the local packages so that the check tracker gets exactly one step per local
    // package, the count given to it in StartCheck, whether or not the package has an update.
    for (const auto &[section, local] : list_.localPackages()) {
        auto update = list_.updates().find(section);
        if (update != list_.updates().end())
            fetchDescription(update->second);
        checkStep();
    }
}

void UpdateSession::fetchDescription(Package &package)
{
    const std::string url = list_.descriptionUrl(package);
    const auto slash = url.rfind('/');
    if (url.empty() || slash == std::string::npos || slash + 1 == url.size())
        return;
    TransferLimits limits = settings_.limits;
    limits.maxBytes = std::min(limits.maxBytes, kDescriptionMaxBytes);
    limits.timeout = std::min(limits.timeout, settings_.descriptionTimeout);
    HttpTransfer &http = transfer();
    std::string body;
    bool fetched = false;
    // A failed or stopped fetch is silent; only the check's own stop handling reacts to cancel_.
    observer_.runTransfer(
        [&] { fetched = downloadToString(http, url, body, limits, [this] { return bool(cancel_); }).ok(); });
    // A description that cannot be fetched leaves the catalogue's own text.
    if (fetched)
        package.description = descriptionText(body);
}

bool UpdateSession::install()
{
    if (state_ != UpdaterState::AwaitUser || list_.updateCount() == 0)
        return false;
    // With 3 files totalling 5000 bytes the phases get 5000, 3, 3, 5, 4 and 1 steps: download
    // counts bytes, the rest count files.
    const auto files = static_cast<std::uint32_t>(list_.totalUpdateFiles());
    installProgress_.clear();
    installProgress_.addPhase(list_.totalUpdateBytes(), PhaseDownload);
    installProgress_.addPhase(files, PhaseBackup);
    installProgress_.addPhase(files, PhaseInstall);
    installProgress_.addPhase(files + 2, PhaseCleanTemp);
    installProgress_.addPhase(files + 1, PhaseDeleteBackup);
    installProgress_.addPhase(1, PhaseFinish);
    // The run is downloading before its first report: an observer that looks at the session from the
    // report (a window that pumps its events there) sees a run in progress, not an offer with phases.
    state_ = UpdaterState::Download;
    // Reports the download phase at 0 percent; the downloader itself starts on the next tick.
    reportInstall();
    return true;
}

void UpdateSession::downloadTick()
{
    // The first download tick only creates and starts the downloader; later ticks poll it.
    if (!downloader_) {
        downloader_ = std::make_unique<PackageDownloader>(list_, settings_.limits);
        downloader_->start();
        return;
    }
    if (downloader_->isDone()) {
        // Read before the downloader is destroyed, since its failure text goes with it.
        const bool failed = downloader_->hasFailed();
        const std::string failure = downloader_->failure();
        downloader_.reset();
        if (failed) {
            // Nothing is installed from a run whose downloads did not all arrive intact.
            setMessage(failure);
            // The two nextPhase calls skip the backup and install phases so the advance() in
            // CleanTemp lands on clean-up; cancel() makes the same skip, hence the cancel_ test
            // keeps it from happening twice.
            if (!cancel_) {
                cancel_ = true;
                installProgress_.nextPhase();
                installProgress_.nextPhase();
            }
            state_ = UpdaterState::CleanTemp;
        } else {
            state_ = cancel_ ? UpdaterState::CleanTemp : UpdaterState::Backup;
        }
        return;
    }
    // A failure found before all transfers have ended stops the rest; a later tick sees it done
    // and takes the failed branch.
    if (downloader_->hasFailed()) {
        downloader_->cancel();
        return;
    }
    // Download progress is counted in bytes against totalUpdateBytes().
    installProgress_.setDone(downloader_->bytesReceived());
    reportInstall();
}

bool UpdateSession::cancel()
{
    switch (state_) {
    case UpdaterState::StartCheck:
        cancel_ = true;
        // While a step runs, ending the check is left to tick(), which ends it once runState()
        // returns.
        if (busy_)
            return false;
        outcome_ = UpdateOutcome::Cancelled;
        state_ = UpdaterState::Finished;
        return true;
    case UpdaterState::FetchCatalogue:
    case UpdaterState::LoadCatalogue:
    case UpdaterState::Compare:
    case UpdaterState::PresentUpdates:
    case UpdaterState::AwaitUser:
        cancel_ = true;
        if (busy_)
            return false;
        endCheck(UpdateOutcome::Cancelled);
        return true;
    case UpdaterState::Download:
        // Only the first stop acts; a second press during the download changes nothing.
        if (!cancel_) {
            cancel_ = true;
            if (downloader_)
                downloader_->cancel();
            installProgress_.nextPhase();
            installProgress_.nextPhase();
            reportInstall();
        }
        return false;
    case UpdaterState::Backup:
    case UpdaterState::Install:
        cancel_ = true;
        return false;
    case UpdaterState::Restore:
    case UpdaterState::CleanTemp:
    case UpdaterState::DeleteBackup:
    case UpdaterState::SaveList:
        // Clean-up and saving run to the end; the caller waits for Finished.
        return false;
    case UpdaterState::Finished:
        return true;
    }
    return false;
}

void UpdateSession::runUntilWaiting()
{
    while (state_ != UpdaterState::AwaitUser && state_ != UpdaterState::Finished) {
        tick();
        // Sleeps 10 ms between polls only while downloads are under way, so the loop does not spin
        // on the downloader.
        if (state_ == UpdaterState::Download && downloader_ && !downloader_->isDone())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void UpdateSession::recordInstall()
{
    // A new updater that cannot be put in place marks its package not updated, which makes
    // finish() report PartlyUpdated or Failed.
    if (const auto self = installer_.selfUpdate(); self && !installer_.applySelfUpdate()) {
        list_.updates()[self->package()].updated = false;
        setMessage("The new updater could not be put in place of " + quoted(self->executable().string()) +
                   ".");
    }
    // The catalogue is what says what is installed: without it the next run would install the same
    // packages again over files it no longer knows, so the whole installation is rolled back.
    if (!list_.save())
        throw Exception("The local list of software " + quoted(list_.listPath().string()) +
                            " could not be written, so the installed files were put back.",
                        Exception::CatalogueNotRecorded);
}

bool UpdateSession::finishInterruptedInstall()
{
    // The journal may restore files only into the root location, the backup folder and the install
    // folder of each local package.
    InstallJournal::Folders folders{{list_.rootLocation()}, list_.backupFolder()};
    for (const auto &[section, package] : list_.localPackages())
        folders.install.push_back(list_.installFolder(package));
    const InstallJournal::Recovery recovery =
        InstallJournal(list_.journalPath()).recover(list_.listPath(), folders);
    // A damaged journal returns true: the check goes on and the message stays for the user.
    if (recovery.damaged) {
        // Not fatal: nothing of it was followed, and the run goes on as if there were none.
        setMessage("The record of an interrupted installation, " + quoted(list_.journalPath().string()) +
                   ", is damaged, so nothing was put back from it. " +
                   (recovery.setAsideAs.empty()
                        ? std::string("It could not be renamed; remove it to stop this message.")
                        : "It was renamed to " + quoted(recovery.setAsideAs.string()) + ".") +
                   " The old versions of the files it may name stay in " +
                   quoted(list_.backupFolder().string()) + ".");
        return true;
    }
    if (!recovery.unrestored.empty()) {
        // Nothing is installed over a half-installed folder.
        std::string files;
        for (const auto &file : recovery.unrestored)
            files += "\n" + file.string();
        setMessage("An installation that was interrupted could not be undone; these files are not as they "
                   "were, and their old versions are kept in " +
                   quoted(list_.backupFolder().string()) + ":" + files);
        outcome_ = UpdateOutcome::Failed;
        state_ = UpdaterState::Finished;
        return false;
    }
    // A journal that was found but had nothing to roll back adds no message.
    if (recovery.found && recovery.rolledBack)
        setMessage("An installation that was interrupted has been undone.");
    return true;
}

void UpdateSession::finish()
{
    state_ = UpdaterState::Finished;
    // An outcome already set on the way (e.g. Failed by the journal) is kept.
    if (outcome_ != UpdateOutcome::Pending)
        return;
    std::size_t updated = 0;
    for (const auto &[section, package] : list_.updates())
        updated += package.updated ? 1 : 0;
    // E.g. 3 updates of which 3 were updated gives Updated, 2 gives PartlyUpdated, 0 gives Failed;
    // all 3 with the stop flag set also gives PartlyUpdated.
    if (updated > 0 && updated == list_.updateCount() && !cancel_)
        outcome_ = UpdateOutcome::Updated;
    else if (updated == 0)
        outcome_ = UpdateOutcome::Failed;
    else
        outcome_ = UpdateOutcome::PartlyUpdated;
}

void UpdateSession::endCheck(UpdateOutcome outcome)
{
    // An empty temporary folder path is skipped, so no clean-up runs without a folder to clean.
    if (!list_.tempFolder().empty()) {
        installer_.cleanTemp(*this);
        installer_.deleteBackup(*this);
    }
    outcome_ = outcome;
    state_ = UpdaterState::Finished;
}

void UpdateSession::checkStep()
{
    checkProgress_.step();
    observer_.checkProgress(checkProgress_.percent());
}

void UpdateSession::advance()
{
    installProgress_.nextPhase();
    reportInstall();
}

void UpdateSession::reportInstall()
{
    // Nothing is reported before install() has given the tracker its phases, so a stop during the
    // check reports no install progress.
    if (installProgress_.phaseCount() == 0)
        return;
    observer_.installProgress(installProgress_.currentKind(), installProgress_.percent());
}

void UpdateSession::step()
{
    installProgress_.step();
    reportInstall();
}

bool UpdateSession::retryLockedFile(const std::string &package, const fs::path &target)
{
    return observer_.retryLockedFile(package, target);
}

void UpdateSession::setMessage(const std::string &text)
{
    // Messages are joined with line breaks in the order they came; an empty text adds nothing.
    if (message_.empty())
        message_ = text;
    else if (!text.empty())
        message_ += "\n" + text;
}

} // namespace updater
