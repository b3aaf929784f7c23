/*
 * Keeps a map from image addresses to local files in a cache folder, and stores that map as a text
 * index beside the files. load and readIndex fill the map from the index, and save writes it back
 * through writeFileAtomically. fetch and store add files and entries; store can defer the save by
 * setting changed_, which saveIfChanged clears once a save succeeds. clear, totalSize and
 * trimToLimit only touch the files that isInsideFolder places under the cache folder. A new file
 * whose name is already taken gets a random suffix from uniqueName.
 */
#include "engine/image_cache.h"

#include "engine/downloader.h"
#include "foundation/log_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// Writes only when a log file exists; without one the line is dropped, and logErrorLine below
// behaves the same way.
template <typename... Args> void logLine(const char *format, const Args &...args)
{
    if (LogFile *log = LogFile::instance())
        log->log(format, args...);
}

template <typename... Args> void logErrorLine(const char *format, const Args &...args)
{
    if (LogFile *log = LogFile::instance())
        log->logError(format, args...);
}

// Percent-encodes the characters that would break an index line: '%' itself, the '=' separator and
// line ends. Example: "a=b%" becomes "a%3Db%25".
std::string escapeField(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '=' || c == '\r' || c == '\n')
            escaped += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            escaped += c;
    }
    return escaped;
}

// Gives the value of one hex digit in either case, or -1 for any other character; 'c' gives 12.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses escapeField. A '%' counts as an escape only when two hex digits follow it; otherwise
// the characters are copied as they are, so "%3D" gives "=" while "%G1" stays "%G1".
std::string unescapeField(const std::string &text)
{
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            plain += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            // Skips the two digits just consumed; the loop's own increment then passes the '%'.
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

bool readHeader(const std::string &line, unsigned long &version)
{
    char word[16] = {};
    // Accepts a first line such as "IMCH 2". sscanf must fill both the word and the number, so
    // "IMCH" alone or "IMCH x" fails. The width 15 keeps the word inside the 16-byte buffer with
    // its terminator.
    return std::sscanf(line.c_str(), "%15s %lu", word, &version) == 2 && std::string(word) == "IMCH";
}

// A name for a file that exists already: "<stem>-<random id><extension>" in the same folder.
fs::path uniqueName(const fs::path &path)
{
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> word;
    const std::uint32_t a = word(random), b = word(random), c = word(random), d = word(random);
    // The id is 32 hex digits grouped 8-4-4-4-12, made from four random 32-bit words; b and c are
    // each split into two 16-bit halves. Example: "photo.jpg" becomes "photo-<id>.jpg" in the same
    // folder.
    const std::string id = fmt::format("{:08x}-{:04x}-{:04x}-{:04x}-{:04x}{:08x}", a, b >> 16, b & 0xFFFF,
                                       c >> 16, c & 0xFFFF, d);
    return path.parent_path() / (path.stem().string() + "-" + id + path.extension().string());
}

bool writeFileAtomically(const fs::path &file, std::string_view bytes)
{
    const fs::path temporary = file.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << bytes;
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    // The stream was already closed at the end of the inner scope, so the rename moves a complete
    // file.
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace

ImageCache &ImageCache::instance()
{
    // Never destroyed, like the preferences: a worker may still use it while the process exits.
    static ImageCache *const cache = new ImageCache;
    return *cache;
}

void ImageCache::load()
{
    const fs::path index = indexPath();
    logLine("Loading image cache from %s", index.string());
    std::error_code error;
    if (!fs::exists(index, error)) {
        // No index yet (a first start, or a cache never used): an empty cache, nothing wrong.
        entries_.clear();
        logLine("File %s does not exist", index.string());
        return;
    }
    try {
        readIndex(index);
    } catch (const std::runtime_error &) {
        // A damaged index: the entries read before the damage stay, the rest is forgotten.
        logErrorLine("Cache loading failed");
    }
}

void ImageCache::readIndex(const fs::path &file)
{
    // Cleared first, so a reload replaces the entries rather than merging them. An index that
    // cannot be opened, or is empty, leaves the cache empty without an error.
    entries_.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return;
    std::string line;
    if (!std::getline(in, line))
        return;
    unsigned long version = 0;
    if (!readHeader(line, version))
        throw std::runtime_error("Bad header");
    // Only indexes of formatVersion or later carry %XX escapes. A version 1 index is taken
    // literally, and its path may still hold '=' because only the first one splits.
    const bool escaped = version >= formatVersion;

    while (std::getline(in, line)) {
        // Drops the CR that getline leaves at the end of a line in an index with CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // In an escaped index neither field holds a raw '=', so splitting at the first one is
        // exact.
        const std::size_t separator = line.find('=');
        if (separator == std::string::npos)
            throw std::runtime_error("Bad cache file format");
        std::string url = line.substr(0, separator);
        std::string path = line.substr(separator + 1);
        if (escaped) {
            url = unescapeField(url);
            path = unescapeField(path);
        }
        entries_.emplace(std::move(url), fs::path(path)); // the first entry of an address wins
    }
}

bool ImageCache::save() const
{
    const fs::path index = indexPath();
    logLine("Saving image cache to %s", index.string());
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error)
        return false;
    // Entries go out in the map's order, sorted by address, with each field escaped so that any
    // address fits on one line.
    std::string text = fmt::format("IMCH {}\n", formatVersion);
    for (const auto &[url, path] : entries_)
        text += escapeField(url) + "=" + escapeField(path.string()) + "\n";
    return writeFileAtomically(index, text);
}

bool ImageCache::isInsideFolder(const fs::path &file) const
{
    const fs::path name = file.filename();
    // Rejects relative paths, and names that are empty or point at a folder level, before touching
    // the file system.
    if (folder_.empty() || !file.is_absolute() || name.empty() || name == "." || name == "..")
        return false;
    std::error_code error;
    // Folders resolved (symbolic links included), so a link to a folder elsewhere does not count as inside.
    const fs::path folder = fs::weakly_canonical(folder_, error);
    if (error)
        return false;
    const fs::path parent = fs::weakly_canonical(file.parent_path(), error);
    if (error)
        return false;
    // Built from the resolved parent plus the bare name, so the file need not exist. Inside means
    // the relative path starts with a real name: for folder /c, /c/a.png gives "a.png" (true)
    // while /d/a.png gives "../d/a.png" (false).
    const fs::path relative = (parent / name).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && *relative.begin() != ".";
}

void ImageCache::clear()
{
    for (const auto &[url, path] : entries_) {
        // An index names its files; only those inside the cache folder are ours to delete.
        if (isInsideFolder(path)) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    std::error_code ignored;
    // The index goes too, so a later load finds no file and starts empty.
    fs::remove(indexPath(), ignored);
    entries_.clear();
}

std::uint64_t ImageCache::totalSize() const
{
    std::uint64_t total = 0;
    // One error code serves every call; the error_code overload of file_size clears it on success,
    // so an earlier failure does not hide a later size.
    std::error_code error;
    for (const auto &[url, path] : entries_) {
        if (!isInsideFolder(path))
            continue;
        const std::uintmax_t size = fs::file_size(path, error);
        if (!error)
            total += size;
    }
    // The index is counted even though no entry names it.
    const std::uintmax_t indexSize = fs::file_size(indexPath(), error);
    if (!error)
        total += indexSize;
    return total;
}

fs::path ImageCache::localName(const std::string &url) const
{
    const std::size_t slash = url.rfind('/');
    const std::string name = slash == std::string::npos ? std::string() : url.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        logErrorLine("ImageCache: exception in localName(%s)", url);
        throw std::invalid_argument("ImageCache::localName");
    }
    return folder_ / name;
}

fs::path ImageCache::fetch(const std::string &url)
{
    if (url.empty())
        return {};
    std::error_code error;
    auto known = entries_.find(url);
    // A known entry is reused only while its file exists; otherwise a new file is chosen below and
    // the entry is replaced.
    if (known != entries_.end() && fs::exists(known->second, error)) {
        logLine("ImageCache: mapped URI '%s' to file '%s'", url, known->second.string());
        return known->second;
    }

    fs::path path = localName(url);
    // Two addresses that end in the same name would share a file, so a name that is already taken
    // gets a random suffix.
    if (fs::exists(path, error)) {
        const fs::path unique = uniqueName(path);
        logLine("ImageCache: file '%s' is now known as '%s'", path.string(), unique.string());
        path = unique;
    }
    // An error here is left to the write below, which then fails and is logged.
    fs::create_directories(path.parent_path(), error);
    // A failed download is remembered too; the next fetch finds no file and tries again.
    logLine("ImageCache: downloading %s to %s...", url, path.string());
    zandrel::Downloader downloader(url);
    if (!downloader.perform() || !writeFileAtomically(path, downloader.body()))
        logErrorLine("ImageCache: error 0x%08X downloading %s",
                     static_cast<unsigned>(downloader.responseCode()), url);
    entries_.insert_or_assign(url, path);
    // Saved after every fetch, whereas store can defer the save.
    save();
    return path;
}

fs::path ImageCache::cachedFile(const std::string &url) const
{
    const auto known = entries_.find(url);
    std::error_code error;
    // Unlike fetch, this returns an empty path for an entry naming a file outside the cache
    // folder, a folder, or a missing file, and downloads nothing.
    if (known == entries_.end() || !isInsideFolder(known->second) ||
        !fs::is_regular_file(known->second, error))
        return {};
    return known->second;
}

bool ImageCache::store(const std::string &url, std::string_view bytes, bool saveIndex)
{
    if (folder_.empty() || url.empty())
        return false;
    fs::path path;
    const auto known = entries_.find(url);
    // An address already cached inside the folder is rewritten in its own file, so its name stays
    // the same.
    if (known != entries_.end() && isInsideFolder(known->second)) {
        path = known->second;
    } else {
        const std::size_t slash = url.rfind('/');
        const std::string name = slash == std::string::npos ? std::string() : url.substr(slash + 1);
        // Computes the name as localName does, but maps a missing name to "image" instead of
        // letting localName throw.
        path = name.empty() || name == "." || name == ".." ? folder_ / "image" : localName(url);
        std::error_code error;
        if (fs::exists(path, error))
            path = uniqueName(path);
    }
    std::error_code error;
    fs::create_directories(folder_, error);
    // Only the program's user reads what the pages showed.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    if (!writeFileAtomically(path, bytes)) {
        logErrorLine("ImageCache: could not write %s", path.string());
        return false;
    }
    entries_.insert_or_assign(url, path);
    // Passes the new address as keep, so the bytes just written are never the ones deleted.
    trimToLimit(url);
    // Set even when saveIndex is true; saveIfChanged clears it only after a successful save.
    changed_ = true;
    if (saveIndex)
        saveIfChanged();
    return true;
}

bool ImageCache::saveIfChanged()
{
    if (!changed_)
        return true;
    // A failed save leaves changed_ set, so the next call tries again.
    changed_ = !save();
    return !changed_;
}

void ImageCache::trimToLimit(const std::string &keep)
{
    // One record per counted file, with its modification time for the oldest-first order.
    struct Held {
        fs::file_time_type time;
        std::uintmax_t size;
        std::string url;
    };
    std::vector<Held> held;
    std::uint64_t total = 0;
    // Only files inside the folder with a readable size and time are counted; other entries are
    // neither counted nor deleted here.
    for (const auto &[url, path] : entries_) {
        std::error_code error;
        if (!isInsideFolder(path))
            continue;
        const std::uintmax_t size = fs::file_size(path, error);
        if (error)
            continue;
        const fs::file_time_type time = fs::last_write_time(path, error);
        if (error)
            continue;
        held.push_back({time, size, url});
        total += size;
    }
    if (total <= sizeLimit_)
        return;
    std::ranges::sort(held, [](const Held &a, const Held &b) { return a.time < b.time; });
    for (const Held &oldest : held) {
        if (total <= sizeLimit_)
            break;
        // The address just stored is skipped even when it is the oldest, and if it alone exceeds
        // the limit the total stays above it. Example: with a limit of 100, A (oldest, 60), B (50)
        // and the kept C (30) total 140; deleting A leaves 80 and the loop stops.
        if (oldest.url == keep)
            continue;
        std::error_code ignored;
        // Each url came from entries_ as a distinct key and is erased only once, so at() finds it.
        fs::remove(entries_.at(oldest.url), ignored);
        entries_.erase(oldest.url);
        total -= oldest.size;
    }
}
