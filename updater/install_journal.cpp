#include "updater/install_journal.h"

#include "foundation/file_utils.h"

#include <sodium.h>

#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace updater {
namespace {

constexpr const char *kHeader = "updater-journal 1";
// Far more than any journal of a catalogue within its limits.
constexpr std::uintmax_t kMaxJournalBytes = 64u << 20;

// Paths and fingerprints are written in hex, so that no name can break a line.
std::string toHex(std::string_view bytes)
{
    std::string hex(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char *>(bytes.data()),
                   bytes.size());
    hex.pop_back();
    return hex;
}

std::optional<std::string> fromHex(const std::string &hex)
{
    std::string bytes(hex.size() / 2, '\0');
    std::size_t length = 0;
    if (sodium_hex2bin(reinterpret_cast<unsigned char *>(bytes.data()), bytes.size(), hex.data(), hex.size(),
                       nullptr, &length, nullptr) != 0 ||
        length != bytes.size() || hex.size() % 2 != 0)
        return std::nullopt;
    return bytes;
}

// The catalogue's bytes as one hash ("none" when it cannot be read).
std::string fingerprint(const fs::path &catalogue)
{
    const auto bytes = readWholeFile(catalogue);
    if (!bytes)
        return "none";
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(bytes->data()),
                       bytes->size(), nullptr, 0);
    return toHex(std::string_view(reinterpret_cast<const char *>(hash), sizeof hash));
}

void syncFolderOf(const fs::path &file)
{
    const int fd = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string pathField(const ContainedPath &path)
{
    return toHex(path.root().string()) + " " + toHex(path.relative().string());
}

std::optional<ContainedPath> readPath(std::istringstream &line)
{
    std::string root;
    std::string relative;
    if (!(line >> root >> relative))
        return std::nullopt;
    const auto rootText = fromHex(root);
    const auto relativeText = fromHex(relative);
    if (!rootText || !relativeText)
        return std::nullopt;
    return ContainedPath(*rootText, *relativeText);
}

struct Parsed {
    std::string catalogueBefore;
    std::vector<InstallJournal::Entry> entries;
};

// Lines: the header; "catalogue <fingerprint>"; then per target "restore <mode> <target> <backup>" or
// "remove <target>". A journal that does not read whole is taken as written up to its damage: it was
// written atomically, so that happens only when someone else changed it.
std::optional<Parsed> parse(const std::string &text)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return std::nullopt;
    Parsed parsed;
    if (!std::getline(lines, line) || !line.starts_with("catalogue "))
        return std::nullopt;
    parsed.catalogueBefore = line.substr(10);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        InstallJournal::Entry entry;
        if (kind == "restore") {
            std::string mode;
            fields >> mode;
            const auto target = readPath(fields);
            const auto backup = readPath(fields);
            if (!target || !backup)
                return std::nullopt;
            entry.target = *target;
            entry.backup = *backup;
            entry.mode = static_cast<mode_t>(std::stoul(mode, nullptr, 8) & 07777);
        } else if (kind == "remove") {
            const auto target = readPath(fields);
            if (!target)
                return std::nullopt;
            entry.target = *target;
        } else {
            return std::nullopt;
        }
        parsed.entries.push_back(std::move(entry));
    }
    return parsed;
}

} // namespace

bool InstallJournal::exists() const
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(file_, ec));
}

bool InstallJournal::write(const fs::path &catalogue, const std::vector<Entry> &entries) const
{
    if (sodium_init() < 0)
        return false;
    std::ostringstream text;
    text << kHeader << "\ncatalogue " << fingerprint(catalogue) << "\n";
    for (const Entry &entry : entries) {
        if (entry.backup) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(entry.mode & 07777));
            text << "restore " << mode << " " << pathField(entry.target) << " " << pathField(*entry.backup)
                 << "\n";
        } else {
            text << "remove " << pathField(entry.target) << "\n";
        }
    }
    return bool(replaceFileAtomically(file_, text.str(), 0600));
}

bool InstallJournal::remove() const
{
    std::error_code ec;
    fs::remove(file_, ec);
    syncFolderOf(file_);
    return !exists();
}

InstallJournal::Recovery InstallJournal::recover(const fs::path &catalogue) const
{
    Recovery recovery;
    if (!exists() || sodium_init() < 0)
        return recovery;
    recovery.found = true;
    const auto text = readWholeFile(file_, kMaxJournalBytes);
    const auto parsed = text ? parse(*text) : std::nullopt;
    if (!parsed) {
        // Not a journal this updater wrote: left alone, and the run goes on as if there were none.
        recovery.found = false;
        return recovery;
    }
    recovery.rolledBack = fingerprint(catalogue) == parsed->catalogueBefore;
    std::vector<const ContainedPath *> backups;
    for (auto it = parsed->entries.rbegin(); it != parsed->entries.rend(); ++it) {
        const Entry &entry = *it;
        if (recovery.rolledBack) {
            bool back = true;
            if (entry.backup) {
                std::error_code ec;
                const auto bytes = entry.backup->read(ec);
                // A backup that is gone was put back and deleted by an earlier try.
                if (bytes)
                    back = bool(entry.target.replace(*bytes, entry.mode));
                else
                    back = ec == std::errc::no_such_file_or_directory;
            } else {
                back = !entry.target.remove();
            }
            if (!back) {
                recovery.unrestored.push_back(entry.target.path());
                continue;
            }
        }
        if (entry.backup)
            backups.push_back(&*entry.backup);
    }
    if (!recovery.unrestored.empty())
        return recovery;
    // Nothing is left to put back: the journal goes first, then the backups it named.
    if (!remove())
        return recovery;
    for (const ContainedPath *backup : backups)
        backup->remove();
    return recovery;
}

} // namespace updater
