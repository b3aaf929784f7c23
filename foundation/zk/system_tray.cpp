/*
 * Implements the tray icon declared in system_tray.h on top of the bus item or wxTaskBarIcon,
 * whichever Create finds first. The picture, tool tip, menu and the hidden and removed flags are
 * kept in members, so applyIcon can push the current icon again to whichever back end is in use.
 * Clicks and menu choices from both back ends end in Activate and PostCommand, which queue
 * wxEVT_MENU events to the target window rather than calling it directly. An animation renders its
 * frames up front, saves the icon in use, steps on a timer and puts the saved icon back when it
 * stops.
 */
#include "foundation/zk/system_tray.h"

#include "foundation/tray_rules.h"
#include "foundation/zk/desktop_notifier.h"
#include "foundation/zk/wx_text.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/timer.h>
#include <wx/window.h>

wxDEFINE_EVENT(EVT_TRAY_NOTIFY, wxCommandEvent);

namespace {

// An empty document gives an empty bundle, which pixmapsFromBundle turns into no pixmaps; 24×24 is
// the bundle's default size.
wxBitmapBundle bundleFromSvg(std::string_view svg)
{
    if (svg.empty())
        return {};
    return wxBitmapBundle::FromSVG(reinterpret_cast<const wxByte *>(svg.data()), svg.size(), wxSize(24, 24));
}

// The picture of the icon theme, at the sizes of a tray.
wxBitmapBundle bundleFromTheme(std::string_view name)
{
    // SetStandardIcon relies on the result's IsOk to reject a name the theme lacks.
    return wxArtProvider::GetBitmapBundle(toWxText(name), wxART_OTHER, wxSize(24, 24));
}

// The sizes panels ask for most; the panel scales from the nearest.
std::vector<TrayPixmap> pixmapsFromBundle(const wxBitmapBundle &bundle)
{
    std::vector<TrayPixmap> pixmaps;
    if (!bundle.IsOk())
        return pixmaps;
    // A size whose image cannot be made is skipped, so the list may hold fewer than these six
    // pixmaps, or none.
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const wxImage image = bundle.GetBitmap(wxSize(size, size)).ConvertToImage();
        if (!image.IsOk())
            continue;
        // Without an alpha channel a null alpha pointer goes to argbNetworkOrder.
        pixmaps.push_back({image.GetWidth(), image.GetHeight(),
                           argbNetworkOrder(image.GetData(), image.HasAlpha() ? image.GetAlpha() : nullptr,
                                            image.GetWidth(), image.GetHeight())});
    }
    return pixmaps;
}

std::vector<TrayPixmap> pixmapsFromSvg(std::string_view svg)
{
    return pixmapsFromBundle(bundleFromSvg(svg));
}

} // namespace

// Steps the animation.
class CSystemTray::AnimationTimer : public wxTimer {
public:
    explicit AnimationTimer(CSystemTray &owner) : owner_(owner) {}
    // The owner holds this timer in a unique_ptr, so the owner reference outlives it.
    void Notify() override { owner_.onAnimationTimer(); }

private:
    CSystemTray &owner_;
};

// The XEmbed tray's icon: the menu on a right click, the default command on a double click.
class CSystemTray::TaskBarIcon : public wxTaskBarIcon {
public:
    explicit TaskBarIcon(CSystemTray &owner) : owner_(owner)
    {
        // Menu events carry the entry ids that CreatePopupMenu gave the items, so PostCommand
        // forwards the program's own command id.
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent &) { owner_.Activate(); });
        Bind(wxEVT_MENU, [this](wxCommandEvent &event) { owner_.PostCommand(event.GetId()); });
    }

protected:
    // Called each time the menu opens and built afresh from owner_.menu_; wx deletes the returned
    // menu.
    wxMenu *CreatePopupMenu() override
    {
        auto *menu = new wxMenu();
        for (const TrayMenuEntry &entry : owner_.menu_) {
            if (entry.id == 0) {
                menu->AppendSeparator();
                continue;
            }
            wxMenuItem *item = menu->Append(entry.id, toWxText(entry.label));
            item->Enable(entry.enabled);
        }
        return menu;
    }

private:
    CSystemTray &owner_;
};

CSystemTray::CSystemTray() = default;

// Stops ticks and takes the icon out of an XEmbed tray before the members are destroyed.
CSystemTray::~CSystemTray()
{
    if (timer_)
        timer_->Stop();
    if (taskBarIcon_)
        taskBarIcon_->RemoveIcon();
}

bool CSystemTray::Create(wxWindow *target, const std::string &id, std::string_view tooltip,
                         std::string_view iconSvg, std::vector<TrayMenuEntry> menu, bool hidden,
                         std::string_view iconThemeName, const TrayBalloon &balloon)
{
    target_ = target;
    tooltip_ = trayTooltip(tooltip);
    iconSvg_ = std::string(iconSvg);
    iconName_ = std::string(iconThemeName);
    menu_ = std::move(menu);
    hidden_ = hidden;

    // The title falls back to id when there is no target or its label is empty.
    const std::string title = target ? std::string(target->GetLabel().utf8_str()) : id;
    notifier_ = std::make_unique<DesktopNotifier>(title.empty() ? id : title);
    // Shown before a back end is chosen, so the balloon appears even when no tray exists.
    if (!balloon.text.empty())
        ShowBalloon(balloon.text, balloon.title, balloon.iconFlags, balloon.seconds);
    item_ = StatusNotifierItem::create(id, title.empty() ? id : title,
                                       {[this] { Activate(); }, [this](int command) { PostCommand(command); },
                                        [this](bool present) {
                                            // A hidden icon reports false even when the panel
                                            // comes back.
                                            if (availabilityChanged_)
                                                availabilityChanged_(present && !hidden_);
                                        }});
    if (item_) {
        backend_ = Backend::statusNotifierItem;
        item_->setMenu(menu_);
        item_->setToolTip(tooltip_);
        item_->setVisible(!hidden_);
        applyIcon();
        // The bus item is registered at creation, even when it starts Passive.
        removed_ = false;
        return true;
    }
    if (wxTaskBarIcon::IsAvailable()) {
        backend_ = Backend::taskBarIcon;
        taskBarIcon_ = std::make_unique<TaskBarIcon>(*this);
        if (!hidden_)
            applyIcon();
        // The icon enters an XEmbed tray only through applyIcon, so a hidden start counts as
        // removed.
        removed_ = hidden_;
        return true;
    }
    // Still true: the tray object is set up, and isAvailable reports the missing tray.
    backend_ = Backend::none;
    return true;
}

bool CSystemTray::isShown() const
{
    switch (backend_) {
    case Backend::statusNotifierItem:
        // The bus item counts as shown only while a watcher is on the bus.
        return !hidden_ && item_->watcherPresent();
    case Backend::taskBarIcon:
        return !hidden_;
    case Backend::none:
        break;
    }
    return false;
}

bool CSystemTray::applyIcon()
{
    switch (backend_) {
    case Backend::statusNotifierItem:
        // A non-empty SVG wins; with an empty one the pixmaps come from the theme picture. The
        // theme name goes along either way.
        item_->setIcon(iconSvg_.empty() ? pixmapsFromBundle(bundleFromTheme(iconName_))
                                        : pixmapsFromSvg(iconSvg_),
                       iconName_);
        return true;
    case Backend::taskBarIcon:
        // While hidden the icon is not in the tray; the new picture shows when it is shown again.
        return hidden_ ||
               taskBarIcon_->SetIcon(iconSvg_.empty() ? bundleFromTheme(iconName_) : bundleFromSvg(iconSvg_),
                                     toWxText(tooltip_));
    case Backend::none:
        break;
    }
    return false;
}

bool CSystemTray::SetIcon(std::string_view svg, std::string_view themeName)
{
    if (!isAvailable())
        return false;
    iconSvg_ = std::string(svg);
    iconName_ = std::string(themeName);
    return applyIcon();
}

bool CSystemTray::SetTooltipText(std::string_view text)
{
    if (!isAvailable())
        return false;
    tooltip_ = trayTooltip(text);
    if (item_)
        item_->setToolTip(tooltip_);
    return applyIcon();
}

std::string CSystemTray::GetTooltipText() const
{
    return isAvailable() ? tooltip_ : std::string();
}

bool CSystemTray::HideIcon()
{
    if (!isAvailable())
        return false;
    // The bus item stays registered as Passive; only the XEmbed icon leaves the tray, and removed_
    // is unchanged.
    hidden_ = true;
    if (item_)
        item_->setVisible(false);
    if (taskBarIcon_)
        taskBarIcon_->RemoveIcon();
    return true;
}

bool CSystemTray::ShowIcon()
{
    if (!isAvailable())
        return false;
    hidden_ = false;
    if (item_)
        item_->setVisible(true);
    // For the XEmbed tray this puts the icon back, since HideIcon removed it.
    return applyIcon();
}

wxWindow *CSystemTray::GetTargetWnd() const
{
    return target_ ? target_ : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

bool CSystemTray::SetMenuDefaultItem(unsigned item, bool byPosition)
{
    defaultItem_ = item;
    defaultByPosition_ = byPosition;
    return true;
}

int CSystemTray::GetDefaultCommand() const
{
    // Example: menu ids {101, 0, 102}; position 2 gives 102, position 5 gives 0 (no command). By
    // id, item 7 gives 7.
    if (!defaultByPosition_)
        return static_cast<int>(defaultItem_);
    return defaultItem_ < menu_.size() ? menu_[defaultItem_].id : 0;
}

void CSystemTray::Activate()
{
    // The notification window gets a double click carrying the callback message and decides
    // itself, normally through OnTrayNotification; wx owns the queued event.
    if (notificationWnd_) {
        auto *event = new wxCommandEvent(EVT_TRAY_NOTIFY, callbackMessage_);
        event->SetInt(kTrayDoubleClick);
        event->SetEventObject(notificationWnd_);
        wxQueueEvent(notificationWnd_->GetEventHandler(), event);
        return;
    }
    if (const int command = GetDefaultCommand())
        PostCommand(command);
}

bool CSystemTray::OnTrayNotification(const wxCommandEvent &event)
{
    // Other callback ids are left to the caller; any other mouse int is accepted but does nothing.
    if (event.GetId() != callbackMessage_ || !GetTargetWnd())
        return false;
    if (event.GetInt() == kTrayDoubleClick) {
        if (const int command = GetDefaultCommand())
            PostCommand(command);
    }
    return true;
}

bool CSystemTray::SetNotificationWnd(wxWindow *window)
{
    // A null window is refused, so a notification window once set stays set.
    if (!isAvailable() || window == nullptr)
        return false;
    notificationWnd_ = window;
    return true;
}

bool CSystemTray::SetCallbackMessage(int message)
{
    if (!isAvailable())
        return false;
    callbackMessage_ = message;
    return true;
}

bool CSystemTray::SetStandardIcon(std::string_view themeName)
{
    if (!isAvailable())
        return false;
    // The name is checked before anything changes, so an unknown name keeps the current icon.
    const wxBitmapBundle bundle = bundleFromTheme(themeName);
    if (!bundle.IsOk())
        return false;
    // Clearing the SVG makes applyIcon pick the theme picture.
    iconSvg_.clear();
    iconName_ = std::string(themeName);
    return applyIcon();
}

bool CSystemTray::SetStandardIcon(StandardIcon icon)
{
    switch (icon) {
    case StandardIcon::application:
        return SetStandardIcon("application-x-executable");
    case StandardIcon::information:
        return SetStandardIcon("dialog-information");
    case StandardIcon::warning:
        return SetStandardIcon("dialog-warning");
    case StandardIcon::error:
        return SetStandardIcon("dialog-error");
    case StandardIcon::question:
        return SetStandardIcon("dialog-question");
    }
    return false;
}

bool CSystemTray::RemoveIcon()
{
    if (!isAvailable())
        return false;
    // A second call skips the back ends but still marks the icon removed and hidden.
    if (!removed_) {
        if (item_)
            item_->remove();
        if (taskBarIcon_)
            taskBarIcon_->RemoveIcon();
    }
    removed_ = true;
    hidden_ = true;
    return true;
}

bool CSystemTray::AddIcon()
{
    if (!isAvailable())
        return false;
    // An icon still in the tray is taken out first, so putting it back places it at the end of the
    // row.
    if (!removed_)
        RemoveIcon();
    hidden_ = false;
    bool added = true;
    if (item_) {
        // Made Active before registering, so the item returns visible.
        item_->setVisible(true);
        added = item_->add();
    }
    if (taskBarIcon_)
        added = applyIcon();
    // A failed add leaves the icon removed and hidden.
    removed_ = !added;
    hidden_ = !added;
    return added;
}

bool CSystemTray::MoveToRight()
{
    return RemoveIcon() && AddIcon();
}

bool CSystemTray::ShowBalloon(std::string_view text, std::string_view title, unsigned iconFlags,
                              unsigned seconds)
{
    if (!notifier_)
        notifier_ = std::make_unique<DesktopNotifier>("Zandrel");
    return notifier_->show(text, title, iconFlags, seconds);
}

bool CSystemTray::SetIconList(const std::vector<std::string> &svgFrames)
{
    std::vector<std::vector<TrayPixmap>> pixmaps;
    for (const std::string &svg : svgFrames) {
        pixmaps.push_back(pixmapsFromSvg(svg));
        // One unreadable frame rejects the whole list, leaving the old list and any running
        // animation untouched.
        if (pixmaps.back().empty())
            return false;
    }
    if (pixmaps.empty())
        return false;
    StopAnimation();
    frames_ = svgFrames;
    framePixmaps_ = std::move(pixmaps);
    return true;
}

bool CSystemTray::Animate(unsigned delayMs, unsigned seconds)
{
    if (!isAvailable() || frames_.empty())
        return false;
    // Stopping first puts back the icon saved before, so savedSvg_ holds the real icon and not a
    // frame.
    StopAnimation();
    frame_ = 0;
    animationStart_ = std::chrono::steady_clock::now();
    animationSeconds_ = seconds;
    savedSvg_ = iconSvg_;
    savedName_ = iconName_;
    if (!timer_)
        timer_ = std::make_unique<AnimationTimer>(*this);
    // A delay of 0 becomes 1 ms; the timer repeats, and the first frame shows after the first
    // delay.
    return timer_->Start(static_cast<int>(std::max(delayMs, 1u)));
}

bool CSystemTray::StepAnimation()
{
    // Works without the timer, so frames can also be stepped by hand.
    if (!isAvailable() || frames_.empty())
        return false;
    frame_ = nextTrayAnimationFrame(frame_, frames_.size());
    showFrame(static_cast<std::size_t>(frame_));
    return true;
}

bool CSystemTray::StopAnimation()
{
    // When nothing runs, the icon is not touched.
    if (!IsAnimating())
        return false;
    timer_->Stop();
    iconSvg_ = savedSvg_;
    iconName_ = savedName_;
    return applyIcon();
}

bool CSystemTray::IsAnimating() const
{
    return timer_ && timer_->IsRunning();
}

void CSystemTray::showFrame(std::size_t frame)
{
    switch (backend_) {
    case Backend::statusNotifierItem:
        // No theme name while animating: a panel that prefers the name would show no frame.
        item_->setIcon(framePixmaps_[frame]);
        break;
    case Backend::taskBarIcon:
        // While hidden the frame is skipped; StopAnimation's applyIcon shows the saved icon later.
        if (!hidden_)
            taskBarIcon_->SetIcon(bundleFromSvg(frames_[frame]), toWxText(tooltip_));
        break;
    case Backend::none:
        break;
    }
}

void CSystemTray::onAnimationTimer()
{
    // Elapsed time goes in milliseconds against the requested seconds, with 0 meaning until
    // stopped.
    if (trayAnimationOver(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - animationStart_),
                          animationSeconds_))
        StopAnimation();
    else
        StepAnimation();
}

void CSystemTray::PostCommand(int id)
{
    wxWindow *target = GetTargetWnd();
    // Id 0 is a separator or no default command, so nothing is sent.
    if (!target || id == 0)
        return;
    auto *event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(target);
    // Queued rather than processed, so the target's handler runs after the bus or tray callback
    // has returned.
    wxQueueEvent(target->GetEventHandler(), event);
}
