#pragma once
// The mini ticker: a small frameless strip that stays on top of other windows and scrolls headlines
// from right to left, one text line high. It draws everything itself: a frame with a close box and a
// gripper on the left (drag there to move it), a strip on the right (drag there to change the width),
// and the sunken strip of headlines in between. It snaps to the edges of the work area it is dropped on.
//
// It runs on the UI thread, driven by a 100 ms timer: each tick lays the strip out and moves it one pixel
// unless a headline is under the pointer; painting only draws what the last tick laid out. The item list
// arrives in posted messages (WM_TICKER_ADD_ITEMS replaces it, WM_TICKER_REMOVE_ITEMS takes items off); a
// click on a headline opens its link and tells the owner (WM_TICKER_ITEM_OPENED), and every move, resize and
// the close tell the owner the window's rectangle (WM_TICKER_RECT_CHANGED). Closing it (close box menu,
// double click on the close box, or Close()) destroys the window and tells its observer.
//
// A screen reader finds the headlines the strip shows as links (named by their titles) inside the
// window; a link's action opens it as a click does.
#include "engine/ticker_settings.h"
#include "foundation/translation.h"
#include "foundation/zk/accessible_children.h"
#include "platform/post_target.h"
#include "ui/logic/frame_rect.h"
#include "ui/logic/ticker_frame_geometry.h"
#include "ui/logic/ticker_strip_model.h"

#include <wx/font.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ITickerThreadObserver;
class ZKMessageEvent;
class wxMenu;

class CMiniTicker : public wxFrame, private AccessibleItemSource {
public:
    static constexpr const char *kTitle = N_("Zandrel MiniTicker");
    static constexpr int kTickMilliseconds = 100;

    // Opens a link in the browser; false when it was refused or could not be opened. The ticker uses
    // openUrl (web and mail links only) unless given another one.
    using UrlOpener = std::function<bool(const std::string &url)>;

    CMiniTicker();
    ~CMiniTicker() override;

    // Makes and shows the window at the settings' rectangle (kept inside the work area, as high as the
    // font needs) and starts the timer. False when the window could not be made.
    bool Create();

    // Settings given after creation take effect at the next tick (transparency); the font and the
    // rectangle are those given before creation.
    void SetSettings(const TickerSettings &settings);
    void SetOwner(zandrel::platform::PostTarget owner);
    // Told once, when the window closes.
    void SetObserver(ITickerThreadObserver *observer);
    void SetUrlOpener(UrlOpener opener);

    // Where to post WM_TICKER_ADD_ITEMS, WM_TICKER_REMOVE_ITEMS and WM_TICKER_REPAINT; posts fail once
    // the window is closing.
    zandrel::platform::PostTarget GetTarget() const { return endpoint_.target(); }

    const TickerStripModel &GetStrip() const { return strip_; }
    int GetLineHeight() const { return lineHeight_; }
    // The rectangle the owner is told about, in screen pixels.
    WindowRect GetWindowRect() const;

private:
    enum class Drag { None, CloseBox, Move, Size };

    void Tick();
    void LayOutStrip();
    void ApplyTransparency(bool hovered);
    // Keys the ticker is given go on to the main window.
    void PassKeysToTheMainWindow();
    // The GTK handler of the window's events, which passes its key events on (data: this ticker).
    static int OnGtkKey(struct _GtkWidget *widget, union _GdkEvent *event, void *data);
    void PlaceWindow(const WindowRect &rect);
    // Moves or sizes the window as a drag that began at dragStart_ and is at `pointer` (screen pixels) now.
    void DragTo(Drag drag, const wxPoint &pointer);
    void PostRect();
    void OpenHoveredItem();
    // Opens the headline's link; the owner is told when the list still holds it.
    void OpenItem(const TickerItem &item);
    // Tells a screen reader when the headlines on the strip changed.
    void UpdateAccessibleHeadlines();
    void ShowCloseMenu();
    void UpdateCursor(const wxPoint &point);
    StripRect GetStripRect() const;

    void OnPaint(wxPaintEvent &event);
    void OnTimer(wxTimerEvent &event);
    void OnMove(wxMoveEvent &event);
    void OnLeftDown(wxMouseEvent &event);
    void OnLeftUp(wxMouseEvent &event);
    void OnLeftDoubleClick(wxMouseEvent &event);
    void OnMotion(wxMouseEvent &event);
    void OnCaptureLost(wxMouseCaptureLostEvent &event);
    void OnKeyUp(wxKeyEvent &event);
    void OnCloseCommand(wxCommandEvent &event);
    void OnClose(wxCloseEvent &event);
    void OnMessage(ZKMessageEvent &event);

    // The headlines as links for the accessibility bus, keyed by item id.
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override;
    wxRect accessibleScreenRect(Key item) const override;
    void accessibleClick(Key item) override;

    TickerSettings settings_;
    zandrel::platform::PostTarget owner_;
    ITickerThreadObserver *observer_ = nullptr;
    UrlOpener openUrl_;
    wxFont font_;
    wxFont hotFont_;
    int lineHeight_ = 0;
    std::unique_ptr<wxMenu> menu_;
    bool menuOpen_ = false;
    bool created_ = false;
    // Where the window asked to be when it opened, and the ticks since then.
    static constexpr int kPlacementTicks = 5;
    FramePlacement placement_;
    int ticksShown_ = 0;
    bool closing_ = false;
    bool inTick_ = false;
    int appliedAlpha_ = -1;
    Drag drag_ = Drag::None;
    wxPoint dragStart_;
    wxRect dragStartRect_;
    TickerStripModel strip_;
    wxTimer timer_;
    // The headlines a screen reader was told of last.
    std::vector<TickerItem> accessibleHeadlines_;
    std::unique_ptr<AccessibleChildren> accessible_;
    zandrel::platform::PostEndpoint endpoint_;
};
