#pragma once
#include "updater/contained_path.h"
#include "updater/package.h"
#include "updater/package_signature.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace updater {

// The updater's model: the local catalogue (what is installed), the remote one (what the publisher
// offers), the packages to install, and the folders and base addresses every path and URL is made from.
//
// Only the local catalogue decides where files go and where the remote catalogue comes from: a remote
// catalogue's [Root] Location and RemoteBOM, and the Location of its packages, are not used, and the
// publisher's key is read from the local catalogue alone.
class PackageList {
public:
    // Ordered by section name; every walk (downloads, backup, install, clean-up, saving) uses this order.
    using PackageMap = std::map<std::string, Package>;

    // Loads the local catalogue ("updater.ini" in the updater's folder, which is the catalogue's folder).
    // Throws Package::Exception(path, NotFound) when it does not exist.
    void loadLocal(const std::filesystem::path &path);
    // Loads the remote catalogue (the downloaded copy).
    void loadRemote(const std::filesystem::path &path);
    // Loads the remote catalogue from its text, read once; origin names it in messages. Throws
    // Package::Exception(CatalogueRefused) when a package's version has a part that is negative or above
    // 65535, or when the catalogue lists more than kMaxCataloguePackages packages or kMaxCatalogueFiles
    // files (the local catalogue has the same caps).
    void loadRemote(const zandrel::platform::ProfileDocument &catalogue, const std::string &origin);
    // Collects the remote packages that are new or newer than the local ones.
    void findUpdates();
    // Throws Package::Exception(CatalogueRefused) when the updates name a file outside its install folder
    // (an absolute name or one with a ".." part, or a path on which a symbolic link stands: a link to a
    // folder on the way, or a link in place of the file), name a target or a download twice, or lack a
    // well-formed signature, or when the local catalogue holds no valid publisher key. Run before anything
    // is downloaded; the writes themselves never follow a link either.
    void checkUpdates() const;
    // Writes the updated packages and the other local packages into the local catalogue.
    bool save() const;
    // What keeps the updater from installing a file as a remote catalogue names it: a name that leaves its
    // folder, a download that is not packed in the form the updater expands, a missing or malformed
    // signature. Nothing when the file can be installed. The publisher's tool checks catalogues with it.
    static std::optional<std::string> publishedFileProblem(const std::string &section, const FileEntry &file);

    std::size_t updateCount() const { return updates_.size(); }
    std::uint32_t totalUpdateBytes() const;
    std::size_t totalUpdateFiles() const;

    const std::string &remoteCatalogueUrl() const { return remoteCatalogueUrl_; }
    const std::filesystem::path &listPath() const { return listPath_; }
    const std::filesystem::path &tempFolder() const { return tempFolder_; }
    const std::filesystem::path &rootLocation() const { return rootLocation_; }
    const std::string &rootRemoteLocation() const { return rootRemoteLocation_; }
    std::filesystem::path backupFolder() const { return rootLocation_ / "updater.bak"; }
    // The roll-back record of an installation in progress (InstallJournal).
    std::filesystem::path journalPath() const { return backupFolder() / "rollback.journal"; }
    std::filesystem::path remoteCatalogueCopy() const { return tempFolder_ / "updatersrc.ini"; }
    const std::optional<PublisherKey> &publisherKey() const { return publisherKey_; }

    std::filesystem::path tempFilePath(const FileEntry &file) const;
    std::string fileUrl(const Package &package, const FileEntry &file) const;
    std::filesystem::path targetPath(const Package &package, const FileEntry &file) const;
    // The folder a package installs into: the root location, or its Location below (or instead of) it.
    std::filesystem::path installFolder(const Package &package) const;
    // targetPath and tempFilePath as paths below their folders, which reads and writes reach without
    // following a symbolic link.
    ContainedPath installPath(const Package &package, const FileEntry &file) const;
    ContainedPath downloadPath(const FileEntry &file) const;
    std::string descriptionUrl(const Package &package) const;

    const PackageMap &localPackages() const { return local_; }
    const PackageMap &remotePackages() const { return remote_; }
    PackageMap &updates() { return updates_; }
    const PackageMap &updates() const { return updates_; }

private:
    enum class Side { Local, Remote };
    std::size_t loadCatalogue(const std::filesystem::path &path, PackageMap &packages, Side side);
    std::size_t loadCatalogue(const zandrel::platform::ProfileDocument &catalogue, const std::string &origin,
                              PackageMap &packages, Side side);

    std::filesystem::path listPath_;
    std::filesystem::path updaterFolder_;
    std::string remoteCatalogueUrl_;
    std::filesystem::path tempFolder_;
    std::filesystem::path rootLocation_;
    std::string rootRemoteLocation_;
    std::optional<PublisherKey> publisherKey_;
    PackageMap local_;
    PackageMap remote_;
    PackageMap updates_;
};

} // namespace updater
