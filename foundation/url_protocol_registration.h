#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zandrel {

// Makes the program the desktop's handler of a link scheme ("feed", "rss"), the XDG way: a desktop entry
// "zandrel3.desktop" in the user's applications folder lists the schemes as x-scheme-handler MIME types
// and starts the program with the link as its one argument ("<program> %u"); the user's "mimeapps.list"
// names that entry as the default for each scheme. Every other line of "mimeapps.list" is kept as it was.
// Both files are replaced atomically (a temporary file renamed over the old one).
class UrlProtocolRegistration {
public:
    static constexpr const char *kDesktopEntryName = "zandrel3.desktop";

    // The user's own places: $XDG_DATA_HOME/applications, $XDG_CONFIG_HOME/mimeapps.list, and the running
    // program (empty when its path cannot be had).
    UrlProtocolRegistration();
    UrlProtocolRegistration(std::filesystem::path applicationsFolder, std::filesystem::path mimeappsList,
                            std::filesystem::path program);

    // Adds the scheme to the desktop entry (keeping the schemes registered before) and makes the entry the
    // scheme's default. False when the program's path is unknown or unusable, the scheme is not a plain
    // scheme name, or a file could not be written; the failure is logged.
    bool registerScheme(std::string_view scheme) const;

    // True when links of the scheme start this program: the desktop entry starts it and lists the scheme,
    // and it is the scheme's first default in "mimeapps.list".
    bool isRegistered(std::string_view scheme) const;

    const std::filesystem::path &desktopEntryPath() const { return desktopEntry_; }
    const std::filesystem::path &mimeappsListPath() const { return mimeappsList_; }

private:
    std::filesystem::path desktopEntry_;
    std::filesystem::path mimeappsList_;
    std::filesystem::path program_;
};

// The program's registration for the user. The description and the icon index are the names the
// protocols had in the Windows registry; one desktop entry serves every scheme, so they are not stored.
bool registerUrlProtocol(std::string_view scheme, std::string_view description = {}, int iconIndex = 0);
bool isUrlProtocolRegistered(std::string_view scheme);

} // namespace zandrel
