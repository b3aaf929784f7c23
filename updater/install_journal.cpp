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

// A path the journal names, accepted only below one of `folders`, and rebuilt from that folder: nothing
// on the way from the folder to the file is taken from the journal as a root, so a link there is never
// followed.
std::optional<ContainedPath> containedIn(const ContainedPath &path, const std::vector<fs::path> &folders)
{
    const fs::path root = path.root().lexically_normal();
    if (!root.is_absolute() || path.relative().empty() || path.relative().has_root_path())
        return std::nullopt;
    for (const auto &part : path.relative())
        if (part == "..")
            return std::nullopt;
    for (const fs::path &folder : folders) {
        const fs::path below = root.lexically_relative(folder.lexically_normal());
        if (below.empty() || *below.begin() == "..")
            continue;
        const fs::path relative = below == "." ? path.relative() : below / path.relative();
        const ContainedPath rebuilt(folder, relative);
        if (rebuilt.path().lexically_normal() == path.path().lexically_normal())
            return rebuilt;
    }
    return std::nullopt;
}

// A file mode as the journal writes it: one to four octal digits.
std::optional<mode_t> readMode(const std::string &text)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("01234567") != std::string::npos)
        return std::nullopt;
    return static_cast<mode_t>(std::stoul(text, nullptr, 8) & 07777);
}

std::optional<InstallJournal::Entry> readEntry(const std::string &line,
                                               const InstallJournal::Folders &folders)
{
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    InstallJournal::Entry entry;
    std::optional<ContainedPath> target;
    if (kind == "restore") {
        std::string modeText;
        fields >> modeText;
        const auto mode = readMode(modeText);
        target = readPath(fields);
        const auto backup = readPath(fields);
        if (!mode || !target || !backup)
            return std::nullopt;
        entry.backup = containedIn(*backup, {folders.backup});
        if (!entry.backup)
            return std::nullopt;
        entry.mode = *mode;
    } else if (kind == "remove") {
        target = readPath(fields);
        if (!target)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    std::string rest;
    if (fields >> rest)
        return std::nullopt;
    const auto contained = containedIn(*target, folders.install);
    if (!contained)
        return std::nullopt;
    entry.target = *contained;
    return entry;
}

// Lines: the header; "catalogue <fingerprint>"; then per target "restore <mode> <target> <backup>" or
// "remove <target>". It was written atomically by this updater, so a journal that does not read whole, or
// names anything outside the folders it may name, was changed by someone else: none of it is followed.
std::optional<Parsed> parse(const std::string &text, const InstallJournal::Folders &folders)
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
        auto entry = readEntry(line, folders);
        if (!entry)
            return std::nullopt;
        parsed.entries.push_back(std::move(*entry));
    }
    return parsed;
}

// The free name beside the journal that a damaged one is renamed to.
fs::path setAsideName(const fs::path &file)
{
    std::error_code ec;
    fs::path name = file.string() + ".damaged";
    for (int number = 2; fs::exists(fs::symlink_status(name, ec)); ++number)
        name = file.string() + ".damaged-" + std::to_string(number);
    return name;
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

InstallJournal::Recovery InstallJournal::recover(const fs::path &catalogue, const Folders &folders) const
{
    Recovery recovery;
    if (!exists() || sodium_init() < 0)
        return recovery;
    recovery.found = true;
    const auto text = readWholeFile(file_, kMaxJournalBytes);
    const auto parsed = text ? parse(*text, folders) : std::nullopt;
    if (!parsed) {
        // Not followed, and moved out of the way so that the next runs are not held up by it; the backups
        // it may name stay where they are.
        recovery.damaged = true;
        const fs::path aside = setAsideName(file_);
        std::error_code ec;
        fs::rename(file_, aside, ec);
        if (!ec) {
            syncFolderOf(file_);
            recovery.setAsideAs = aside;
        }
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
