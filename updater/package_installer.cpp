#include "updater/package_installer.h"

#include "updater/file_expander.h"
#include "updater/file_utils.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

using Exception = Package::Exception;

constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kExecutableMode = 0755;

} // namespace

PackageInstaller::PackageInstaller(PackageList &list, fs::path ownExecutable)
    : list_(list), ownExecutable_(std::move(ownExecutable))
{
}

PackageInstaller::TouchedFile &PackageInstaller::touched(const fs::path &target)
{
    for (auto &file : journal_) {
        if (file.target == target)
            return file;
    }
    return journal_.emplace_back(TouchedFile{target, std::nullopt, fileMode(target).value_or(kNewFileMode)});
}

void PackageInstaller::backupFiles(MInstallSteps &steps)
{
    for (const auto &[section, package] : list_.updates()) {
        for (const auto &file : package.files) {
            if (steps.stopRequested())
                return;
            backupFile(list_.targetPath(package, file));
            steps.step();
        }
    }
}

void PackageInstaller::backupFile(const fs::path &target)
{
    TouchedFile &entry = touched(target);
    if (entry.backup)
        return;
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        // A target that does not exist yet simply has nothing to back up.
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw Exception(target.string(), Exception::BackupFailed);
    }
    if (!S_ISREG(st.st_mode))
        throw Exception(target.string(), Exception::BackupFailed);
    const auto bytes = readWholeFile(target);
    if (!bytes)
        throw Exception(target.string(), Exception::BackupFailed);
    entry.mode = st.st_mode & 07777;
    entry.backup = writeUniqueFile(list_.backupFolder(), "backup-", *bytes, entry.mode);
    if (!entry.backup)
        throw Exception(target.string(), Exception::BackupFailed);
}

bool PackageInstaller::isOwnExecutable(const fs::path &target) const
{
    std::error_code ec1;
    std::error_code ec2;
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
    while (::access(folder.c_str(), W_OK | X_OK) != 0) {
        if (!steps.retryLockedFile(package.section, target))
            throw Exception(target.string(), Exception::FileLocked);
    }
}

void PackageInstaller::installFiles(MInstallSteps &steps)
{
    const auto &key = list_.publisherKey();
    if (!key)
        throw FileExpanderException(FileExpanderException::BadSignature);
    for (auto &[section, package] : list_.updates()) {
        if (steps.stopRequested())
            return;
        bool packageFailed = false;
        for (const auto &file : package.files) {
            if (steps.stopRequested())
                return;
            const fs::path source = list_.tempFilePath(file);
            const fs::path target = list_.targetPath(package, file);
            current_ = target;
            const bool self = isOwnExecutable(target);
            const fs::path written = self ? SelfUpdate(ownExecutable_, section).newCopy() : target;

            std::error_code ec;
            if (!fs::exists(source, ec))
                throw Exception(source.string(), Exception::NotFound);
            const mode_t mode = self ? kExecutableMode : fileMode(target).value_or(kNewFileMode);
            auto expander = createFileExpander(source, written, file.compression, mode, *key, file.signature);
            try {
                waitUntilWritable(package, written, steps);
                TouchedFile &entry = touched(written);
                expander->expand();
                entry.replaced = true;
                if (self)
                    selfUpdate_.emplace(ownExecutable_, section);
            } catch (const Exception &error) {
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

bool PackageInstaller::restoreBackup()
{
    bool allBack = true;
    for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
        if (!it->replaced)
            continue;
        if (it->backup) {
            const auto bytes = readWholeFile(*it->backup);
            it->replaced = !(bytes && replaceFileAtomically(it->target, *bytes, it->mode));
        } else {
            std::error_code ec;
            fs::remove(it->target, ec);
            it->replaced = bool(ec);
        }
        it->restoreFailed = it->replaced;
        allBack = allBack && !it->replaced;
    }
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
            if (!file.remoteName.empty())
                fs::remove(list_.tempFilePath(file), ec);
            steps.step();
        }
    }
    fs::remove(list_.remoteCatalogueCopy(), ec);
    steps.step();
    removeFolderTree(list_.tempFolder());
    steps.step();
}

void PackageInstaller::deleteBackup(MInstallSteps &steps)
{
    std::error_code ec;
    for (const auto &file : journal_) {
        if (file.backup && !file.restoreFailed)
            fs::remove(*file.backup, ec);
    }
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
            files.push_back(file.target);
    }
    return files;
}

} // namespace updater
