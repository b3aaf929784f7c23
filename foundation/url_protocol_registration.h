#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

// Makes the program the desktop's handler of a link scheme ("feed", "rss"), the XDG way: the desktop entry
// "org.example.zandrel.zandrel3.desktop" lists the schemes as x-scheme-handler MIME types and starts the
// program with the link as its one argument ("<program> %u"); the user's "mimeapps.list" names that entry as
// the default for each scheme. Every other line of "mimeapps.list" is kept as it was.
//
// Only what differs from the installation is written. An installed program has its entry in a system
// applications folder (XDG_DATA_DIRS) that lists the schemes: then the default in "mimeapps.list" is all
// the user gets, and a user copy of the entry left by an earlier registration is removed, since it would
// shadow the installed one and outlive an uninstall. A program without such an entry (a build folder)
// gets a user entry with TryExec, which the desktop hides once the program is gone. Files are replaced
// atomically (a temporary file renamed over the old one).
class UrlProtocolRegistration {
public:
    static constexpr const char *kDesktopEntryName = "org.example.zandrel.zandrel3.desktop";
    // The entry's name before it was named after the program's application id.
    static constexpr const char *kOlderDesktopEntryName = "zandrel3.desktop";

    // The user's own places: $XDG_DATA_HOME/applications, $XDG_CONFIG_HOME/mimeapps.list, the running
    // program (empty when its path cannot be had) and the system's applications folders.
    UrlProtocolRegistration();
    // installedFolders: the applications folders an installed entry is looked for in, in order.
    UrlProtocolRegistration(const std::filesystem::path &applicationsFolder,
                            std::filesystem::path mimeappsList, std::filesystem::path program,
                            std::vector<std::filesystem::path> installedFolders = {});

    // Adds the scheme to the desktop entry (keeping the schemes registered before) and makes the entry the
    // scheme's default. False when the program's path is unknown or unusable, the scheme is not a plain
    // scheme name, or a file could not be written; the failure is logged. A registration made under the
    // entry's older name is carried over: the user's older entry that starts this program goes (the
    // schemes it listed are listed by the entry now), and the lines of "mimeapps.list" that name it for
    // a scheme the entry serves name the entry instead.
    bool registerScheme(std::string_view scheme) const;

    // Registers again every scheme whose default in "mimeapps.list" is the entry under its older name, so
    // that a user's choice made before the entry was renamed keeps working; not when the older entry the
    // desktop finds starts another program. True when there was none or each was registered.
    bool carryOverOlderEntry() const;

    // True when links of the scheme start this program: the entry the desktop finds (the user's, else the
    // installed one) starts it and lists the scheme, and it is the scheme's first default in
    // "mimeapps.list".
    bool isRegistered(std::string_view scheme) const;

    const std::filesystem::path &desktopEntryPath() const { return desktopEntry_; }
    const std::filesystem::path &mimeappsListPath() const { return mimeappsList_; }

private:
    std::optional<std::string> installedEntry() const;
    // Whether the entry under the older name starts this program; when it is gone, whether the entry
    // under the name now does.
    bool olderNameIsOurs(const std::string &exec) const;
    bool installedEntryServes(const std::string &scheme, const std::string &exec) const;

    std::filesystem::path desktopEntry_;
    std::filesystem::path olderDesktopEntry_;
    std::filesystem::path mimeappsList_;
    std::filesystem::path program_;
    std::vector<std::filesystem::path> installedFolders_;
};

// The program's registration for the user. The description and the icon index are the names the
// protocols had in the Windows registry; one desktop entry serves every scheme, so they are not stored.
bool registerUrlProtocol(std::string_view scheme, std::string_view description = {}, int iconIndex = 0);
bool isUrlProtocolRegistered(std::string_view scheme);
// Carries the user's registrations made under the entry's older name over to its name now (at start).
bool carryOverUrlProtocolRegistration();

} // namespace zandrel
