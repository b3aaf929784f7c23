#pragma once
// The tray icon as the desktops of today show it: a StatusNotifierItem on the session bus, registered
// with the org.kde.StatusNotifierWatcher, with its icon as pixmaps (and as a theme name where the
// installed theme has the picture), a tool tip, Activate for the default
// command and a context menu exported through com.canonical.dbusmenu. Registered again whenever the
// watcher appears anew (the panel restarted). GDBus (GIO) only, no toolkit: everything runs on the thread
// whose main context was current at creation, which the toolkit's main loop runs; no exception leaves a
// bus callback.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb; // network byte order, row by row (tray_rules.h)
};

// One entry of the context menu; id 0 is a separator.
struct TrayMenuEntry {
    int id = 0;
    std::string label; // the program's label, "&" marking the mnemonic
    bool enabled = true;
};

class StatusNotifierItem {
public:
    struct Callbacks {
        std::function<void()> activate;                   // the user activated the icon (clicked it)
        std::function<void(int id)> menuItemChosen;       // an entry of the context menu was chosen
        std::function<void(bool present)> watcherChanged; // the watcher (the panel) went away or came back
    };

    // The item on the session bus, or null when there is no session bus or no watcher on it (then no
    // desktop shows such items).
    static std::unique_ptr<StatusNotifierItem> create(const std::string &id, const std::string &title,
                                                      Callbacks callbacks);
    ~StatusNotifierItem();

    StatusNotifierItem(const StatusNotifierItem &) = delete;
    StatusNotifierItem &operator=(const StatusNotifierItem &) = delete;

    // The pictures, and the name of the same picture in the installed icon theme (empty: none), which a
    // panel may prefer so that the icon follows the theme.
    void setIcon(std::vector<TrayPixmap> pixmaps, std::string iconName = {});
    void setToolTip(const std::string &text);
    // "Active" shows the item, "Passive" asks the desktop to hide it.
    void setVisible(bool visible);
    void setMenu(std::vector<TrayMenuEntry> entries);
    // Gives up the item's name, so that the watcher drops the item and a panel shows it no more; add()
    // takes the name again and registers anew (a panel then shows the item at the end of its row).
    void remove();
    bool add();

    // The name the item owns on the bus; how many times the watcher accepted it.
    const std::string &busName() const;
    // Whether a watcher is on the bus now, so that a panel shows the item.
    bool watcherPresent() const;
    int registrations() const;

    struct State;

private:
    explicit StatusNotifierItem(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
