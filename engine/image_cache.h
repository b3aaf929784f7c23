#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// Maps image addresses to files in a cache folder, with the map kept in the folder's index "cache.dat".
// Start-up points it at the "imagecache" folder of the data folder and loads the index; the preferences
// show its size and clear it. The headline page's pictures are kept here once fetched (store), and served
// from here while their site is away (cachedFile). The files together stay under a size limit: the
// oldest go first. Used on the user-interface thread only.
//
// Index format: a header line "IMCH <version>", then one "<url>=<path>" line per entry. Version 1 (as
// older releases wrote it) splits at the first "=", so it cannot hold an address with "=" in it; version
// 2, which save() writes, escapes "%", "=", CR and LF in both fields as %XX, so every address survives.
class ImageCache {
public:
    static constexpr const char *folderName = "imagecache";
    static constexpr const char *indexName = "cache.dat";
    static constexpr unsigned formatVersion = 2;
    // What the files may take together before the oldest are deleted.
    static constexpr std::uint64_t defaultSizeLimit = 64ull << 20;

    static ImageCache &instance();

    ImageCache(const ImageCache &) = delete;
    ImageCache &operator=(const ImageCache &) = delete;

    void setFolder(const std::filesystem::path &folder) { folder_ = folder; }
    const std::filesystem::path &folder() const { return folder_; }
    std::filesystem::path indexPath() const { return folder_ / indexName; }

    // Reads the index; a missing or damaged index is logged, never thrown (entries read before the damage
    // stay).
    void load();
    // Writes the index (creating the folder); false when it could not be written.
    bool save() const;
    // Deletes the entries' files that lie inside the cache folder, and the index; forgets every entry.
    void clear();
    // Bytes taken by the entries' files inside the cache folder and by the index.
    std::uint64_t totalSize() const;

    // The local file for an address, downloaded when there is none yet; empty for an empty address.
    // Throws std::invalid_argument when the address gives no usable file name.
    std::filesystem::path fetch(const std::string &url);
    // The file an address is stored in: the cache folder and the address's text after its last "/".
    // Throws std::invalid_argument "ImageCache::localName" when that text is empty, "." or "..".
    std::filesystem::path localName(const std::string &url) const;

    // The stored file of an address, when the index names one inside the cache folder and it exists;
    // empty otherwise.
    std::filesystem::path cachedFile(const std::string &url) const;
    // Keeps the bytes of an address: written to a file named as localName names it (made unique when
    // another address has that name; "image" when the address ends with "/"), entered in the index, the
    // oldest files deleted while the total is above the size limit, and the index saved. False when
    // there is no cache folder or the file could not be written.
    // With saveIndex false the index is only marked changed: a caller storing a burst of pictures saves it
    // once afterwards (saveIfChanged).
    bool store(const std::string &url, std::string_view bytes, bool saveIndex = true);
    // Writes the index when an entry changed since it was last written; true when nothing is left unsaved.
    bool saveIfChanged();
    void setSizeLimit(std::uint64_t bytes) { sizeLimit_ = bytes; }
    std::uint64_t sizeLimit() const { return sizeLimit_; }

    const std::map<std::string, std::filesystem::path> &entries() const { return entries_; }

private:
    ImageCache() = default;

    void readIndex(const std::filesystem::path &file);
    bool isInsideFolder(const std::filesystem::path &file) const;
    void trimToLimit(const std::string &keep);

    std::filesystem::path folder_;
    std::map<std::string, std::filesystem::path> entries_;
    std::uint64_t sizeLimit_ = defaultSizeLimit;
    bool changed_ = false;
};
