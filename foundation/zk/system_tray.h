#pragma once
// The program's icon in the desktop's tray: its picture, its tool tip, a context menu, and the default
// command for a click (or double click) on it. The back end is chosen when the icon is created:
//   1. a StatusNotifierItem on the session bus, where a StatusNotifierWatcher runs (the panels of KDE,
//      XFCE, Cinnamon, MATE, and GNOME with the usual extension, on X11 and Wayland);
//   2. else wxTaskBarIcon, where an XEmbed system tray exists;
//   3. else none: no icon, and isAvailable() is false, so the program never hides its window into a tray
//      that is not there.
// Menu commands and the default command reach the target window as posted wxEVT_MENU events with the
// entry's id. Balloons are desktop notifications (desktop_notifier.h), whether or not a tray shows the
// icon. An animation shows a list of pictures in turn on a timer and puts the icon back when it ends.
// Flying a window into the tray and giving the icon the keyboard focus have no counterpart on these
// desktops.
#include "foundation/tray_rules.h"
#include "foundation/zk/status_notifier_item.h"

#include <wx/event.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class wxTaskBarIcon;
class wxWindow;
class DesktopNotifier;

// A click on the icon as the notification window receives it (when one is set): the event's id is the
// callback message, its int the mouse message (kTrayDoubleClick). Handing the event to
// CSystemTray::OnTrayNotification does what a click does.
wxDECLARE_EVENT(EVT_TRAY_NOTIFY, wxCommandEvent);
inline constexpr int kTrayDoubleClick = 0x0203;

// The balloon that Create shows at once: none when the text is empty.
struct TrayBalloon {
    std::string text;
    std::string title;
    unsigned iconFlags = kBalloonIconNone;
    unsigned seconds = 10;
};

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
                std::vector<TrayMenuEntry> menu, bool hidden = false, std::string_view iconThemeName = {},
                const TrayBalloon &balloon = {});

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
    // A picture of the icon theme by name, and the standard pictures of message boxes.
    enum class StandardIcon { application, information, warning, error, question };
    bool SetStandardIcon(std::string_view themeName);
    bool SetStandardIcon(StandardIcon icon);

    // Takes the icon out of the tray and puts it back (a tray shows an item put back at its end, which is
    // what MoveToRight does). False when no tray is available.
    bool RemoveIcon();
    bool AddIcon();
    bool MoveToRight();
    bool IsRemoved() const { return removed_; }

    // A desktop notification from the icon: text (255 characters at most), title (63), icon flags
    // (kBalloonIcon...), seconds shown. False, with one line in the log, when no notification service
    // answers.
    bool ShowBalloon(std::string_view text, std::string_view title = {},
                     unsigned iconFlags = kBalloonIconNone, unsigned seconds = 10);

    // The pictures of an animation (SVG documents); false when the list is empty or a picture cannot be
    // read. Replaces the previous list (stopping an animation of it).
    bool SetIconList(const std::vector<std::string> &svgFrames);
    // Shows the pictures in turn every `delayMs`, for `seconds` (0: until stopped), then the icon shown
    // before. False without pictures or tray.
    bool Animate(unsigned delayMs, unsigned seconds = 0);
    bool StepAnimation();
    bool StopAnimation();
    bool IsAnimating() const;
    int GetAnimationFrame() const { return frame_; }

    // The window told of each click on the icon (EVT_TRAY_NOTIFY), and the id its events carry; without
    // one the tray handles the click itself.
    bool SetNotificationWnd(wxWindow *window);
    wxWindow *GetNotificationWnd() const { return notificationWnd_; }
    bool SetCallbackMessage(int message);
    int GetCallbackMessage() const { return callbackMessage_; }
    // What a click does, for the notification window to call: a double click sends the default command.
    bool OnTrayNotification(const wxCommandEvent &event);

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
    class AnimationTimer;
    bool applyIcon();
    void showFrame(std::size_t frame);
    void onAnimationTimer();

    Backend backend_ = Backend::none;
    wxWindow *target_ = nullptr;
    std::string tooltip_;
    std::string iconSvg_;
    std::string iconName_;
    std::vector<TrayMenuEntry> menu_;
    unsigned defaultItem_ = 0;
    bool defaultByPosition_ = true;
    bool hidden_ = false;
    bool removed_ = true;
    std::function<void(bool)> availabilityChanged_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::unique_ptr<TaskBarIcon> taskBarIcon_;
    std::unique_ptr<DesktopNotifier> notifier_;
    wxWindow *notificationWnd_ = nullptr;
    int callbackMessage_ = 0;

    // The animation: its pictures, the frame shown, when it started and for how long, and the icon it
    // puts back.
    std::vector<std::string> frames_;
    std::vector<std::vector<TrayPixmap>> framePixmaps_;
    int frame_ = 0;
    std::chrono::steady_clock::time_point animationStart_;
    unsigned animationSeconds_ = 0;
    std::string savedSvg_;
    std::string savedName_;
    std::unique_ptr<AnimationTimer> timer_;
};
