#include "ui/mini_ticker.h"

#include "foundation/zk/wx_text.h"

#include "foundation/log_file.h"
#include "foundation/open_url.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/favicon_drawing.h"
#include "foundation/zk/font_from_text.h"
#include "foundation/zk/pointer_position.h"
#include "foundation/zk/popup_menu.h"
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/zk_message_event.h"
#include "ui/display_session.h"
#include "ui/logic/ticker_messages.h"
#include "ui/logic/ticker_snap.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/menu_resources.h"
#include "ui/res/string_table.h"
#include "ui/ticker_manager.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The gripper's two-colour pattern: one dark dot in a light 3 x 3 square, second column of the top row.
wxBitmap gripperPattern()
{
    wxImage bits(3, 3);
    bits.SetRGB(wxRect(0, 0, 3, 3), 255, 255, 255);
    bits.SetRGB(1, 0, 0, 0, 0);
    return wxBitmap(bits);
}

constexpr int kTimerId = 5;

wxRect toWxRect(const StripRect &rect)
{
    return {rect.left, rect.top, rect.width(), rect.bottom - rect.top};
}

WindowRect toWindowRect(const wxRect &rect)
{
    return {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
}

// The work area (the display without panels and docks) of the display under a screen point, or of the
// first display when the point is on none.
WindowRect workAreaAt(const wxPoint &point)
{
    int index = wxDisplay::GetFromPoint(point);
    if (index == wxNOT_FOUND)
        index = 0;
    return toWindowRect(wxDisplay(static_cast<unsigned>(index)).GetClientArea());
}

// A one-pixel edge inside the rectangle: light on the top and left, dark on the bottom and right for a
// raised edge, the other way round for a sunken one.
void drawEdge(wxDC &dc, const wxRect &rect, const wxColour &topLeft, const wxColour &bottomRight)
{
    const int right = rect.GetRight();
    const int bottom = rect.GetBottom();
    dc.SetPen(wxPen(topLeft));
    dc.DrawLine(rect.x, rect.y, right, rect.y);
    dc.DrawLine(rect.x, rect.y, rect.x, bottom);
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(rect.x, bottom, right + 1, bottom);
    dc.DrawLine(right, rect.y, right, bottom);
}

wxRect inflated(const StripRect &rect, int by)
{
    return {rect.left - by, rect.top - by, rect.width() + 2 * by, rect.bottom - rect.top + 2 * by};
}

} // namespace

CMiniTicker::CMiniTicker()
    : openUrl_([](const std::string &url) { return zandrel::openUrl(url); }),
      strip_(
          [this](std::string_view title, bool underlined) {
              int width = 0;
              int height = 0;
              const wxFont &font = underlined ? hotFont_ : font_;
              GetTextExtent(wxString::FromUTF8(title.data(), title.size()), &width, &height, nullptr, nullptr,
                            &font);
              return width;
          },
          loadString(kStrHomePage)),
      timer_(this, kTimerId), endpoint_(queueMessageEvents(*this))
{
    Bind(wxEVT_PAINT, &CMiniTicker::OnPaint, this);
    Bind(wxEVT_TIMER, &CMiniTicker::OnTimer, this, kTimerId);
    Bind(wxEVT_LEFT_DOWN, &CMiniTicker::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CMiniTicker::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CMiniTicker::OnLeftDoubleClick, this);
    Bind(wxEVT_MOTION, &CMiniTicker::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CMiniTicker::OnCaptureLost, this);
    Bind(wxEVT_KEY_UP, &CMiniTicker::OnKeyUp, this);
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent &) {});
    Bind(wxEVT_MENU, &CMiniTicker::OnCloseCommand, this, wxIdForCommand(kCmdCloseTicker));
    Bind(wxEVT_CLOSE_WINDOW, &CMiniTicker::OnClose, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent &) {
        if (IsShown())
            LayOutStrip();
        Refresh(false);
    });
    Bind(EVT_ZK_MESSAGE, &CMiniTicker::OnMessage, this);
}

CMiniTicker::~CMiniTicker()
{
    if (created_)
        g_signal_handlers_disconnect_by_func(GetHandle(), reinterpret_cast<gpointer>(OnGtkKey), this);
    endpoint_.close();
    timer_.Stop();
    if (ITickerThreadObserver *observer = std::exchange(observer_, nullptr))
        observer->onTickerThreadExit(this);
}

bool CMiniTicker::Create()
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Resizable: its own right strip changes the width (a window the toolkit marks as not resizable keeps
    // the size it was first given).
    if (!wxFrame::Create(nullptr, wxID_ANY, uiText(kTitle), wxDefaultPosition, wxSize(1, 1),
                         wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP | wxBORDER_NONE |
                             wxRESIZE_BORDER))
        return false;
    created_ = true;
    if (!displayKeepsWindowsAbove())
        if (LogFile *log = LogFile::instance())
            log->log("CMiniTicker: the display keeps no window above all others; the ticker is an ordinary "
                     "window there");
    PassKeysToTheMainWindow();

    font_ = createFontFromText(settings_.font());
    if (!font_.IsOk())
        font_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    hotFont_ = font_.Underlined();
    int width = 0;
    int height = 0;
    GetTextExtent("M", &width, &height, nullptr, nullptr, &font_);
    lineHeight_ = height + 2;

    // Only the width changes, never below its least width; the height follows the font.
    const int windowHeight = TickerFrameGeometry::windowHeight(lineHeight_);
    SetSizeHints(TickerFrameGeometry::kMinWidth, windowHeight, -1, windowHeight);

    menu_ = buildContextMenu(kMenuMiniTicker);
    ApplyTransparency(false);
    setAccessible(*this, AccessibleRole::Panel, uiText(kTitle));
    accessible_ = std::make_unique<AccessibleChildren>(*this, static_cast<AccessibleItemSource &>(*this));

    const WindowRect &rect = settings_.rect();
    const WindowRect place = snapMovedTickerRect(
        {rect.left, rect.top, rect.right, rect.top + TickerFrameGeometry::windowHeight(lineHeight_)},
        workAreaAt(wxPoint(rect.left, rect.top)));
    placement_ = FramePlacement(place);
    PlaceWindow(place);
    Bind(wxEVT_MOVE, &CMiniTicker::OnMove, this);
    Show();
    timer_.Start(kTickMilliseconds);
    return true;
}

void CMiniTicker::SetSettings(const TickerSettings &settings)
{
    settings_ = settings;
    if (created_)
        GetTarget().post(WM_TICKER_REPAINT);
}

void CMiniTicker::SetOwner(zandrel::platform::PostTarget owner)
{
    owner_ = std::move(owner);
}

void CMiniTicker::SetObserver(ITickerThreadObserver *observer)
{
    observer_ = observer;
}

void CMiniTicker::SetUrlOpener(UrlOpener opener)
{
    openUrl_ = std::move(opener);
}

WindowRect CMiniTicker::GetWindowRect() const
{
    return toWindowRect(GetScreenRect());
}

StripRect CMiniTicker::GetStripRect() const
{
    const wxSize size = GetClientSize();
    return TickerFrameGeometry::strip(size.x, size.y);
}

void CMiniTicker::PlaceWindow(const WindowRect &rect)
{
    const int width = std::max(rect.right - rect.left, TickerFrameGeometry::kMinWidth);
    SetSize(rect.left, rect.top, width, TickerFrameGeometry::windowHeight(lineHeight_));
}

void CMiniTicker::PassKeysToTheMainWindow()
{
    // The ticker has no keys of its own. A window manager may still give it the keyboard (a Wayland
    // compositor gives it to every window that opens, and no window can refuse it there): the keys then
    // go on to the main window, whose focused control takes them as if that window had the focus. The
    // ticker is no child of the main window: a compositor that activates a window's last child instead
    // of the window itself (weston) would otherwise never give the main window the keyboard back.
    // Taken as the window's events arrive, before the toolkit's own key handlers, which keep the key
    // presses they handle from a key-press-event handler connected after them.
    g_signal_connect(GetHandle(), "event", G_CALLBACK(OnGtkKey), this);
}

gboolean CMiniTicker::OnGtkKey(GtkWidget *, GdkEvent *event, gpointer data)
{
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE)
        return FALSE;
    const GdkEventKey *key = &event->key;
    auto *self = static_cast<CMiniTicker *>(data);
    // F1 asks for no help here.
    if (key->keyval == GDK_KEY_F1)
        return TRUE;
    wxWindow *top = wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
    // Not while a modal dialog holds the program (the main window is disabled then), nor into a hidden
    // window.
    if (self->closing_ || top == nullptr || top == self || !top->IsShown() || !top->IsEnabled() ||
        !GTK_IS_WINDOW(top->GetHandle()))
        return FALSE;
    GtkWidget *target = top->GetHandle();
    GdkWindow *targetWindow = gtk_widget_get_window(target);
    if (targetWindow == nullptr)
        return FALSE;
    GdkEvent *copy = gdk_event_copy(event);
    g_clear_object(&copy->key.window);
    copy->key.window = GDK_WINDOW(g_object_ref(targetWindow));
    gtk_widget_event(target, copy);
    gdk_event_free(copy);
    return TRUE;
}

void CMiniTicker::PostRect()
{
    owner_.post(makeTickerRectChangedMessage(GetWindowRect()));
}

// Translucent while the pointer is elsewhere, when the settings ask for it; opaque under the pointer.
void CMiniTicker::ApplyTransparency(bool hovered)
{
    const int alpha = hovered ? 255 : settings_.transparency();
    if (alpha == appliedAlpha_ || !CanSetTransparent())
        return;
    if (SetTransparent(static_cast<wxByte>(alpha)))
        appliedAlpha_ = alpha;
}

void CMiniTicker::LayOutStrip()
{
    const std::optional<wxPoint> onScreen = pointerOnScreen();
    const wxPoint pointer = onScreen ? ScreenToClient(*onScreen) : wxPoint(-1, -1);
    const bool inside = onScreen && wxRect(GetClientSize()).Contains(pointer);
    strip_.layout(GetStripRect(), inside ? std::optional(StripPoint{pointer.x, pointer.y}) : std::nullopt,
                  menuOpen_);
}

void CMiniTicker::Tick()
{
    if (inTick_ || closing_)
        return;
    inTick_ = true;
    // Half a second after it opened the window is where it stays; later moves are the user's.
    if (!placement_.settled() && ++ticksShown_ >= kPlacementTicks)
        placement_.quiet();
    const std::optional<wxPoint> pointer = pointerOnScreen();
    ApplyTransparency(pointer && GetScreenRect().Contains(*pointer));
    LayOutStrip();
    UpdateAccessibleHeadlines();
    strip_.advance();
    RefreshRect(toWxRect(GetStripRect()), false);
    if (drag_ == Drag::None && pointer)
        UpdateCursor(ScreenToClient(*pointer));
    inTick_ = false;
}

void CMiniTicker::UpdateCursor(const wxPoint &point)
{
    const wxSize size = GetClientSize();
    const TickerHit hit = TickerFrameGeometry::hitTest(point.x, point.y, size.x, size.y);
    if (hit == TickerHit::Strip && strip_.hovered() != nullptr)
        SetCursor(wxCursor(wxCURSOR_HAND));
    else if (hit == TickerHit::Size)
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
    else
        SetCursor(wxNullCursor);
}

void CMiniTicker::OnTimer(wxTimerEvent &)
{
    Tick();
}

void CMiniTicker::OnPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);

    // The frame: face colour in a black outline, raised one pixel inside it.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(face));
    dc.DrawRectangle(0, 0, size.x, size.y);
    drawEdge(dc, wxRect(1, 1, size.x - 2, size.y - 2), light, shadow);

    // The strip sits in a black frame, sunken into the face.
    const StripRect strip = GetStripRect();
    drawEdge(dc, inflated(strip, 2), shadow, light);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(inflated(strip, 1));

    // The close box, sunken, black while pressed.
    constexpr StripRect box = TickerFrameGeometry::kCloseBox;
    drawEdge(dc, inflated(box, 1), shadow, light);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(drag_ == Drag::CloseBox ? *wxBLACK_BRUSH : *wxWHITE_BRUSH);
    dc.DrawRectangle(toWxRect(box));

    // The gripper: the dot pattern tiled over its column, once in the shadow colour one pixel right and
    // down, then in the light colour in place.
    const StripRect grip = TickerFrameGeometry::gripper(size.y);
    static const wxBitmap pattern = gripperPattern();
    for (const auto &[colour, shift] : {std::pair{shadow, 1}, std::pair{light, 0}})
        tileMonochromeBitmap(dc, grip.left + shift, grip.top + shift, grip.right - grip.left,
                             grip.bottom - grip.top, pattern, *wxBLACK, colour);

    // The headlines.
    dc.SetClippingRegion(toWxRect(strip));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const Rgb back = themeColour(wxSYS_COLOUR_WINDOW);
    const TickerColours colours = tickerColours(back, themeTextColours());
    dc.SetBrush(wxBrush(toWxColour(back)));
    dc.DrawRectangle(toWxRect(strip));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    for (const TickerDisplayItem &shown : strip_.shown()) {
        if (shown.textRect.left >= strip.right)
            break;
        dc.SetFont(shown.hot ? hotFont_ : font_);
        dc.SetTextForeground(toWxColour(shown.clicked ? colours.clicked
                                        : shown.hot   ? colours.hot
                                                      : colours.normal));
        const wxString title = toWxText(shown.item.title());
        const wxSize extent = dc.GetTextExtent(title);
        const int y = shown.textRect.top + (shown.textRect.bottom - shown.textRect.top - extent.y) / 2;
        dc.DrawText(title, shown.textRect.left, y);
    }
    dc.DestroyClippingRegion();
}

void CMiniTicker::OnMove(wxMoveEvent &event)
{
    event.Skip();
    // The window manager may put a new window elsewhere first: the ticker asks for its place again.
    if (placement_.moved(GetWindowRect()))
        CallAfter([this] {
            if (const std::optional<WindowRect> &place = placement_.requested())
                PlaceWindow(*place);
            placement_.quiet();
        });
}

void CMiniTicker::OnLeftDown(wxMouseEvent &event)
{
    const wxSize size = GetClientSize();
    const wxPoint point = event.GetPosition();
    switch (TickerFrameGeometry::hitTest(point.x, point.y, size.x, size.y)) {
    case TickerHit::CloseBox:
        drag_ = Drag::CloseBox;
        RefreshRect(toWxRect(TickerFrameGeometry::kCloseBox), false);
        break;
    case TickerHit::Move:
        drag_ = Drag::Move;
        break;
    case TickerHit::Size:
        drag_ = Drag::Size;
        break;
    case TickerHit::Strip:
        strip_.hover(StripPoint{point.x, point.y}, GetStripRect(), menuOpen_);
        strip_.press();
        RefreshRect(toWxRect(GetStripRect()), false);
        return;
    case TickerHit::Nowhere:
        return;
    }
    dragStart_ = ClientToScreen(point);
    dragStartRect_ = GetScreenRect();
    CaptureMouse();
}

void CMiniTicker::OnMotion(wxMouseEvent &event)
{
    if (drag_ == Drag::Move || drag_ == Drag::Size) {
        DragTo(drag_, ClientToScreen(event.GetPosition()));
    } else if (drag_ == Drag::None) {
        strip_.hover(StripPoint{event.GetX(), event.GetY()}, GetStripRect(), menuOpen_);
        UpdateCursor(event.GetPosition());
    }
}

void CMiniTicker::DragTo(Drag drag, const wxPoint &pointer)
{
    const int dx = pointer.x - dragStart_.x;
    const int dy = pointer.y - dragStart_.y;
    const WindowRect start = toWindowRect(dragStartRect_);
    if (drag == Drag::Move) {
        PlaceWindow(snapMovedTickerRect(
            {start.left + dx, start.top + dy, start.right + dx, start.bottom + dy}, workAreaAt(pointer)));
    } else if (drag == Drag::Size) {
        PlaceWindow(snapSizedTickerRect({start.left, start.top, start.right + dx, start.bottom},
                                        workAreaAt(pointer), TickerFrameGeometry::kMinWidth));
        Refresh(false);
    }
}

void CMiniTicker::OnLeftUp(wxMouseEvent &event)
{
    const Drag ended = std::exchange(drag_, Drag::None);
    if (HasCapture())
        ReleaseMouse();
    const wxPoint point = event.GetPosition();
    switch (ended) {
    case Drag::CloseBox:
        RefreshRect(toWxRect(TickerFrameGeometry::kCloseBox), false);
        if (TickerFrameGeometry::kCloseBox.contains(point.x, point.y))
            ShowCloseMenu();
        return;
    case Drag::Move:
    case Drag::Size:
        // The release ends the drag where it happens: the toolkit may hand over the last motion only after
        // the release, when the drag is over.
        DragTo(ended, ClientToScreen(point));
        PostRect();
        return;
    case Drag::None:
        break;
    }
    const wxSize size = GetClientSize();
    if (TickerFrameGeometry::hitTest(point.x, point.y, size.x, size.y) == TickerHit::Strip) {
        strip_.hover(StripPoint{point.x, point.y}, GetStripRect(), menuOpen_);
        OpenHoveredItem();
    }
}

void CMiniTicker::OnLeftDoubleClick(wxMouseEvent &event)
{
    const wxPoint point = event.GetPosition();
    if (TickerFrameGeometry::kCloseBox.contains(point.x, point.y))
        GetTarget().post(zandrel::platform::kMessageClose);
    else
        OnLeftDown(event);
}

void CMiniTicker::OnCaptureLost(wxMouseCaptureLostEvent &)
{
    const Drag ended = std::exchange(drag_, Drag::None);
    if (ended == Drag::Move || ended == Drag::Size)
        PostRect();
    Refresh(false);
}

void CMiniTicker::OnKeyUp(wxKeyEvent &event)
{
    // F1 asks for no help here.
    if (event.GetKeyCode() != WXK_F1)
        event.Skip();
}

void CMiniTicker::ShowCloseMenu()
{
    constexpr StripRect box = TickerFrameGeometry::kCloseBox;
    menuOpen_ = true;
    showPopupMenu(*this, *menu_, wxPoint(box.left, box.bottom + 1));
    menuOpen_ = false;
}

void CMiniTicker::OnCloseCommand(wxCommandEvent &)
{
    GetTarget().post(zandrel::platform::kMessageClose);
}

// Opens the link of the headline under the pointer. Only a link that was opened marks the item visited
// and is reported to the owner, and only while the list still holds the item.
void CMiniTicker::OpenHoveredItem()
{
    const TickerDisplayItem *hovered = strip_.hovered();
    if (hovered == nullptr || hovered->item.url().empty())
        return;
    // A filler is no item of the owner's list: nothing is told for it.
    OpenItem(hovered->item);
}

void CMiniTicker::OpenItem(const TickerItem &item)
{
    if (item.url().empty())
        return;
    if (!openUrl_(item.url())) {
        if (LogFile *log = LogFile::instance())
            log->logError("CMiniTicker::OpenItem(): cannot open the link of item %lld",
                          static_cast<long long>(item.itemId()));
        return;
    }
    if (std::optional<TickerItem> listed = strip_.markVisited(item.itemId()))
        owner_.post(makeTickerItemOpenedMessage(*listed));
    RefreshRect(toWxRect(GetStripRect()), false);
    if (accessible_)
        accessible_->update(item.itemId());
}

void CMiniTicker::UpdateAccessibleHeadlines()
{
    if (!accessible_)
        return;
    std::vector<TickerItem> now = strip_.visibleHeadlines(GetStripRect());
    const auto sameIds = [](const TickerItem &a, const TickerItem &b) { return a.itemId() == b.itemId(); };
    if (std::equal(now.begin(), now.end(), accessibleHeadlines_.begin(), accessibleHeadlines_.end(), sameIds))
        return;
    accessibleHeadlines_ = std::move(now);
    accessible_->updateChildren(kWindow);
}

int CMiniTicker::accessibleCount(Key parent) const
{
    return parent == kWindow ? static_cast<int>(accessibleHeadlines_.size()) : 0;
}

std::optional<AccessibleItemSource::Key> CMiniTicker::accessibleAt(Key parent, int index) const
{
    if (parent != kWindow || index < 0 || index >= accessibleCount(parent))
        return std::nullopt;
    return accessibleHeadlines_[static_cast<std::size_t>(index)].itemId();
}

std::optional<AccessibleItemSource::Place> CMiniTicker::accessiblePlace(Key item) const
{
    for (std::size_t i = 0; i < accessibleHeadlines_.size(); ++i)
        if (accessibleHeadlines_[i].itemId() == item)
            return Place{kWindow, static_cast<int>(i)};
    return std::nullopt;
}

AccessibleItem CMiniTicker::accessibleItem(Key item) const
{
    const std::optional<Place> place = accessiblePlace(item);
    if (!place)
        return {};
    const TickerItem &headline = accessibleHeadlines_[static_cast<std::size_t>(place->index)];
    bool visited = headline.visited();
    for (const TickerItem &listed : strip_.items())
        if (listed.itemId() == item)
            visited = listed.visited();
    return linkItem(headline.title(), visited, IsShownOnScreen());
}

wxRect CMiniTicker::accessibleScreenRect(Key item) const
{
    const StripRect client = GetStripRect();
    for (const TickerDisplayItem &shown : strip_.shown()) {
        if (shown.filler || shown.item.itemId() != item)
            continue;
        const wxRect rect = toWxRect(shown.sensitiveRect(client));
        if (!rect.IsEmpty())
            return {ClientToScreen(rect.GetTopLeft()), rect.GetSize()};
    }
    return {};
}

void CMiniTicker::accessibleClick(Key item)
{
    if (const std::optional<Place> place = accessiblePlace(item))
        OpenItem(accessibleHeadlines_[static_cast<std::size_t>(place->index)]);
}

void CMiniTicker::OnMessage(ZKMessageEvent &event)
{
    const zandrel::platform::Message &message = event.message();
    switch (message.id) {
    case WM_TICKER_REPAINT:
        Refresh();
        break;
    case WM_TICKER_ADD_ITEMS:
        strip_.setItems(tickerItemsOf(message));
        break;
    case WM_TICKER_REMOVE_ITEMS:
        strip_.removeItems(tickerItemIdsOf(message));
        LayOutStrip();
        Refresh(false);
        break;
    case zandrel::platform::kMessageClose:
        Close(true);
        break;
    default:
        break;
    }
}

void CMiniTicker::OnClose(wxCloseEvent &)
{
    if (closing_)
        return;
    closing_ = true;
    timer_.Stop();
    if (HasCapture())
        ReleaseMouse();
    PostRect();
    endpoint_.close();
    if (ITickerThreadObserver *observer = std::exchange(observer_, nullptr))
        observer->onTickerThreadExit(this);
    accessible_.reset();
    Destroy();
}
