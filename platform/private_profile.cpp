/*
 * Reads and edits INI-style profile files as text lines. The bytes are decoded by their byte order
 * mark (UTF-8, UTF-16LE or UTF-16BE, otherwise repaired UTF-8) and split into lines; the first
 * line's ending and any UTF-8 mark are remembered so renderText can write them back. Lookups use
 * the first section with a matching name (ASCII case ignored) and the first matching key in it.
 * Writes go through ProfileWriteBatch: every change is checked, then, under a per-path mutex, the
 * file is read, edited line by line and replaced through a temporary file and rename, but only
 * when its bytes change. ProfileDocument parses bytes once into maps for repeated lookups without
 * touching a file.
 */
#include "platform/private_profile.h"

#include "platform/unique_fd.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zandrel::platform {

namespace {

namespace fs = std::filesystem;

// --- text decoding ---

void appendUtf8(std::string &out, char32_t cp)
{
    // Encodes by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, otherwise four.
    // For example, U+00E9 gives 0xC3 0xA9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

// Copies valid UTF-8 as it is and replaces each maximal invalid part (a byte that cannot start a
// sequence, or the start of a sequence cut short by a byte that cannot follow) with U+FFFD, so overlong
// forms, surrogates and values above U+10FFFF never pass.
std::string toValidUtf8(std::string_view in)
{
    std::string out;
    out.reserve(in.size());
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(in[at]); };
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Length of the sequence and the range allowed for its second byte.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms, and
        // leads above 0xF4 would exceed U+10FFFF; such leads keep length 0 and become one U+FFFD
        // each.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The second-byte limits shut out overlong three- and four-byte forms (after 0xE0 and
            // 0xF0), surrogates (after 0xED) and values above U+10FFFF (after 0xF4).
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        std::size_t taken = 1;
        while (taken < length && i + taken < in.size()) {
            unsigned char next = byte(i + taken);
            bool allowed = taken == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
            if (!allowed)
                break;
            ++taken;
        }
        // Worked case: bytes E0 80 give two replacements, since 0x80 is below the 0xA0 allowed
        // after 0xE0 (taken stays 1) and a lone 0x80 cannot lead; E2 82 at the end of the input
        // gives a single replacement covering both bytes.
        if (length != 0 && taken == length)
            out.append(in.substr(i, length));
        else
            appendUtf8(out, kReplacement);
        // Advancing by taken, not by length, resumes at the byte that broke the sequence, so a
        // valid character after a cut-short one is kept.
        i += taken;
    }
    return out;
}

// UTF-16 (without its byte order mark) to UTF-8; unpaired surrogates and an odd last byte become U+FFFD.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    auto unit = [&](std::size_t at) -> char16_t {
        auto b0 = static_cast<unsigned char>(bytes[at]);
        auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return bigEndian ? static_cast<char16_t>((b0 << 8) | b1) : static_cast<char16_t>((b1 << 8) | b0);
    };
    std::string out;
    out.reserve(bytes.size());
    // Units are read in the requested byte order; a trailing odd byte is handled after the loop.
    std::size_t count = bytes.size() / 2;
    for (std::size_t n = 0; n < count; ++n) {
        char16_t u = unit(2 * n);
        if (u >= 0xD800 && u <= 0xDBFF && n + 1 < count) {
            char16_t low = unit(2 * (n + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Worked case: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                ++n;
                continue;
            }
        }
        // A lone low surrogate, or a high one not followed by a low one, lands here and becomes
        // U+FFFD; the unit after it is then read on its own.
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<char32_t>(u));
    }
    if (bytes.size() % 2 != 0)
        appendUtf8(out, kReplacement);
    return out;
}

// --- the file as lines ---

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

struct IniText {
    std::vector<std::string> lines; // without line endings
    std::string lineEnd = "\n";
    bool utf8Bom = false;
};

IniText parseText(std::string_view bytes)
{
    IniText ini;
    std::string text;
    // The byte order mark picks the decoding. Only a UTF-8 mark is remembered, so UTF-16 files are
    // written back as UTF-8 without a mark.
    if (bytes.starts_with(kUtf8Bom)) {
        ini.utf8Bom = true;
        text = toValidUtf8(bytes.substr(kUtf8Bom.size()));
    } else if (bytes.starts_with("\xFF\xFE")) {
        text = utf16ToUtf8(bytes.substr(2), false);
    } else if (bytes.starts_with("\xFE\xFF")) {
        text = utf16ToUtf8(bytes.substr(2), true);
    } else {
        text = toValidUtf8(bytes);
    }
    std::size_t start = 0;
    bool first = true;
    // Splitting on '\n' and removing a trailing '\r' accepts both endings; text ending in a line
    // break yields no extra empty line, because the loop stops once start reaches the size.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = text.size();
        std::string line = text.substr(start, end - start);
        bool crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.pop_back();
        // The first line's style decides the ending for the whole file on writing: 'a\r\nb\n' is
        // written back as 'a\r\nb\r\n'.
        if (first && hasEnd && crlf)
            ini.lineEnd = "\r\n";
        first = false;
        ini.lines.push_back(std::move(line));
        start = end + 1;
    }
    return ini;
}

std::string renderText(const IniText &ini)
{
    std::string out;
    if (ini.utf8Bom)
        out += kUtf8Bom;
    for (const std::string &line : ini.lines) {
        out += line;
        // Every line, the last included, is followed by the line end, so a file whose last line
        // had no break gains one when rewritten.
        out += ini.lineEnd;
    }
    return out;
}

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\v\f";
    std::size_t first = text.find_first_not_of(blanks);
    // A line of only blanks yields an empty view, which callers treat as a blank line.
    if (first == std::string_view::npos)
        return {};
    std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // ASCII only: the bytes of multi-byte UTF-8 characters are compared unchanged.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool isComment(std::string_view trimmed)
{
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section name of a header line, or nothing when the line is not one.
std::optional<std::string_view> sectionHeaderName(std::string_view line)
{
    std::string_view trimmed = trim(line);
    if (!trimmed.starts_with('['))
        return std::nullopt;
    // The last ']' ends the name, so text after it is ignored and '[a]b]' names 'a]b'.
    std::size_t close = trimmed.rfind(']');
    if (close == std::string_view::npos || close == 0)
        return std::nullopt;
    return trim(trimmed.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

// The key and raw value of an entry line, or nothing for comments, blank lines and lines without "=".
std::optional<Entry> entryOf(std::string_view line)
{
    std::string_view trimmed = trim(line);
    // Lines starting with '[' are never entries, even when they are not valid headers.
    if (trimmed.empty() || isComment(trimmed) || trimmed.starts_with('['))
        return std::nullopt;
    // The key ends at the first '=', so a value may itself contain '='.
    std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::string_view key = trim(trimmed.substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return Entry{key, trim(trimmed.substr(equals + 1))};
}

std::string unquote(std::string_view value)
{
    // Only a matching pair of quotes is removed; a value with a single quote keeps it.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return std::string(value.substr(1, value.size() - 2));
    return std::string(value);
}

// Lines [begin, end) of a section's body; begin is the line after its header.
struct SectionRange {
    std::size_t header;
    std::size_t begin;
    std::size_t end;
};

std::vector<SectionRange> findSections(const IniText &ini, std::string_view name)
{
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<SectionRange> found;
    std::size_t open = none;
    auto closeAt = [&](std::size_t end) {
        if (open != none)
            found.push_back({open, open + 1, end});
        open = none;
    };
    for (std::size_t i = 0; i < ini.lines.size(); ++i) {
        if (auto header = sectionHeaderName(ini.lines[i])) {
            // Every header closes the range before it, whether or not it matches, so a body ends
            // at the next header of any name or at the end of the file; repeated sections yield
            // one range each, in file order.
            closeAt(i);
            if (equalsIgnoringCase(*header, name))
                open = i;
        }
    }
    closeAt(ini.lines.size());
    return found;
}

std::optional<std::string> lookup(const IniText &ini, std::string_view section, std::string_view key)
{
    // Only the first section with that name is searched and the first matching key wins; keys in
    // later repeats of the section are never seen.
    std::vector<SectionRange> sections = findSections(ini, trim(section));
    if (sections.empty())
        return std::nullopt;
    const SectionRange &first = sections.front();
    for (std::size_t i = first.begin; i < first.end; ++i) {
        if (auto entry = entryOf(ini.lines[i]); entry && equalsIgnoringCase(entry->key, trim(key)))
            return unquote(entry->value);
    }
    return std::nullopt;
}

// --- locking, reading and writing files ---

std::string lockKey(const fs::path &file)
{
    std::error_code ec;
    // Making the path absolute and lexically normal lets 'a.ini' and './a.ini' share one mutex;
    // symbolic links are not resolved, and if absolute() fails the path is used as given.
    fs::path absolute = fs::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

std::mutex &fileMutex(const fs::path &file)
{
    // Locks live for the whole run: a handful of files are ever used.
    static std::mutex *tableMutex = new std::mutex;
    static auto *table = new std::map<std::string, std::unique_ptr<std::mutex>>;
    std::lock_guard lock(*tableMutex);
    std::unique_ptr<std::mutex> &entry = (*table)[lockKey(file)];
    if (!entry)
        entry = std::make_unique<std::mutex>();
    return *entry;
}

// The file's bytes; nothing when it does not exist or cannot be read.
std::optional<std::string> readBytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only a hard read error counts as failure; an empty file yields an empty string.
    if (in.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

IniText readIni(const fs::path &file)
{
    std::optional<std::string> bytes = readBytes(file);
    // A missing or unreadable file reads as an empty profile.
    return bytes ? parseText(*bytes) : IniText{};
}

// Replaces the file with the bytes: temporary file in the same folder, flushed, renamed over it, folder
// flushed. False with errno set on failure; the temporary file is removed then.
bool replaceFileAtomically(const fs::path &requested, std::string_view bytes)
{
    std::error_code ec;
    fs::path file = requested;
    // A symbolic link is followed so that the rename replaces its target and the link itself stays
    // in place.
    if (fs::is_symlink(requested, ec)) {
        fs::path resolved = fs::weakly_canonical(requested, ec);
        if (!ec)
            file = resolved;
    }
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();

    // The temporary file sits in the same folder so rename() stays within one file system, where
    // POSIX makes it atomic; mkostemp fills in the six X characters.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    auto fail = [&] {
        // unlink may change errno, so the cause of the first failure is saved and restored for the
        // caller.
        int saved = errno;
        ::unlink(pattern.c_str());
        errno = saved;
        return false;
    };
    struct stat existing {};
    // The new file copies the permission bits of the file it replaces; when there is none, it
    // keeps the mode mkostemp created it with.
    if (::stat(file.c_str(), &existing) == 0 && ::fchmod(fd.get(), existing.st_mode & 07777) != 0)
        return fail();
    // Data is synced before the rename so the name never points at unwritten bytes.
    if (writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || fd.close())
        return fail();
    if (::rename(pattern.c_str(), file.c_str()) != 0)
        return fail();
    // Syncing the folder makes the rename itself durable. This step is best effort: failing to
    // open or sync the folder does not change the result.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
    return true;
}

// --- changes ---

bool hasLineBreakOrNul(std::string_view text)
{
    // The explicit length keeps the NUL in the set; a literal alone would end at it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isValidChange(const ProfileWriteBatch::Change &change)
{
    std::string_view section = trim(change.section);
    // When read back, a ']' would end the header early, and a line break or NUL would split the
    // line.
    if (section.empty() || hasLineBreakOrNul(change.section) || section.find(']') != std::string_view::npos)
        return false;
    if (change.key) {
        std::string_view key = trim(*change.key);
        // A key is refused when reading it back would misparse it: an '=' would move the split, a
        // leading '[' would look like a header, and ';' or '#' would look like a comment.
        if (key.empty() || hasLineBreakOrNul(*change.key) || key.find('=') != std::string_view::npos ||
            key.starts_with('[') || isComment(key))
            return false;
    }
    // A value may hold anything but line breaks and NUL. A missing key or value means a deletion,
    // not an error.
    return !change.value || !hasLineBreakOrNul(*change.value);
}

void eraseLines(IniText &ini, std::size_t begin, std::size_t end)
{
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(begin),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
}

void deleteSection(IniText &ini, std::string_view section)
{
    std::vector<SectionRange> sections = findSections(ini, section);
    // Erasing from the last range backwards keeps the earlier ranges' indices valid; every repeat
    // of the section goes, header included.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        eraseLines(ini, it->header, it->end);
}

void deleteKey(IniText &ini, std::string_view section, std::string_view key)
{
    std::vector<SectionRange> sections = findSections(ini, section);
    if (sections.empty())
        return;
    const SectionRange &first = sections.front();
    // Counting down from the end means erasing a line shifts only lines already visited; every
    // matching key in the first section is removed.
    for (std::size_t i = first.end; i-- > first.begin;) {
        if (auto entry = entryOf(ini.lines[i]); entry && equalsIgnoringCase(entry->key, key))
            eraseLines(ini, i, i + 1);
    }
}

void setKey(IniText &ini, std::string_view section, std::string_view key, std::string_view value)
{
    std::vector<SectionRange> sections = findSections(ini, section);
    if (sections.empty()) {
        // A new section is appended after one blank separator line, unless the file is empty or
        // already ends with a blank line.
        if (!ini.lines.empty() && !trim(ini.lines.back()).empty())
            ini.lines.emplace_back();
        ini.lines.push_back("[" + std::string(section) + "]");
        ini.lines.push_back(std::string(key) + "=" + std::string(value));
        return;
    }
    const SectionRange &first = sections.front();
    std::size_t insertAt = first.begin;
    for (std::size_t i = first.begin; i < first.end; ++i) {
        std::optional<Entry> entry = entryOf(ini.lines[i]);
        if (entry && equalsIgnoringCase(entry->key, key)) {
            // The existing key's spelling is kept and only its value replaced; only the first
            // match is changed.
            ini.lines[i] = std::string(entry->key) + "=" + std::string(value);
            return;
        }
        // Worked case: a body of 'a=1' and then a blank line before the next header gives insertAt
        // = begin + 1, so the new key goes after 'a=1' and the blank line stays as a separator.
        if (!trim(ini.lines[i]).empty())
            insertAt = i + 1;
    }
    ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     std::string(key) + "=" + std::string(value));
}

void applyChange(IniText &ini, const ProfileWriteBatch::Change &change)
{
    // The section and key are trimmed, but the value is written exactly as given.
    std::string_view section = trim(change.section);
    if (!change.key)
        deleteSection(ini, section);
    else if (!change.value)
        deleteKey(ini, section, trim(*change.key));
    else
        setKey(ini, section, trim(*change.key), *change.value);
}

bool applyChanges(const fs::path &file, const std::vector<ProfileWriteBatch::Change> &changes)
{
    // Every change is checked before the file is touched, so one bad change fails the whole batch
    // with EINVAL and nothing is written.
    for (const auto &change : changes) {
        if (!isValidChange(change)) {
            errno = EINVAL;
            return false;
        }
    }
    // Reading, editing and writing happen under one lock, so concurrent batches in this process on
    // the same file do not lose each other's changes.
    std::lock_guard lock(fileMutex(file));
    std::optional<std::string> before = readBytes(file);
    IniText ini = before ? parseText(*before) : IniText{};
    for (const auto &change : changes)
        applyChange(ini, change);
    std::string after = renderText(ini);
    // An unchanged file is not rewritten, and a missing file is not created when the result is
    // empty, as when deleting a key from a profile that does not exist.
    if (before ? *before == after : after.empty())
        return true;
    return replaceFileAtomically(file, after);
}

} // namespace

std::optional<std::string> findProfileString(std::string_view section, std::string_view key,
                                             const std::filesystem::path &file)
{
    std::lock_guard lock(fileMutex(file));
    return lookup(readIni(file), section, key);
}

std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             const std::filesystem::path &file)
{
    std::optional<std::string> value = findProfileString(section, key, file);
    return value ? std::move(*value) : std::string(defaultValue);
}

namespace {

// The leading decimal number of a value as getProfileInt reads it.
int profileInt(const std::optional<std::string> &value, int defaultValue)
{
    if (!value)
        return defaultValue;
    std::string_view text = trim(*value);
    bool negative = false;
    // One sign is allowed, and a digit must follow it at once; otherwise the default is returned.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return defaultValue;
    long long number = 0;
    // Digits are read until the first non-digit, so '42abc' gives 42.
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        // Stopping just past INT_MAX + 1 is enough to saturate: '-2147483648' gives INT_MIN
        // exactly, and '99999999999' gives INT_MAX.
        if (number > static_cast<long long>(INT_MAX) + 1)
            break; // saturated below; stop before the accumulator can overflow
    }
    if (negative)
        return number > static_cast<long long>(INT_MAX) ? INT_MIN : static_cast<int>(-number);
    return number > INT_MAX ? INT_MAX : static_cast<int>(number);
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace

int getProfileInt(std::string_view section, std::string_view key, int defaultValue,
                  const std::filesystem::path &file)
{
    return profileInt(findProfileString(section, key, file), defaultValue);
}

ProfileDocument ProfileDocument::fromBytes(std::string_view bytes)
{
    ProfileDocument document;
    const IniText ini = parseText(bytes);
    // The body of a section that appeared before is skipped: lookups see only the first one.
    std::map<std::string, std::string, std::less<>> *current = nullptr;
    for (const std::string &line : ini.lines) {
        if (auto header = sectionHeaderName(line)) {
            // Section names are stored lowered so find() can ignore ASCII case.
            auto [it, inserted] = document.sections_.try_emplace(lowerAscii(*header));
            current = inserted ? &it->second : nullptr;
            continue;
        }
        // Entries before the first header belong to no section and are dropped.
        if (!current)
            continue;
        // Keys are lowered too, and try_emplace keeps the first value of a repeated key, as
        // lookup() does on the file.
        if (auto entry = entryOf(line))
            current->try_emplace(lowerAscii(entry->key), unquote(entry->value));
    }
    return document;
}

std::optional<std::string> ProfileDocument::find(std::string_view section, std::string_view key) const
{
    // Both names are trimmed and lowered the same way as at parse time.
    const auto found = sections_.find(lowerAscii(trim(section)));
    if (found == sections_.end())
        return std::nullopt;
    const auto value = found->second.find(lowerAscii(trim(key)));
    if (value == found->second.end())
        return std::nullopt;
    return value->second;
}

std::string ProfileDocument::getString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue) const
{
    std::optional<std::string> value = find(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

int ProfileDocument::getInt(std::string_view section, std::string_view key, int defaultValue) const
{
    return profileInt(find(section, key), defaultValue);
}

bool ProfileDocument::hasSection(std::string_view section) const
{
    return sections_.find(lowerAscii(trim(section))) != sections_.end();
}

std::vector<std::string> getProfileSectionNames(const std::filesystem::path &file)
{
    std::lock_guard lock(fileMutex(file));
    IniText ini = readIni(file);
    std::vector<std::string> names;
    for (const std::string &line : ini.lines) {
        std::optional<std::string_view> header = sectionHeaderName(line);
        if (!header)
            continue;
        // The first spelling of each name is kept; repeats differing only in ASCII case are
        // dropped.
        bool seen = false;
        for (const std::string &name : names)
            seen = seen || equalsIgnoringCase(name, *header);
        if (!seen)
            names.emplace_back(*header);
    }
    return names;
}

std::vector<std::pair<std::string, std::string>> getProfileSection(std::string_view section,
                                                                   const std::filesystem::path &file)
{
    std::lock_guard lock(fileMutex(file));
    IniText ini = readIni(file);
    std::vector<SectionRange> sections = findSections(ini, trim(section));
    std::vector<std::pair<std::string, std::string>> entries;
    if (sections.empty())
        return entries;
    // As in lookup(), only the first section counts; the first occurrence of each key is kept with
    // the spelling it has in the file.
    for (std::size_t i = sections.front().begin; i < sections.front().end; ++i) {
        std::optional<Entry> entry = entryOf(ini.lines[i]);
        if (!entry)
            continue;
        bool seen = false;
        for (const auto &[key, value] : entries)
            seen = seen || equalsIgnoringCase(key, entry->key);
        if (!seen)
            entries.emplace_back(std::string(entry->key), unquote(entry->value));
    }
    return entries;
}

std::vector<std::string> getProfileKeys(std::string_view section, const std::filesystem::path &file)
{
    std::vector<std::string> keys;
    // Keys come in file order with their original spelling.
    for (auto &[key, value] : getProfileSection(section, file))
        keys.push_back(std::move(key));
    return keys;
}

bool writeProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value, const std::filesystem::path &file)
{
    ProfileWriteBatch batch(file);
    // A missing key deletes the whole section; a missing value deletes the key.
    batch.write(section, key, value);
    return batch.commit();
}

bool writeProfileInt(std::string_view section, std::string_view key, long long value,
                     const std::filesystem::path &file)
{
    return writeProfileString(section, key, std::to_string(value), file);
}

void ProfileWriteBatch::write(std::string_view section, std::optional<std::string_view> key,
                              std::optional<std::string_view> value)
{
    Change change{std::string(section), std::nullopt, std::nullopt};
    // A value without a key is dropped, so the change deletes the whole section.
    if (key) {
        change.key = std::string(*key);
        if (value)
            change.value = std::string(*value);
    }
    changes_.push_back(std::move(change));
}

void ProfileWriteBatch::writeInt(std::string_view section, std::string_view key, long long value)
{
    write(section, key, std::to_string(value));
}

bool ProfileWriteBatch::commit()
{
    // Taking the changes out first leaves the batch empty even when applying fails; clear() is
    // needed because a moved-from vector's contents are unspecified.
    std::vector<Change> changes = std::move(changes_);
    changes_.clear();
    return applyChanges(file_, changes);
}

} // namespace zandrel::platform
