#include "foundation/zk/system_tray.h"

#include "foundation/tray_rules.h"
#include "foundation/zk/wx_text.h"

#include <wx/app.h>
#include <wx/bmpbndl.h>
#include <wx/menu.h>
#include <wx/taskbar.h>
#include <wx/window.h>

namespace {

wxBitmapBundle bundleFromSvg(std::string_view svg)
{
    if (svg.empty())
        return {};
    return wxBitmapBundle::FromSVG(reinterpret_cast<const wxByte *>(svg.data()), svg.size(), wxSize(24, 24));
}

// The sizes panels ask for most; the panel scales from the nearest.
std::vector<TrayPixmap> pixmapsFromSvg(std::string_view svg)
{
    std::vector<TrayPixmap> pixmaps;
    const wxBitmapBundle bundle = bundleFromSvg(svg);
    if (!bundle.IsOk())
        return pixmaps;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        const wxImage image = bundle.GetBitmap(wxSize(size, size)).ConvertToImage();
        if (!image.IsOk())
            continue;
        pixmaps.push_back({image.GetWidth(), image.GetHeight(),
                           argbNetworkOrder(image.GetData(), image.HasAlpha() ? image.GetAlpha() : nullptr,
                                            image.GetWidth(), image.GetHeight())});
    }
    return pixmaps;
}

} // namespace

// The XEmbed tray's icon: the menu on a right click, the default command on a double click.
class CSystemTray::TaskBarIcon : public wxTaskBarIcon {
public:
    explicit TaskBarIcon(CSystemTray &owner) : owner_(owner)
    {
        Bind(wxEVT_TASKBAR_LEFT_DCLICK, [this](wxTaskBarIconEvent &) { owner_.Activate(); });
        Bind(wxEVT_MENU, [this](wxCommandEvent &event) { owner_.PostCommand(event.GetId()); });
    }

protected:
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

CSystemTray::~CSystemTray()
{
    if (taskBarIcon_)
        taskBarIcon_->RemoveIcon();
}

bool CSystemTray::Create(wxWindow *target, const std::string &id, std::string_view tooltip,
                         std::string_view iconSvg, std::vector<TrayMenuEntry> menu, bool hidden,
                         std::string_view iconThemeName)
{
    target_ = target;
    tooltip_ = trayTooltip(tooltip);
    iconSvg_ = std::string(iconSvg);
    iconName_ = std::string(iconThemeName);
    menu_ = std::move(menu);
    hidden_ = hidden;

    const std::string title = target ? std::string(target->GetLabel().utf8_str()) : id;
    item_ = StatusNotifierItem::create(id, title.empty() ? id : title,
                                       {[this] { Activate(); }, [this](int command) { PostCommand(command); },
                                        [this](bool present) {
                                            if (availabilityChanged_)
                                                availabilityChanged_(present && !hidden_);
                                        }});
    if (item_) {
        backend_ = Backend::statusNotifierItem;
        item_->setMenu(menu_);
        item_->setToolTip(tooltip_);
        item_->setVisible(!hidden_);
        applyIcon();
        return true;
    }
    if (wxTaskBarIcon::IsAvailable()) {
        backend_ = Backend::taskBarIcon;
        taskBarIcon_ = std::make_unique<TaskBarIcon>(*this);
        if (!hidden_)
            applyIcon();
        return true;
    }
    backend_ = Backend::none;
    return true;
}

bool CSystemTray::isShown() const
{
    switch (backend_) {
    case Backend::statusNotifierItem:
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
        item_->setIcon(pixmapsFromSvg(iconSvg_), iconName_);
        return true;
    case Backend::taskBarIcon:
        // While hidden the icon is not in the tray; the new picture shows when it is shown again.
        return hidden_ || taskBarIcon_->SetIcon(bundleFromSvg(iconSvg_), toWxText(tooltip_));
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
    if (!defaultByPosition_)
        return static_cast<int>(defaultItem_);
    return defaultItem_ < menu_.size() ? menu_[defaultItem_].id : 0;
}

void CSystemTray::Activate()
{
    if (const int command = GetDefaultCommand())
        PostCommand(command);
}

void CSystemTray::PostCommand(int id)
{
    wxWindow *target = GetTargetWnd();
    if (!target || id == 0)
        return;
    auto *event = new wxCommandEvent(wxEVT_MENU, id);
    event->SetEventObject(target);
    wxQueueEvent(target->GetEventHandler(), event);
}
