/*
 * Reads one package's section from a catalogue document into a Package and writes its version and
 * file list back through a ProfileWriteBatch. load finds the section name under Root's numbered
 * Package key. It then reads fixed keys, the File and FileSignature entries counted by NumFiles,
 * and the sub-package names counted by NumPackages, throwing when a counted entry is empty or a
 * count exceeds its limit. Each File value becomes a FileEntry whose compression is judged from
 * its remote name. fillEmptyFrom merges another Package's text fields and version into the empty
 * ones.
 */
#include "updater/package.h"

#include "updater/catalogue_ini.h"

#include "platform/private_profile.h"

#include <algorithm>
#include <climits>

namespace updater {
namespace {

// A decimal integer as the C library's atoi reads it: leading blanks, a sign, digits up to the first
// other character; 0 when there are none. Saturated to 32 bits.
std::int32_t readSize(const std::string &text)
{
    std::size_t i = text.find_first_not_of(" \t\n\r\f\v");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    // The sign is consumed only when it is the first non-blank character: "  -12kb" reads as -12,
    // "- 12" as 0.
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The check after each digit keeps value small enough that the next multiplication cannot
        // overflow; "99999999999" returns INT_MAX, "-99999999999" INT_MIN.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return std::int32_t(negative ? -value : value);
}

bool endsWithNoCase(const std::string &text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = text[text.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

CompressionType compressionOf(const std::string &name, const std::string &remoteName)
{
    // A file stored remotely under its own name, or with no remote name, is not compressed.
    if (remoteName.empty() || remoteName == name)
        return CompressionNone;
    if (endsWithNoCase(remoteName, ".gz"))
        return CompressionGzip;
    if (endsWithNoCase(remoteName, ".bz2"))
        return CompressionBzip2;
    // remoteName is non-empty here, so back() is valid; a remote name "setup.ex_" for "setup.exe"
    // gives CompressionLz.
    if (remoteName.back() == '_')
        return CompressionLz;
    return CompressionNone;
}

} // namespace

// Returns the number of fields (separators plus one), or 0 when the separator never occurs. Empty
// fields are counted but not added, so "a,,b" returns 3 yet adds only "a" and "b"; pieces is
// appended to, never cleared.
std::size_t splitString(const std::string &text, char separator, std::vector<std::string> &pieces)
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (std::size_t pos = text.find(separator); pos != std::string::npos;
         pos = text.find(separator, start)) {
        if (pos > start)
            pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
        ++count;
    }
    if (count == 0)
        return 0;
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return count + 1;
}

FileEntry::FileEntry(const std::string &value)
{
    std::vector<std::string> pieces;
    // Without a comma the whole value is the name; otherwise the pieces are name, remote name and
    // size, so "app.bin,app.bin.gz,1024" gives a gzip entry of 1024 bytes. Because empty fields
    // are dropped, ",x" makes x the name.
    if (splitString(value, ',', pieces) == 0) {
        name = value;
    } else {
        if (pieces.size() > 0)
            name = pieces[0];
        if (pieces.size() > 1)
            remoteName = pieces[1];
        if (pieces.size() > 2)
            size = readSize(pieces[2]);
    }
    compression = compressionOf(name, remoteName);
}

Package::Package(const std::filesystem::path &catalogue, int index)
{
    load(catalogue, index);
}

Package::Package(const CatalogueDocument &catalogue, int index)
{
    load(catalogue, index);
}

void Package::load(const std::filesystem::path &catalogue, int index)
{
    // An unreadable catalogue is handed on as an empty document.
    load(readCatalogueFile(catalogue).value_or(CatalogueDocument{}), index);
}

void Package::load(const CatalogueDocument &catalogue, int index)
{
    const std::string sectionKey = numberedKey("Package", index);
    section = readIniString(catalogue, "Root", sectionKey);
    if (section.empty())
        throw Exception(sectionKey, Exception::NotFound);

    title = readIniString(catalogue, section, "Title");
    location = readIniString(catalogue, section, "Location");
    remoteLocation = readIniString(catalogue, section, "RemoteLocation");
    version = readIniVersion(catalogue, section, "Version");
    description = readIniString(catalogue, section, "Description");
    descriptionFile = readIniString(catalogue, section, "DescriptionFile");

    files.clear();
    const int fileCount = readIniInt(catalogue, section, "NumFiles", 0);
    // An oversized count throws before anything is reserved; a negative count reserves nothing and
    // reads no files.
    if (fileCount > kMaxCatalogueFiles)
        throw Exception("The package '" + section + "' lists " + std::to_string(fileCount) +
                            " files; a list of software may hold at most " +
                            std::to_string(kMaxCatalogueFiles) + ".",
                        Exception::CatalogueRefused);
    files.reserve(std::size_t(std::max(fileCount, 0)));
    for (int k = 1; k <= fileCount; ++k) {
        const std::string key = numberedKey("File", k);
        const std::string value = readIniString(catalogue, section, key);
        if (value.empty())
            throw Exception(key, Exception::NotFound);
        // Entries are appended in key order, so files[k - 1] holds File<k> and its
        // FileSignature<k>.
        FileEntry &file = files.emplace_back(value);
        file.signature = readIniString(catalogue, section, numberedKey("FileSignature", k));
    }

    subPackages.clear();
    const int packageCount = readIniInt(catalogue, section, "NumPackages", 0);
    if (packageCount > kMaxCataloguePackages)
        throw Exception("The package '" + section + "' names " + std::to_string(packageCount) +
                            " packages; at most " + std::to_string(kMaxCataloguePackages) + " are allowed.",
                        Exception::CatalogueRefused);
    for (int k = 1; k <= packageCount; ++k) {
        const std::string key = numberedKey("Package", k);
        std::string value = readIniString(catalogue, section, key);
        if (value.empty())
            throw Exception(key, Exception::NotFound);
        subPackages.push_back(std::move(value));
    }
}

bool Package::save(const std::filesystem::path &catalogue) const
{
    zandrel::platform::ProfileWriteBatch batch(catalogue);
    save(batch);
    // The writes are collected in the batch and applied by commit, whose result is returned.
    return batch.commit();
}

void Package::save(zandrel::platform::ProfileWriteBatch &batch) const
{
    // Only the version, the file count and the file names are written here; titles, locations,
    // signatures and sub-packages are not.
    batch.write(section, "Version", version.toString());
    batch.writeInt(section, "NumFiles", static_cast<long long>(files.size()));
    for (std::size_t k = 0; k < files.size(); ++k)
        batch.write(section, numberedKey("File", static_cast<long long>(k + 1)), files[k].name);
}

void Package::fillEmptyFrom(const Package &other)
{
    // Each pair links one of this package's fields to the same field of other; only empty ones are
    // filled, so values already set win.
    for (auto [mine, theirs] :
         {std::pair{&section, &other.section}, std::pair{&title, &other.title},
          std::pair{&location, &other.location}, std::pair{&remoteLocation, &other.remoteLocation},
          std::pair{&description, &other.description}, std::pair{&descriptionFile, &other.descriptionFile}}) {
        if (mine->empty())
            *mine = *theirs;
    }
    // A zero version counts as unset and is taken from other.
    if (version.isZero())
        version = other.version;
}

std::uint32_t Package::totalSize() const
{
    std::uint32_t total = 0;
    for (const auto &file : files)
        total += static_cast<std::uint32_t>(file.size);
    return total;
}

} // namespace updater
