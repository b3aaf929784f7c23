#include "foundation/url_protocol_registration.h"

#include "foundation/log_file.h"
#include "platform/xdg_paths.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zandrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSchemeHandlerPrefix = "x-scheme-handler/";
constexpr std::string_view kDefaultsGroup = "[Default Applications]";

bool isSchemeName(std::string_view scheme)
{
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme.front())))
        return false;
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (std::isalnum(u) && u < 0x80) || c == '+' || c == '-' || c == '.';
    });
}

std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// The whole of a regular file; nothing for a missing or unreadable file or anything that is not a file.
std::optional<std::string> readWhole(const fs::path &path)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof())
        return std::nullopt;
    return text.str();
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// The key of a "key=value" line, trimmed; empty for anything else.
std::string keyOf(const std::string &line)
{
    const auto equals = line.find('=');
    if (equals == std::string::npos || trim(line).starts_with('#'))
        return {};
    return trim(std::string_view(line).substr(0, equals));
}

std::string valueOf(const std::string &line)
{
    const auto equals = line.find('=');
    return equals == std::string::npos ? std::string() : trim(std::string_view(line).substr(equals + 1));
}

std::vector<std::string> splitList(const std::string &value)
{
    std::vector<std::string> items;
    std::istringstream in(value);
    for (std::string item; std::getline(in, item, ';');) {
        item = trim(item);
        if (!item.empty())
            items.push_back(item);
    }
    return items;
}

// One argument of an Exec line: quoted, with the characters the quoting reserves escaped by a backslash,
// then every backslash doubled again because the whole value is itself an escaped string, and "%" doubled
// because a single one starts a field code. Nothing when the argument holds a control character, which
// an Exec line cannot carry.
std::optional<std::string> execArgument(const std::string &argument)
{
    std::string quoted = "\"";
    for (const char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        quoted += c;
        if (c == '%')
            quoted += '%';
    }
    return quoted + "\"";
}

std::optional<std::string> execLine(const fs::path &program)
{
    if (program.empty() || !program.is_absolute())
        return std::nullopt;
    const auto argument = execArgument(program.string());
    if (!argument)
        return std::nullopt;
    return *argument + " %u";
}

// The schemes a desktop entry lists as x-scheme-handler types.
std::set<std::string> listedSchemes(const std::string &entry)
{
    std::set<std::string> schemes;
    for (const auto &line : splitLines(entry)) {
        if (keyOf(line) != "MimeType")
            continue;
        for (const auto &type : splitList(valueOf(line))) {
            if (type.starts_with(kSchemeHandlerPrefix))
                schemes.insert(type.substr(kSchemeHandlerPrefix.size()));
        }
    }
    return schemes;
}

// The program's (absolute) path as a desktop entry's string value (TryExec): a backslash is escaped.
std::string stringValue(const fs::path &program)
{
    std::string value;
    for (const char c : program.string())
        value += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return value;
}

std::string desktopEntry(const std::string &exec, const fs::path &program,
                         const std::set<std::string> &schemes)
{
    std::string mimeTypes;
    for (const auto &scheme : schemes)
        mimeTypes += std::string(kSchemeHandlerPrefix) + scheme + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Zandrel\n"
           "GenericName=Feed Reader\n"
           "Comment=Feed reader and news ticker\n"
           "Exec=" +
           exec +
           "\n"
           // A build that is moved or deleted takes its launcher with it: the desktop hides an entry
           // whose TryExec is gone.
           "TryExec=" +
           stringValue(program) +
           "\n"
           "Icon=zandrel3\n"
           "Terminal=false\n"
           "Categories=Network;Feed;\n"
           "MimeType=" +
           mimeTypes + "\n";
}

// "mimeapps.list" with the scheme's default set to the entry: an existing line for the scheme in the
// defaults group is replaced (later duplicates dropped), else one is added at the end of that group, else
// the group is added at the end. Every other line stays as it was.
std::string withDefault(const std::string &list, const std::string &key, const std::string &entryName)
{
    const std::string line = key + "=" + entryName + ";";
    std::vector<std::string> lines = splitLines(list);

    auto group = std::find_if(lines.begin(), lines.end(),
                              [](const std::string &l) { return trim(l) == kDefaultsGroup; });
    if (group == lines.end()) {
        if (!lines.empty() && !trim(lines.back()).empty())
            lines.push_back("");
        lines.push_back(std::string(kDefaultsGroup));
        lines.push_back(line);
    } else {
        const auto begin = group + 1;
        const auto end =
            std::find_if(begin, lines.end(), [](const std::string &l) { return trim(l).starts_with('['); });
        bool replaced = false;
        std::vector<std::string> rebuilt(lines.begin(), begin);
        for (auto it = begin; it != end; ++it) {
            if (keyOf(*it) == key) {
                if (!replaced)
                    rebuilt.push_back(line);
                replaced = true;
                continue;
            }
            rebuilt.push_back(*it);
        }
        if (!replaced) {
            // After the group's last non-blank line, so a blank line before the next group stays.
            std::size_t insertAt = rebuilt.size();
            while (insertAt > static_cast<std::size_t>(begin - lines.begin()) &&
                   trim(rebuilt[insertAt - 1]).empty())
                --insertAt;
            rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
        }
        rebuilt.insert(rebuilt.end(), end, lines.end());
        lines = std::move(rebuilt);
    }

    std::string text;
    for (const auto &l : lines)
        text += l + "\n";
    return text;
}

// "mimeapps.list" with the older name of the entry replaced by its name now wherever a scheme handler line
// of a served scheme names it, in any group (the defaults, the added associations); a name listed twice
// is kept once, where it came first. Every other line stays as it was.
std::string withEntryRenamed(const std::string &list, const std::set<std::string> &schemes,
                             std::string_view olderName, std::string_view name)
{
    std::string text;
    for (const auto &line : splitLines(list)) {
        const std::string key = keyOf(line);
        if (!key.starts_with(kSchemeHandlerPrefix) ||
            !schemes.contains(lowerAscii(key.substr(kSchemeHandlerPrefix.size())))) {
            text += line + "\n";
            continue;
        }
        std::vector<std::string> handlers = splitList(valueOf(line));
        if (std::find(handlers.begin(), handlers.end(), olderName) == handlers.end()) {
            text += line + "\n";
            continue;
        }
        std::string value;
        std::set<std::string> listed;
        for (std::string &handler : handlers) {
            if (handler == olderName)
                handler = name;
            if (listed.insert(handler).second)
                value += handler + ";";
        }
        text += key + "=" + value + "\n";
    }
    return text;
}

// The schemes whose default handler in "mimeapps.list" (the first one named in the defaults group) is
// the entry of that name.
std::set<std::string> schemesDefaultingTo(const std::string &list, std::string_view entryName)
{
    std::set<std::string> schemes;
    bool inDefaults = false;
    for (const auto &line : splitLines(list)) {
        const std::string trimmed = trim(line);
        if (trimmed.starts_with('[')) {
            inDefaults = trimmed == kDefaultsGroup;
            continue;
        }
        const std::string key = keyOf(line);
        if (!inDefaults || !key.starts_with(kSchemeHandlerPrefix))
            continue;
        const auto handlers = splitList(valueOf(line));
        if (!handlers.empty() && handlers.front() == entryName)
            schemes.insert(lowerAscii(key.substr(kSchemeHandlerPrefix.size())));
    }
    return schemes;
}

// Writes the file through a temporary file in the same folder renamed over it, so a reader sees the old
// or the new contents, never a part. The folder is created when missing. errno of the failure, or 0.
int replaceFile(const fs::path &path, const std::string &contents, mode_t mode)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec)
        return ec.value();
    std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return errno;
    int error = 0;
    for (std::size_t done = 0; done < contents.size() && error == 0;) {
        const ssize_t written = ::write(fd, contents.data() + done, contents.size() - done);
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0)
            done += static_cast<std::size_t>(written);
    }
    if (error == 0 && ::fchmod(fd, mode) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(temporary.c_str());
    return error;
}

// "mimeapps.list" is often a link into a collection of dot files: write where it points, and keep the
// mode it has.
fs::path resolvedTarget(const fs::path &path, mode_t &mode)
{
    mode = 0644;
    std::error_code ec;
    const fs::path target = fs::is_symlink(path, ec) ? fs::canonical(path, ec) : path;
    const fs::path chosen = ec ? path : target;
    struct stat info {};
    if (::stat(chosen.c_str(), &info) == 0)
        mode = info.st_mode & 07777;
    return chosen;
}

void logFailure(const fs::path &path, int error)
{
    if (LogFile *log = LogFile::instance()) {
        log->logError("Registration update failed for file '%s' (error %d)", path.string(), error);
        errno = error;
        log->logSysError();
    }
}

bool startsProgram(const std::string &entry, const std::string &exec)
{
    const auto lines = splitLines(entry);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return keyOf(line) == "Exec" && valueOf(line) == exec;
    });
}

bool hasTryExec(const std::string &entry)
{
    const auto lines = splitLines(entry);
    return std::any_of(lines.begin(), lines.end(),
                       [](const std::string &line) { return keyOf(line) == "TryExec"; });
}

std::vector<fs::path> installedApplicationsFolders()
{
    std::vector<fs::path> folders;
    for (const fs::path &data : platform::dataDirs())
        folders.push_back(data / "applications");
    return folders;
}

fs::path runningProgram()
{
    std::error_code ec;
    fs::path program = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : program;
}

} // namespace

UrlProtocolRegistration::UrlProtocolRegistration()
    : UrlProtocolRegistration(platform::dataHome() / "applications", platform::configHome() / "mimeapps.list",
                              runningProgram(), installedApplicationsFolders())
{
}

UrlProtocolRegistration::UrlProtocolRegistration(const fs::path &applicationsFolder, fs::path mimeappsList,
                                                 fs::path program, std::vector<fs::path> installedFolders)
    : desktopEntry_(applicationsFolder / kDesktopEntryName),
      olderDesktopEntry_(applicationsFolder / kOlderDesktopEntryName), mimeappsList_(std::move(mimeappsList)),
      program_(std::move(program)), installedFolders_(std::move(installedFolders))
{
}

std::optional<std::string> UrlProtocolRegistration::installedEntry() const
{
    // The first folder that has the entry decides, as it does for the desktop. The user's own folder is
    // not an installation's here (a prefix of ~/.local puts its entry there): its entry is the user's.
    std::error_code ec;
    for (const fs::path &folder : installedFolders_) {
        const fs::path entryPath = folder / kDesktopEntryName;
        if (fs::equivalent(entryPath, desktopEntry_, ec))
            continue;
        if (auto entry = readWhole(entryPath))
            return entry;
    }
    return std::nullopt;
}

bool UrlProtocolRegistration::olderNameIsOurs(const std::string &exec) const
{
    // The entry the desktop finds under the older name (the user's, else an installed one) decides. A
    // default naming an entry that is gone was this program's when the entry found under the name now
    // starts it (a package that renamed its entry): another copy of the program (a build folder) takes
    // over no default of an installed one.
    std::optional<std::string> entry = readWhole(olderDesktopEntry_);
    for (auto folder = installedFolders_.begin(); !entry && folder != installedFolders_.end(); ++folder)
        entry = readWhole(*folder / kOlderDesktopEntryName);
    if (!entry)
        entry = readWhole(desktopEntry_);
    if (!entry)
        entry = installedEntry();
    return entry && startsProgram(*entry, exec);
}

bool UrlProtocolRegistration::installedEntryServes(const std::string &scheme, const std::string &exec) const
{
    const auto entry = installedEntry();
    return entry && startsProgram(*entry, exec) && listedSchemes(*entry).contains(scheme);
}

bool UrlProtocolRegistration::registerScheme(std::string_view scheme) const
{
    const auto exec = execLine(program_);
    if (!exec || !isSchemeName(scheme))
        return false;
    const std::string name = lowerAscii(scheme);

    // The user's entry under its older name, written by an earlier registration of this program: the
    // schemes it served are served by the entry now, and it goes (two entries would list the program twice).
    const std::optional<std::string> olderEntry = readWhole(olderDesktopEntry_);
    const bool olderIsOurs = olderEntry && startsProgram(*olderEntry, *exec);
    std::set<std::string> wanted = olderIsOurs ? listedSchemes(*olderEntry) : std::set<std::string>{};
    wanted.insert(name);

    const std::optional<std::string> userEntry = readWhole(desktopEntry_);
    const std::set<std::string> userSchemes = listedSchemes(userEntry.value_or(""));
    std::set<std::string> served;
    if (installedEntryServes(name, *exec) && (!userEntry || startsProgram(*userEntry, *exec))) {
        // The installed entry already starts this program for the scheme: only the default is the user's
        // to set. A user copy of it (from an earlier registration) would shadow it and outlive an
        // uninstall, so it goes.
        std::error_code ec;
        if (userEntry && !fs::remove(desktopEntry_, ec)) {
            logFailure(desktopEntry_, ec.value());
            return false;
        }
        served = listedSchemes(installedEntry().value_or(""));
    } else if (userEntry && startsProgram(*userEntry, *exec) && hasTryExec(*userEntry) &&
               std::includes(userSchemes.begin(), userSchemes.end(), wanted.begin(), wanted.end())) {
        // A user entry that already starts this program for the schemes (and hides itself without it),
        // such as the one an installation into ~/.local made, is kept as it is.
        served = userSchemes;
    } else {
        served = userSchemes;
        served.insert(wanted.begin(), wanted.end());
        if (const int error = replaceFile(desktopEntry_, desktopEntry(*exec, program_, served), 0644);
            error != 0) {
            logFailure(desktopEntry_, error);
            return false;
        }
    }
    if (olderIsOurs) {
        std::error_code ec;
        if (!fs::remove(olderDesktopEntry_, ec) && ec) {
            logFailure(olderDesktopEntry_, ec.value());
            return false;
        }
    }

    mode_t mode = 0644;
    const fs::path list = resolvedTarget(mimeappsList_, mode);
    const std::optional<std::string> old = readWhole(list);
    std::error_code ec;
    if (!old && fs::symlink_status(list, ec).type() != fs::file_type::not_found) {
        // Something is there that cannot be read as a list: replacing it would lose the user's lines.
        logFailure(list, EACCES);
        return false;
    }
    std::string updated =
        withDefault(old.value_or(""), std::string(kSchemeHandlerPrefix) + name, kDesktopEntryName);
    // Defaults and associations that name this program's older entry for a scheme the entry serves name
    // the entry.
    if (olderNameIsOurs(*exec))
        updated = withEntryRenamed(updated, served, kOlderDesktopEntryName, kDesktopEntryName);
    if (updated == old)
        return true;
    if (const int error = replaceFile(list, updated, mode); error != 0) {
        logFailure(list, error);
        return false;
    }
    return true;
}

bool UrlProtocolRegistration::carryOverOlderEntry() const
{
    const auto exec = execLine(program_);
    if (!exec || !olderNameIsOurs(*exec))
        return true;
    mode_t mode = 0;
    const std::optional<std::string> list = readWhole(resolvedTarget(mimeappsList_, mode));
    bool carried = true;
    for (const std::string &scheme : schemesDefaultingTo(list.value_or(""), kOlderDesktopEntryName))
        carried = registerScheme(scheme) && carried;
    return carried;
}

bool UrlProtocolRegistration::isRegistered(std::string_view scheme) const
{
    const auto exec = execLine(program_);
    if (!exec || !isSchemeName(scheme))
        return false;
    // The user's entry shadows an installed one of the same name.
    auto entry = readWhole(desktopEntry_);
    if (!entry)
        entry = installedEntry();
    const std::string name = lowerAscii(scheme);
    if (!entry || !startsProgram(*entry, *exec) || !listedSchemes(*entry).contains(name))
        return false;

    mode_t mode = 0;
    const auto list = readWhole(resolvedTarget(mimeappsList_, mode));
    if (!list)
        return false;
    const std::string key = std::string(kSchemeHandlerPrefix) + name;
    bool inDefaults = false;
    for (const auto &line : splitLines(*list)) {
        const std::string trimmed = trim(line);
        if (trimmed.starts_with('['))
            inDefaults = trimmed == kDefaultsGroup;
        else if (inDefaults && keyOf(line) == key) {
            const auto handlers = splitList(valueOf(line));
            return !handlers.empty() && handlers.front() == kDesktopEntryName;
        }
    }
    return false;
}

bool registerUrlProtocol(std::string_view scheme, std::string_view, int)
{
    return UrlProtocolRegistration().registerScheme(scheme);
}

bool carryOverUrlProtocolRegistration()
{
    return UrlProtocolRegistration().carryOverOlderEntry();
}

bool isUrlProtocolRegistered(std::string_view scheme)
{
    return UrlProtocolRegistration().isRegistered(scheme);
}

} // namespace zandrel
