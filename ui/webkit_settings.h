#pragma once
// Settings of the web engine behind a wxWebView that wx does not expose, set through WebKitGTK's own
// calls (wx on GTK shows its web views with WebKitGTK).

#include <optional>
#include <string>

class wxWebView;

// Turns off the script markup of the pages the view shows (script elements and on* attributes are
// dropped while parsing) and the opening of windows by scripts; scripts that the program itself runs in
// the page still work. True when the engine confirms the change.
bool disablePageScripts(wxWebView &view);

// Makes the view jump to where it is scrolled instead of gliding there. A glide lays out every part of the
// page it passes; where those parts were given an estimated height while off screen, the page's end then
// moves away from the place the glide set out for, and the End key would stop short of it.
void scrollWithoutGliding(wxWebView &view);

// Makes the web engine's network session behind the view go through the proxy at that address
// ("http://host:3128", "socks5://user:pw@host:1080"), or follow the system's proxy settings when there is
// none. The session is shared by the program's web views. True when the engine took the setting.
bool setWebProxy(wxWebView &view, const std::optional<std::string> &proxyUri);

// While it lives, a web view made (the program's first) gives the web engine's shared context its data
// and cache folders inside the program's own ($XDG_DATA_HOME/Zandrel/webkit and
// $XDG_CACHE_HOME/Zandrel/webkit, mode 0700) rather than folders of its own beside them. The engine names
// those folders after the program's name when its first view is made; the name is changed for that
// moment only.
class WebEngineFolderScope {
public:
    WebEngineFolderScope();
    ~WebEngineFolderScope();
    WebEngineFolderScope(const WebEngineFolderScope &) = delete;
    WebEngineFolderScope &operator=(const WebEngineFolderScope &) = delete;

private:
    std::optional<std::string> programName_;
};
