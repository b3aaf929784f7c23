#pragma once
#include "updater/package_list.h"
#include "updater/self_update.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace updater {

// What the installer asks of the code that drives it.
class MInstallSteps {
public:
    virtual ~MInstallSteps() = default;
    // True when the user has asked to stop; checked before each file.
    virtual bool stopRequested() = 0;
    // One file processed.
    virtual void step() = 0;
    // The target cannot be replaced: true to try again, false to give up on its package.
    virtual bool retryLockedFile(const std::string &package, const std::filesystem::path &target) = 0;
};

// Installs the downloaded files of the updates with backup and roll-back.
//
// Files are read and written below their install folder without following a symbolic link: a link on the
// way, or in place of a file, stops the update before anything is replaced.
//
// Every file that is about to be replaced is first copied into the backup folder under a name of its own
// (two files with the same name never share a backup, and backups left by an earlier run are never
// overwritten); a backup that cannot be made stops the update before anything is replaced. Before the
// first file is replaced the roll-back record goes to disk (InstallJournal), so that a run killed
// half-way is undone at the next start. Each target is replaced atomically. A roll-back puts every
// replaced file back the same way and deletes the new files; a backup is removed only once its file is
// safely back.
class PackageInstaller {
public:
    PackageInstaller(PackageList &list, std::filesystem::path ownExecutable);

    // Throws Package::Exception(BackupFailed) naming the file that could not be backed up.
    void backupFiles(MInstallSteps &steps);
    // Throws Package::Exception(NotFound) for a missing download and FileExpanderException for a file that
    // cannot be installed; both end the installation (the caller rolls back). A file the user gives up on
    // fails only its package. Sets the updated flag of each package installed whole. Writes the roll-back
    // record first; std::runtime_error when it cannot (nothing is replaced then).
    void installFiles(MInstallSteps &steps);
    // Puts the updater's own new copy in place of its executable (a roll-back puts the old one back).
    // False when that fails: the old executable stays and its package is not updated.
    bool applySelfUpdate();
    // Puts back every file this run replaced and clears every updated flag. True when all are back; the
    // backups of files that could not be put back are kept.
    bool restoreBackup();
    // Deletes the downloads and the remote catalogue copy, then the temporary folder when it is empty.
    void cleanTemp(MInstallSteps &steps);
    // Removes the roll-back record unless files could not be put back, then deletes this run's backups
    // (except those of files that could not be put back), then the backup folder when it is empty.
    void deleteBackup(MInstallSteps &steps);

    // The updater's own new copy, once it has been written completely.
    const std::optional<SelfUpdate> &selfUpdate() const { return selfUpdate_; }
    // The target of the file being installed, or last installed; names the file when installFiles throws.
    const std::filesystem::path &currentTarget() const { return current_; }
    // Files a roll-back could not put back.
    std::vector<std::filesystem::path> unrestoredFiles() const;

private:
    struct TouchedFile {
        ContainedPath target;
        std::optional<std::filesystem::path> backup;
        mode_t mode = 0644;
        bool replaced = false;
        bool restoreFailed = false;
    };

    TouchedFile &touched(const ContainedPath &target);
    void backupFile(const ContainedPath &target);
    // Every target the installation may touch, with its backup, on disk.
    void writeJournal();
    void waitUntilWritable(const Package &package, const std::filesystem::path &target, MInstallSteps &steps);
    bool isOwnExecutable(const std::filesystem::path &target) const;

    PackageList &list_;
    std::filesystem::path ownExecutable_;
    std::vector<TouchedFile> journal_;
    std::optional<SelfUpdate> selfUpdate_;
    std::filesystem::path current_;
};

} // namespace updater
