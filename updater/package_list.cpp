/*
 * Reads the local and remote catalogues, works out which packages need an update, refuses updates
 * that name unsafe or unsigned files, and writes the local catalogue back. loadLocal() must come
 * first: it fixes the updater folder, root location, temporary folder and publisher key that every
 * path and check below uses. findUpdates() fills updates_ from the two package maps;
 * checkUpdates() vets it, and the downloader and installer then read it through fileUrl(),
 * downloadPath() and installPath(). save() merges the installed updates into the local packages in
 * a single write.
 */
#include "updater/package_list.h"

#include "updater/catalogue_ini.h"

#include "platform/private_profile.h"

#include <initializer_list>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace updater {
namespace {

// A catalogue name as a relative path; catalogues written on Windows separate folders with "\".
fs::path localPath(std::string name)
{
    // Example: "bin\tool" becomes "bin/tool", which std::filesystem splits into two parts on
    // POSIX.
    for (char &c : name) {
        if (c == '\\')
            c = '/';
    }
    return fs::path(name);
}

// True when the name stays inside the folder it is relative to: not empty, not absolute, no ".." part,
// and naming a file rather than the folder itself.
bool isContainedName(const std::string &name)
{
    const fs::path path = localPath(name);
    if (path.empty() || path.has_root_path())
        return false;
    // Parts are checked before normalising, so "a/../a/f" is refused although it would normalise
    // to a path inside the folder.
    for (const auto &part : path) {
        if (part == "..")
            return false;
    }
    const fs::path normal = path.lexically_normal();
    // Names that normalise to a folder are refused: "./" gives ".", and "a/." gives "a/", whose
    // file name is empty.
    return !normal.empty() && normal != "." && !normal.filename().empty() && normal.filename() != ".";
}

std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

// Address pieces joined by one "/": empty pieces are left out, and the slashes a piece has at a joint are
// not doubled, so that no address gets an empty segment.
std::string joinUrl(std::initializer_list<std::string_view> pieces)
{
    std::string url;
    for (std::string_view piece : pieces) {
        // Leading slashes are dropped from every piece but the first, so an absolute first piece
        // keeps its slash.
        if (!url.empty())
            while (!piece.empty() && piece.front() == '/')
                piece.remove_prefix(1);
        if (piece.empty())
            continue;
        if (!url.empty()) {
            while (url.back() == '/' && !url.ends_with("://"))
                url.pop_back();
            if (url.back() != '/')
                url += '/';
        }
        url += piece;
    }
    return url;
}

// Why a file cannot be installed at its path without going through a symbolic link, or nothing when it
// can (a folder or file that does not exist yet is no reason: it fails, or is made, at installation).
std::optional<std::string> symbolicLinkOnPath(const ContainedPath &path)
{
    std::error_code ec;
    const auto status = path.status(ec);
    // These two errors are read as a folder on the way being a link or not a folder; any other
    // error, such as a missing file, gives no reason here.
    if (ec == std::errc::too_many_symbolic_link_levels || ec == std::errc::not_a_directory)
        return "a folder on its path " + quoted(path.path().parent_path().string()) +
               " is a symbolic link or not a folder";
    if (status && S_ISLNK(status->st_mode))
        return "it is a symbolic link";
    return std::nullopt;
}

} // namespace

void PackageList::loadLocal(const fs::path &path)
{
    // The updater folder must be known before the catalogue is read, since a local Location is
    // taken relative to it.
    listPath_ = path;
    updaterFolder_ = path.parent_path();
    loadCatalogue(path, local_, Side::Local);
    // Defaults fill only what the catalogue left unset: without Location, files go below the
    // updater folder and downloads into updater.tmp there.
    if (tempFolder_.empty())
        tempFolder_ = updaterFolder_ / "updater.tmp";
    if (rootLocation_.empty())
        rootLocation_ = updaterFolder_;
}

void PackageList::loadRemote(const fs::path &path)
{
    // Only the local side reads Location, RemoteBOM and PublisherKey, so a remote catalogue cannot
    // move the install folder or change the key.
    loadCatalogue(path, remote_, Side::Remote);
}

void PackageList::loadRemote(const CatalogueDocument &catalogue, const std::string &origin)
{
    loadCatalogue(catalogue, origin, remote_, Side::Remote);
}

std::size_t PackageList::loadCatalogue(const fs::path &path, PackageMap &packages, Side side)
{
    const auto catalogue = readCatalogueFile(path);
    if (!catalogue)
        throw Package::Exception(path.string(), Package::Exception::NotFound);
    return loadCatalogue(*catalogue, path.string(), packages, side);
}

std::size_t PackageList::loadCatalogue(const CatalogueDocument &catalogue, const std::string &origin,
                                       PackageMap &packages, Side side)
{
    using Exception = Package::Exception;
    // Emptied first, so a second load does not keep packages from the first.
    packages.clear();

    readIniInt(catalogue, "Root", "Version", 1);
    if (side == Side::Local) {
        if (auto location = readIniString(catalogue, "Root", "Location", 512); !location.empty()) {
            rootLocation_ = updaterFolder_ / localPath(location);
            // Location moves the temporary folder along with the root.
            tempFolder_ = rootLocation_ / "updater.tmp";
        }
        if (auto url = readIniString(catalogue, "Root", "RemoteBOM", 512); !url.empty())
            remoteCatalogueUrl_ = url;
        publisherKey_ = PublisherKey::fromBase64(readIniString(catalogue, "Root", "PublisherKey", 512));
    }
    // RemoteLocation is read on both sides; the catalogue loaded last sets it.
    if (auto url = readIniString(catalogue, "Root", "RemoteLocation", 512); !url.empty())
        rootRemoteLocation_ = url;

    const int count = readIniInt(catalogue, "Root", "NumPackages", 0);
    if (count > kMaxCataloguePackages)
        throw Exception("The list of software " + quoted(origin) + " lists " + std::to_string(count) +
                            " packages; at most " + std::to_string(kMaxCataloguePackages) + " are allowed.",
                        Exception::CatalogueRefused);
    std::size_t files = 0;
    for (int i = 1; i <= count; ++i) {
        Package package(catalogue, i);
        files += package.files.size();
        // The count is a running total over packages, so reading stops at the first package that
        // takes the total past 50000.
        if (files > std::size_t(kMaxCatalogueFiles))
            throw Exception("The list of software " + quoted(origin) + " lists more than " +
                                std::to_string(kMaxCatalogueFiles) + " files.",
                            Exception::CatalogueRefused);
        if (side == Side::Remote) {
            const std::string version = readIniString(catalogue, package.section, "Version");
            // Only remote versions are vetted: a part outside 0 to 65535 refuses the whole
            // catalogue.
            if (!VersionNumber::parseInRange(version))
                throw Exception("The package " + quoted(std::as_const(package).section) + " has the version " +
                                    quoted(version) +
                                    ", which is not allowed: each part must be a number from 0 to 65535.",
                                Exception::CatalogueRefused);
        }
        // When two Package<N> keys name the same section, the first one read is kept.
        packages.try_emplace(package.section, std::move(package));
    }
    // A negative NumPackages reads no package and gives 0.
    return count > 0 ? std::size_t(count) : 0;
}

void PackageList::findUpdates()
{
    updates_.clear();
    for (const auto &[section, remote] : remote_) {
        auto local = local_.find(section);
        if (local == local_.end()) {
            // A new package goes into the root folder, whatever its own Location says.
            Package update = remote;
            update.location.clear();
            updates_.emplace(section, std::move(update));
        } else if (local->second < remote) {
            Package update = remote;
            // Where an installed package lives is the local catalogue's business.
            update.location = local->second.location;
            update.fillEmptyFrom(local->second);
            updates_.emplace(section, std::move(update));
        }
    }
}

void PackageList::checkUpdates() const
{
    using Exception = Package::Exception;
    // The key matters only when there is something to install; an empty update set passes.
    if (!updates_.empty() && !publisherKey_)
        throw Exception("No valid publisher key (PublisherKey) is set in the local list of software, so no "
                        "update can be checked.",
                        Exception::CatalogueRefused);
    std::set<fs::path> targets;
    std::set<fs::path> downloads;
    for (const auto &[section, package] : updates_) {
        for (const auto &file : package.files) {
            if (!isContainedName(file.name) ||
                (!file.remoteName.empty() && !isContainedName(file.remoteName)))
                throw Exception(
                    "The package " + quoted(section) + " names the file " +
                        quoted(file.name + "," + file.remoteName) +
                        ", which is not allowed: file names must be relative and must not contain "
                        "\"..\".",
                    Exception::CatalogueRefused);
            // Targets are compared after lexical normalisation across all updates, so "a/./f" and
            // "a/f" in two packages with the same folder clash.
            if (!targets.insert(targetPath(package, file).lexically_normal()).second)
                throw Exception("The file " + quoted(file.name) + " of the package " + quoted(section) +
                                    " is listed more than once.",
                                Exception::CatalogueRefused);
            // All downloads share one temporary folder, so two equal remote names would overwrite
            // each other.
            if (!file.remoteName.empty() && !downloads.insert(tempFilePath(file).lexically_normal()).second)
                throw Exception("The download " + quoted(file.remoteName) + " of the package " +
                                    quoted(section) + " is listed more than once.",
                                Exception::CatalogueRefused);
            // Checked before any download, so a link in the way refuses the update before anything
            // is written.
            if (const auto reason = symbolicLinkOnPath(installPath(package, file)))
                throw Exception("The file " + quoted(file.name) + " of the package " + quoted(section) +
                                    " is not installed: " + *reason + ".",
                                Exception::CatalogueRefused);
            // Only the form of the signature is checked here; the bytes are verified after
            // download.
            if (file.signature.empty() || !isWellFormedSignature(file.signature))
                throw Exception("The file " + quoted(file.name) + " of the package " + quoted(section) +
                                    " has no valid signature.",
                                Exception::CatalogueRefused);
        }
    }
}

bool PackageList::save() const
{
    PackageMap written;
    for (const auto &[section, package] : updates_) {
        // Packages installed whole come first; the loop below then adds each local package not
        // already present, so an update that failed keeps its old local entry.
        if (package.updated)
            written.emplace(section, package);
    }
    for (const auto &[section, package] : local_)
        written.try_emplace(section, package);

    // One rewrite of the file: a crash leaves the old catalogue or the new one, never a mixture.
    zandrel::platform::ProfileWriteBatch batch(listPath_);
    // NumPackages is the size of the merged map, and the Package<N> numbers follow its key order
    // from 1.
    batch.writeInt("Root", "NumPackages", static_cast<long long>(written.size()));
    long long index = 1;
    for (const auto &[section, package] : written) {
        batch.write("Root", numberedKey("Package", index++), section);
        package.save(batch);
    }
    return batch.commit();
}

std::uint32_t PackageList::totalUpdateBytes() const
{
    std::uint32_t total = 0;
    for (const auto &[section, package] : updates_)
        total += package.totalSize();
    return total;
}

std::size_t PackageList::totalUpdateFiles() const
{
    std::size_t total = 0;
    for (const auto &[section, package] : updates_)
        total += package.fileCount();
    return total;
}

fs::path PackageList::tempFilePath(const FileEntry &file) const
{
    // Same place as downloadPath(), as a plain path for the duplicate check in checkUpdates().
    return tempFolder_ / localPath(file.remoteName);
}

std::string PackageList::fileUrl(const Package &package, const FileEntry &file) const
{
    // A package address with a scheme is complete and ignores the root remote location.
    if (package.remoteLocation.find("://") != std::string::npos)
        return joinUrl({package.remoteLocation, file.remoteName});
    return joinUrl({rootRemoteLocation_, package.remoteLocation, file.remoteName});
}

fs::path PackageList::targetPath(const Package &package, const FileEntry &file) const
{
    return installFolder(package) / localPath(file.name);
}

// An empty Location means the root folder itself.
fs::path PackageList::installFolder(const Package &package) const
{
    // An absolute Location is used as it is; operator/ keeps an absolute right-hand side.
    return package.location.empty() ? rootLocation_ : rootLocation_ / localPath(package.location);
}

ContainedPath PackageList::installPath(const Package &package, const FileEntry &file) const
{
    // Folder and relative name stay separate here, unlike targetPath(), which joins them.
    return ContainedPath(installFolder(package), localPath(file.name));
}

ContainedPath PackageList::downloadPath(const FileEntry &file) const
{
    return ContainedPath(tempFolder_, localPath(file.remoteName));
}

std::string PackageList::descriptionUrl(const Package &package) const
{
    // A description file with a scheme is a full address and used unchanged.
    if (package.descriptionFile.find("://") != std::string::npos)
        return package.descriptionFile;
    // A description file that is not set gives the folder's address, ending in "/" (never fetched).
    std::string url = joinUrl({rootRemoteLocation_, package.remoteLocation});
    return package.descriptionFile.empty() ? url + "/" : joinUrl({url, package.descriptionFile});
}

std::optional<std::string> PackageList::publishedFileProblem(const std::string &section,
                                                             const FileEntry &file)
{
    // The same name rules as checkUpdates(), applied to a file being published rather than
    // installed.
    if (!isContainedName(file.name) || (!file.remoteName.empty() && !isContainedName(file.remoteName)))
        return "the package " + quoted(section) + " names the file " +
               quoted(file.name + "," + file.remoteName) +
               ", which is not allowed: file names must be relative and must not contain \"..\"";
    // A published file must be Lz-compressed; none, gzip and bzip2 are all refused here.
    if (file.compression != CompressionLz)
        return "the file " + quoted(file.name) + " of the package " + quoted(section) + " is published as " +
               quoted(file.remoteName) +
               ", which the updater does not expand: publish it packed (updater-sign pack) under a name "
               "ending in \"_\"";
    if (file.signature.empty() || !isWellFormedSignature(file.signature))
        return "the file " + quoted(file.name) + " of the package " + quoted(section) +
               " has no valid signature";
    // The texts carry no closing full stop; nothing means the file may be published.
    return std::nullopt;
}

} // namespace updater
