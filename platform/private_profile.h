#pragma once
// Private-profile (INI) files with the Windows semantics, on UTF-8 text files: "zandrel.ini" and the
// updater's catalogues.
//
// Reading:
// - section and key names are compared without regard to ASCII case, after trimming blanks;
// - a value is the text after the first "=", trimmed of blanks and tabs; one pair of matching quotes
//   ('...' or "...") around the whole value is removed;
// - lines starting with ";" or "#" are comments; lines before the first section and lines without "="
//   are ignored by lookups; when a section or key appears twice the first one counts;
// - files are UTF-8 (an optional UTF-8 byte order mark is skipped), or UTF-16 with a byte order mark
//   (little- or big-endian), converted to UTF-8; invalid sequences become U+FFFD;
// - a missing or unreadable file reads as empty: every lookup gives its default.
//
// Writing:
// - a key is replaced in place (keeping its spelling) or added after the last entry of its section; a
//   new section goes to the end of the file; everything else (unknown keys and sections, comments, blank
//   lines, order, the line ending style) is kept;
// - the file is written as UTF-8 (with a byte order mark only when it had one) to a temporary file in the
//   same folder, flushed to disk and renamed over the old one, so a reader sees the old file or the new
//   one, never half of one. A new file gets mode 0600; an existing one keeps its mode; a symbolic link
//   is followed and its target rewritten;
// - the folder must exist; a write fails (false, errno set) when it does not, when the file cannot be
//   written, or when a name or value would not survive a read back (a line break or NUL anywhere, "=" in
//   a key, "]" in a section name, an empty section or key name).
//
// All calls are thread-safe: calls on the same file are serialised by a process-wide lock per path.
// Every call reads the file afresh; nothing is cached.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zandrel::platform {

// The value, or the default when the file, section or key is missing.
std::string getProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
                             const std::filesystem::path &file);
// The value, or nothing when the file, section or key is missing.
std::optional<std::string> findProfileString(std::string_view section, std::string_view key,
                                             const std::filesystem::path &file);

// The leading decimal number of the value (blanks, then an optional sign, then digits; anything after the
// digits is ignored), saturated to the range of int. The default when the key is missing or its value
// does not start with a number.
int getProfileInt(std::string_view section, std::string_view key, int defaultValue,
                  const std::filesystem::path &file);

// Names of the sections in file order (the spelling of the first occurrence; each name once).
std::vector<std::string> getProfileSectionNames(const std::filesystem::path &file);
// Names of the keys of a section in file order (each name once); empty when the section is missing.
std::vector<std::string> getProfileKeys(std::string_view section, const std::filesystem::path &file);
// The key/value pairs of a section in file order, values as getProfileString gives them.
std::vector<std::pair<std::string, std::string>> getProfileSection(std::string_view section,
                                                                   const std::filesystem::path &file);

// A whole INI text read once, for many lookups with the rules above (names without ASCII case, the first
// section and the first key of a name count, quotes removed). Meant for large files read many times, such
// as a catalogue of thousands of keys; the calls above read the file afresh for every lookup.
class ProfileDocument {
public:
    ProfileDocument() = default;
    // The text as a file holds it: UTF-8 or UTF-16 with a byte order mark, as the calls above read it.
    static ProfileDocument fromBytes(std::string_view bytes);

    // The value, or nothing when the section or key is missing.
    std::optional<std::string> find(std::string_view section, std::string_view key) const;
    // As getProfileString and getProfileInt read it.
    std::string getString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    int getInt(std::string_view section, std::string_view key, int defaultValue) const;
    bool hasSection(std::string_view section) const;

private:
    // Section name (lower case) -> key (lower case) -> value.
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
};

// WritePrivateProfileString: with a key and a value, sets the key (creating the section and the file as
// needed); with a key and no value, deletes the key; with no key, deletes the whole section. Deleting
// what is not there succeeds and leaves the file as it was. True when the file holds the result.
bool writeProfileString(std::string_view section, std::optional<std::string_view> key,
                        std::optional<std::string_view> value, const std::filesystem::path &file);
// Writes the number in decimal.
bool writeProfileInt(std::string_view section, std::string_view key, long long value,
                     const std::filesystem::path &file);
inline bool deleteProfileKey(std::string_view section, std::string_view key,
                             const std::filesystem::path &file)
{
    return writeProfileString(section, key, std::nullopt, file);
}
inline bool deleteProfileSection(std::string_view section, const std::filesystem::path &file)
{
    return writeProfileString(section, std::nullopt, std::nullopt, file);
}

// Several changes to one file made in one rewrite (one flush to disk instead of one per key), for code
// that saves many keys at once. The changes are only recorded until commit(), which reads the file,
// applies them in order with the semantics of writeProfileString and writes it once, all under the
// file's lock. A change that is invalid makes commit() fail without writing anything.
class ProfileWriteBatch {
public:
    explicit ProfileWriteBatch(std::filesystem::path file) : file_(std::move(file)) {}

    void write(std::string_view section, std::optional<std::string_view> key,
               std::optional<std::string_view> value);
    void writeInt(std::string_view section, std::string_view key, long long value);
    void deleteKey(std::string_view section, std::string_view key) { write(section, key, std::nullopt); }
    void deleteSection(std::string_view section) { write(section, std::nullopt, std::nullopt); }

    // True when the file holds every change; the recorded changes are cleared either way.
    bool commit();

    struct Change {
        std::string section;
        std::optional<std::string> key;
        std::optional<std::string> value;
    };

private:
    std::filesystem::path file_;
    std::vector<Change> changes_;
};

} // namespace zandrel::platform
