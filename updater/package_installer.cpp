/*
 * Installs the downloaded files of the pending updates and can undo that work. The driver calls
 * backupFiles(), then installFiles(), which writes the roll-back record first, then
 * applySelfUpdate(); restoreBackup() when something went wrong, and cleanTemp() and deleteBackup()
 * at the end. journal_ holds one TouchedFile per target path, made on first sight by touched(),
 * with the target's backup, its mode and whether this run replaced it; restoreBackup(),
 * deleteBackup() and unrestoredFiles() all work from it.
 */
#include "updater/package_installer.h"

#include "updater/file_expander.h"
#include "updater/install_journal.h"

#include "foundation/file_utils.h"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using Exception = Package::Exception;

// Mode for a target that was missing or not a regular file before installation.
constexpr mode_t kNewFileMode = 0644;
// Mode of the updater's own new copy, which must be executable.
constexpr mode_t kExecutableMode = 0755;

} // namespace

PackageInstaller::PackageInstaller(PackageList &list, fs::path ownExecutable)
    : list_(list), ownExecutable_(std::move(ownExecutable))
{
}

PackageInstaller::TouchedFile &PackageInstaller::touched(const ContainedPath &target)
{
    // The search keeps one entry per target path, so a target seen twice keeps the backup and mode
    // of its first sight.
    for (auto &file : journal_) {
        if (file.target.path() == target.path())
            return file;
    }
    std::error_code ec;
    const auto status = target.status(ec);
    // Only the permission bits are kept: an existing regular file with st_mode 0100755 gives 0755;
    // a missing one gives 0644.
    const mode_t mode = status && S_ISREG(status->st_mode) ? status->st_mode & 07777 : kNewFileMode;
    return journal_.emplace_back(TouchedFile{target, std::nullopt, mode});
}

void PackageInstaller::backupFiles(MInstallSteps &steps)
{
    for (const auto &[section, package] : list_.updates()) {
        for (const auto &file : package.files) {
            if (steps.stopRequested())
                return;
            backupFile(list_.installPath(package, file));
            steps.step();
        }
    }
}

void PackageInstaller::backupFile(const ContainedPath &target)
{
    // Set before anything can throw, so currentTarget() names the file that could not be backed
    // up.
    current_ = target.path();
    TouchedFile &entry = touched(target);
    // Backed up already in this run: a second copy would hold the file's later state.
    if (entry.backup)
        return;
    std::error_code ec;
    const auto status = target.status(ec);
    if (!status) {
        // A target that does not exist yet simply has nothing to back up.
        if (ec == std::errc::no_such_file_or_directory)
            return;
        throw Exception(target.path().string(), Exception::BackupFailed);
    }
    // Only a regular file is replaced; a link is never followed.
    if (!S_ISREG(status->st_mode))
        throw Exception(target.path().string(), Exception::BackupFailed);
    const auto bytes = target.read(ec);
    if (!bytes)
        throw Exception(target.path().string(), Exception::BackupFailed);
    entry.mode = status->st_mode & 07777;
    // An empty result from writeUniqueFile means no backup was written.
    entry.backup = writeUniqueFile(list_.backupFolder(), "backup-", *bytes, entry.mode);
    if (!entry.backup)
        throw Exception(target.path().string(), Exception::BackupFailed);
}

bool PackageInstaller::isOwnExecutable(const fs::path &target) const
{
    std::error_code ec1;
    std::error_code ec2;
    // If either path cannot be resolved, the target is taken as not the updater's own executable.
    const auto a = fs::weakly_canonical(target, ec1);
    const auto b = fs::weakly_canonical(ownExecutable_, ec2);
    return !ec1 && !ec2 && a == b;
}

void PackageInstaller::waitUntilWritable(const Package &package, const fs::path &target, MInstallSteps &steps)
{
    std::error_code ec;
    if (!fs::exists(target, ec))
        return;
    // A file is replaced by renaming over it, which needs a folder the updater may write to.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The user is asked again after each failed check until the folder is writable or they give
    // up.
    while (::access(folder.c_str(), W_OK | X_OK) != 0) {
        if (!steps.retryLockedFile(package.section, target))
            throw Exception(target.string(), Exception::FileLocked);
    }
}

void PackageInstaller::writeJournal()
{
    std::vector<InstallJournal::Entry> entries;
    for (const auto &[section, package] : list_.updates()) {
        for (const auto &file : package.files) {
            const ContainedPath target = list_.installPath(package, file);
            // This also makes entries for targets without a backup, so that a roll-back knows to
            // delete them.
            const TouchedFile &entry = touched(target);
            std::optional<ContainedPath> backup;
            if (entry.backup)
                backup = ContainedPath::inFolderOf(*entry.backup);
            entries.push_back({target, backup, entry.mode});
            // The updater's own new version is written beside it first.
            if (isOwnExecutable(target.path()))
                entries.push_back({target.withSuffix(".1"), std::nullopt, kExecutableMode});
        }
    }
    // Runs before installFiles replaces anything, so a failure here leaves every target untouched.
    if (!InstallJournal(list_.journalPath()).write(list_.listPath(), entries))
        throw std::runtime_error("The roll-back record " + list_.journalPath().string() +
                                 " could not be written, so nothing was changed.");
}

void PackageInstaller::installFiles(MInstallSteps &steps)
{
    const auto &key = list_.publisherKey();
    // Without a key no file can be checked, so installation stops before the record is written.
    if (!key)
        throw FileExpanderException(FileExpanderException::BadSignature);
    writeJournal();
    for (auto &[section, package] : list_.updates()) {
        if (steps.stopRequested())
            return;
        bool packageFailed = false;
        for (const auto &file : package.files) {
            if (steps.stopRequested())
                return;
            const ContainedPath source = list_.downloadPath(file);
            const ContainedPath target = list_.installPath(package, file);
            current_ = target.path();
            const bool self = isOwnExecutable(target.path());
            const ContainedPath written = self ? target.withSuffix(".1") : target;

            std::error_code ec;
            const auto sourceStatus = source.status(ec);
            // A download that is missing or not a regular file ends the whole installation.
            if (!sourceStatus || !S_ISREG(sourceStatus->st_mode))
                throw Exception(source.path().string(), Exception::NotFound);
            // An existing target's mode comes from its journal entry, so the new file keeps the
            // old permissions.
            const mode_t mode = self ? kExecutableMode : touched(target).mode;
            auto expander = createFileExpander(source, written, file.compression, mode, *key, file.signature);
            try {
                waitUntilWritable(package, written.path(), steps);
                TouchedFile &entry = touched(written);
                expander->expand();
                // Marked only once expand() has returned, so restoreBackup() undoes this target.
                entry.replaced = true;
                if (self)
                    selfUpdate_.emplace(ownExecutable_, section);
            } catch (const Exception &error) {
                // Only a file the user gave up on, or a lack of memory, fails just this package;
                // any other error ends the installation.
                if (error.code() != Exception::FileLocked)
                    throw;
                packageFailed = true;
            } catch (const std::bad_alloc &) {
                packageFailed = true;
            }
            steps.step();
        }
        if (!packageFailed)
            package.updated = true;
    }
}

bool PackageInstaller::applySelfUpdate()
{
    if (!selfUpdate_)
        return true;
    if (!selfUpdate_->apply())
        return false;
    // The executable itself is replaced now: a roll-back puts its backup back.
    for (auto &file : journal_) {
        // Only an executable with a backup is marked, so a roll-back writes the old one back; one
        // without a backup is left in place.
        if (isOwnExecutable(file.target.path()) && file.backup)
            file.replaced = true;
    }
    return true;
}

bool PackageInstaller::restoreBackup()
{
    bool allBack = true;
    // Walking backwards undoes targets in the reverse of the order they were first touched.
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        if (!it->replaced)
            continue;
        if (it->backup) {
            const auto bytes = readWholeFile(*it->backup);
            it->replaced = !(bytes && it->target.replace(*bytes, it->mode));
        } else {
            it->replaced = bool(it->target.remove());
        }
        // An entry still marked replaced here was not put back: deleteBackup() keeps its backup
        // and unrestoredFiles() reports it.
        it->restoreFailed = it->replaced;
        allBack = allBack && !it->replaced;
    }
    // Every flag is cleared, so PackageList::save() records none of these updates.
    for (auto &[section, package] : list_.updates())
        package.updated = false;
    selfUpdate_.reset();
    return allBack;
}

void PackageInstaller::cleanTemp(MInstallSteps &steps)
{
    std::error_code ec;
    for (const auto &[section, package] : list_.updates()) {
        for (const auto &file : package.files) {
            // A file without a remote name was never downloaded but still counts as a step.
            if (!file.remoteName.empty())
                list_.downloadPath(file).remove();
            steps.step();
        }
    }
    ContainedPath(list_.tempFolder(), list_.remoteCatalogueCopy().filename()).remove();
    steps.step();
    removeFolderTree(list_.tempFolder());
    steps.step();
}

void PackageInstaller::deleteBackup(MInstallSteps &steps)
{
    // A file that could not be put back keeps the record, so that the next start tries again; otherwise
    // the record goes before the backups it names.
    if (unrestoredFiles().empty())
        InstallJournal(list_.journalPath()).remove();
    std::error_code ec;
    // Backups of files that could not be put back stay, so the kept record still names existing
    // copies.
    for (const auto &file : journal_) {
        if (file.backup && !file.restoreFailed)
            fs::remove(*file.backup, ec);
    }
    // One step per update file, however many backups there were, plus one for the folder.
    for (std::size_t i = 0; i < list_.totalUpdateFiles(); ++i)
        steps.step();
    removeFolderTree(list_.backupFolder());
    steps.step();
}

std::vector<fs::path> PackageInstaller::unrestoredFiles() const
{
    std::vector<fs::path> files;
    for (const auto &file : journal_) {
        if (file.restoreFailed)
            files.push_back(file.target.path());
    }
    return files;
}

} // namespace updater
