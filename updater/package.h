#pragma once
#include "foundation/version_number.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::platform {
class ProfileDocument;
class ProfileWriteBatch;
}

namespace updater {

enum CompressionType : std::int32_t {
    CompressionNone = 0,
    CompressionLz = 1,
    CompressionGzip = 2,
    CompressionBzip2 = 3,
};

// The most packages a catalogue may list (sub-package names of one package count the same), and the most
// files all its packages may list together; a catalogue that lists more is refused as a whole.
inline constexpr int kMaxCataloguePackages = 1000;
inline constexpr int kMaxCatalogueFiles = 50000;

// One "File<N>" line of a package: "name,remotename,size", plus the file's signature from the remote
// catalogue's "FileSignature<N>".
struct FileEntry {
    FileEntry() = default;
    // Parses a File value; see the catalogue format.
    explicit FileEntry(const std::string &value);

    std::string name;       // installed file name, relative to the package's install folder
    std::string remoteName; // file name on the server and in the temporary folder
    std::int32_t size = 0;  // bytes, as the catalogue says
    CompressionType compression = CompressionNone;
    std::string signature; // Base64 Ed25519 signature of the downloaded bytes; empty when none
};

// Cuts text at every separator; empty pieces are left out. The number of separators + 1, or 0 (and no
// piece) when the separator does not occur.
std::size_t splitString(const std::string &text, char separator, std::vector<std::string> &pieces);

// One package section of a catalogue.
class Package {
public:
    // The updater's error: a text naming what failed and a code.
    class Exception : public std::exception {
    public:
        enum Code : int {
            NotFound = 0,          // a missing catalogue, key, address or download; the text names it
            FolderNotPrepared = 2, // the text is the folder
            NoDownloader = 3,      // text "Downloader"
            DownloadFailed = 4,    // text "Downloader"
            FileLocked = 5,        // the user gave up on a file that cannot be replaced; the text is the file
            CatalogueRefused = 6,  // the remote catalogue asks for something unsafe; the text says what
            BackupFailed = 7,      // an existing file could not be backed up; the text is the file
            CatalogueNotRecorded = 8, // the local catalogue could not be written; the text says so
        };
        Exception(std::string text, int code) : text_(std::move(text)), code_(code) {}
        const char *what() const noexcept override { return text_.c_str(); }
        const std::string &text() const { return text_; }
        int code() const { return code_; }

    private:
        std::string text_;
        int code_;
    };

    Package() = default;
    // Reads the package listed as [Root] Package<index> (index from 1).
    Package(const std::filesystem::path &catalogue, int index);
    virtual ~Package() = default;

    Package(const zandrel::platform::ProfileDocument &catalogue, int index);
    // Reads the file once; see the overload below.
    void load(const std::filesystem::path &catalogue, int index);
    // Throws Package::Exception(NotFound) naming a missing key, and (CatalogueRefused) when the package
    // lists more than kMaxCatalogueFiles files or kMaxCataloguePackages sub-packages.
    void load(const zandrel::platform::ProfileDocument &catalogue, int index);
    // Writes Version, NumFiles and File<N> (the name alone) into the package's section; other keys stay.
    bool save(const std::filesystem::path &catalogue) const;
    // The same changes, added to a batch that the caller commits.
    void save(zandrel::platform::ProfileWriteBatch &batch) const;
    // Copies each empty text and a 0.0.0.0 version from other.
    void fillEmptyFrom(const Package &other);

    std::size_t fileCount() const { return files.size(); }
    std::uint32_t totalSize() const;

    friend bool operator<(const Package &a, const Package &b) { return a.version < b.version; }

    std::string section;
    std::string title;
    std::string location;
    std::string remoteLocation;
    VersionNumber version;
    std::string description;
    std::string descriptionFile;
    bool updated = false;
    std::vector<FileEntry> files;
    std::vector<std::string> subPackages;
};

} // namespace updater
