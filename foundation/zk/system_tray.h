#pragma once
// The program's icon in the desktop's tray: its picture, its tool tip, a context menu, and the default
// command for a click (or double click) on it. The back end is chosen when the icon is created:
//   1. a StatusNotifierItem on the session bus, where a StatusNotifierWatcher runs (the panels of KDE,
//      XFCE, Cinnamon, MATE, and GNOME with the usual extension, on X11 and Wayland);
//   2. else wxTaskBarIcon, where an XEmbed system tray exists;
//   3. else none: no icon, and isAvailable() is false, so the program never hides its window into a tray
//      that is not there.
// Menu commands and the default command reach the target window as posted wxEVT_MENU events with the
// entry's id. Balloons, animation and flying a window into the tray are not part of it: the program uses
// none of them.
#include "foundation/zk/status_notifier_item.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxTaskBarIcon;
class wxWindow;

class CSystemTray {
public:
    enum class Backend { none, statusNotifierItem, taskBarIcon };

    CSystemTray();
    ~CSystemTray();

    CSystemTray(const CSystemTray &) = delete;
    CSystemTray &operator=(const CSystemTray &) = delete;

    // Shows the icon (unless hidden) with its picture (an SVG document), tool tip (cut to 127 characters)
    // and menu (ids as the target's command events carry them; 0 is a separator). The first entry is the
    // default command. True when the tray object is set up, whether or not a desktop shows it: see
    // isAvailable. `id` names the item on the bus. `iconThemeName` is the picture's name in the installed
    // icon theme, when it has it: the bus item offers it beside the pixmaps, so that a panel can follow the
    // theme.
    bool Create(wxWindow *target, const std::string &id, std::string_view tooltip, std::string_view iconSvg,
                std::vector<TrayMenuEntry> menu, bool hidden = false, std::string_view iconThemeName = {});

    // A tray shows (or can show) the icon.
    bool isAvailable() const { return backend_ != Backend::none; }
    // A tray shows the icon now: one is there, the icon is not hidden, and on the bus the panel's
    // watcher has not gone away.
    bool isShown() const;
    // Told when the bus's panel goes away or comes back (true: the icon shows again).
    void setAvailabilityChanged(std::function<void(bool shows)> changed)
    {
        availabilityChanged_ = std::move(changed);
    }
    Backend GetBackend() const { return backend_; }

    // The operations answer false and change nothing when no tray is available.
    bool SetIcon(std::string_view svg, std::string_view themeName = {});
    bool SetTooltipText(std::string_view text);
    std::string GetTooltipText() const;
    bool HideIcon();
    bool ShowIcon();
    bool IsHidden() const { return hidden_; }

    // The window that receives the commands; none: the application's top window.
    void SetTargetWnd(wxWindow *target) { target_ = target; }
    wxWindow *GetTargetWnd() const;

    // The entry used for a click: by position in the menu, or the command id itself.
    bool SetMenuDefaultItem(unsigned item, bool byPosition);
    // The command a click sends; 0 when there is none.
    int GetDefaultCommand() const;

    // The bus item when that back end is in use (tests look at it); null otherwise.
    const StatusNotifierItem *GetStatusNotifierItem() const { return item_.get(); }

    // What a click on the icon and a chosen menu entry do (the back ends call them).
    void Activate();
    void PostCommand(int id);

private:
    class TaskBarIcon;
    friend class TaskBarIcon;
    bool applyIcon();

    Backend backend_ = Backend::none;
    wxWindow *target_ = nullptr;
    std::string tooltip_;
    std::string iconSvg_;
    std::string iconName_;
    std::vector<TrayMenuEntry> menu_;
    unsigned defaultItem_ = 0;
    bool defaultByPosition_ = true;
    bool hidden_ = false;
    std::function<void(bool)> availabilityChanged_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<TaskBarIcon> taskBarIcon_;
};
