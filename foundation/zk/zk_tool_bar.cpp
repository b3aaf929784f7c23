/*
 * Draws a row of SVG-rendered buttons on the face colour and turns pointer presses into wxEVT_TOOL
 * command events. LoadToolBar builds layout_, tips_ and enabled_ from the caller's table, all
 * indexed by place in the bar, separators included. Every other method checks layout_ first, so
 * before a successful load the bar is empty and does nothing. The mouse handlers drive press_
 * through down, move, up and cancel, and hold the mouse capture while a press is tracked.
 * UpdateWindowUI sets each button's enabling from update handlers, and the accessibility callbacks
 * expose the buttons that are not separators to a screen reader, keyed by their layout index.
 */
#include "foundation/zk/zk_tool_bar.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/wx_text.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

#include <stdexcept>

namespace {

// A button's tip shows only while the bar's window is the active one. A dialog that opens while the pointer
// rests over a button (opened by that button's click, or by a key) takes the toolkit's grab, which tells the
// bar the pointer entered it anew: its tip then came up over the dialog.
gboolean tipOnlyInActiveWindow(GtkWidget *widget, gint, gint, gboolean, GtkTooltip *, gpointer)
{
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    // Stopping the emission keeps the handlers after this one from offering a tip; returning FALSE
    // gives none from here either.
    if (GTK_IS_WINDOW(top) && !gtk_window_is_active(GTK_WINDOW(top)))
        g_signal_stop_emission_by_name(widget, "query-tooltip");
    return FALSE;
}

} // namespace

ZKToolBar::ZKToolBar(wxWindow *parent, wxWindowID id)
{
    Create(parent, id);
}

bool ZKToolBar::Create(wxWindow *parent, wxWindowID id)
{
    // A failed creation returns before anything is bound, so no handler runs on a window that does
    // not exist.
    if (!wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE))
        return false;
    // Needed by wxAutoBufferedPaintDC; Render fills the whole client area itself, so no separate
    // background erase is wanted.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ZKToolBar::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ZKToolBar::OnLeftDown, this);
    // A quick second click arrives as a double click rather than a second press; without this
    // binding that press would be lost.
    Bind(wxEVT_LEFT_DCLICK, &ZKToolBar::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ZKToolBar::OnLeftUp, this);
    Bind(wxEVT_MOTION, &ZKToolBar::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &ZKToolBar::OnLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ZKToolBar::OnCaptureLost, this);
    // A new desktop theme may turn the face from light to dark: the disabled images follow it.
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent &event) {
        FadeDisabledImagesIntoFace();
        Refresh();
        // Skip lets the event reach the other handlers as well.
        event.Skip();
    });
    // The cast reaches the private base, which the accessibility children ask for the buttons.
    accessible_ = std::make_unique<AccessibleChildren>(*this, static_cast<AccessibleItemSource &>(*this));
    // GetConnectWidget is the GTK widget that receives this control's signals.
    g_signal_connect(GetConnectWidget(), "query-tooltip", G_CALLBACK(tipOnlyInActiveWindow), nullptr);
    return true;
}

ZKToolBar::~ZKToolBar() = default;

int ZKToolBar::accessibleCount(Key parent) const
{
    int count = 0;
    // Buttons have no children of their own, so any parent other than the window counts 0;
    // separators are not counted.
    for (int index = 0; parent == kWindow && layout_ && index < layout_->count(); ++index)
        count += layout_->isSeparator(index) ? 0 : 1;
    return count;
}

std::optional<AccessibleItemSource::Key> ZKToolBar::accessibleAt(Key parent, int index) const
{
    // Turns the n-th button into its layout index: for button, separator, button, index 1 gives
    // layout index 2.
    for (int at = 0; parent == kWindow && layout_ && at < layout_->count(); ++at) {
        if (layout_->isSeparator(at))
            continue;
        if (index-- == 0)
            return at;
    }
    return std::nullopt;
}

std::optional<AccessibleItemSource::Place> ZKToolBar::accessiblePlace(Key item) const
{
    if (!layout_ || item < 0 || item >= layout_->count() || layout_->isSeparator(static_cast<int>(item)))
        return std::nullopt;
    Place place;
    // The place counts only the buttons before the item: layout index 2 above is place 1.
    for (int at = 0; at < item; ++at)
        place.index += layout_->isSeparator(at) ? 0 : 1;
    return place;
}

AccessibleItem ZKToolBar::accessibleButton(int index) const
{
    if (!layout_ || index < 0 || index >= layout_->count() || layout_->isSeparator(index))
        return {};
    AccessibleItem item =
        toolButtonItem(tips_[index].utf8_string(), enabled_[index] && !held_, press_.pressedIndex() == index);
    if (!IsShownOnScreen())
        item.states &= ~kAccessibleShowing;
    return item;
}

wxRect ZKToolBar::accessibleScreenRect(Key item) const
{
    // An empty rectangle for a separator, a missing item or a hidden bar.
    if (!accessiblePlace(item) || !IsShownOnScreen())
        return {};
    const wxRect rect = GetItemRect(static_cast<int>(item));
    return {ClientToScreen(rect.GetTopLeft()), rect.GetSize()};
}

void ZKToolBar::accessibleClick(Key item)
{
    // After the bus has had its answer: the command may open a dialog that waits for the user.
    const int index = static_cast<int>(item);
    // By the time this runs the bar may have been reloaded or disabled, which is why sendCommand
    // checks everything again.
    CallAfter([this, index] { sendCommand(index); });
}

void ZKToolBar::sendCommand(int index)
{
    // A held bar, a separator, a disabled button or an index outside the layout sends nothing.
    if (held_ || !layout_ || index < 0 || index >= layout_->count() || layout_->isSeparator(index) ||
        !enabled_[index])
        return;
    wxCommandEvent command(wxEVT_TOOL, layout_->command(index));
    command.SetEventObject(this);
    // A command event that is not handled here goes on up the parent chain.
    ProcessWindowEvent(command);
}

bool ZKToolBar::LoadToolBar(std::span<const ZKToolButton> buttons, int imageSize)
{
    // All state is cleared first, so any failure below leaves an empty bar with no tip and no
    // press.
    layout_.reset();
    tips_.clear();
    enabled_.clear();
    press_.cancel();
    tipIndex_ = -1;
    UnsetToolTip();
    // No native window yet means Create has not succeeded.
    if (!GetHandle())
        return false;
    std::vector<int> ids;
    std::vector<std::string_view> svgs;
    for (const ZKToolButton &button : buttons) {
        ids.push_back(button.id);
        // A separator gets an empty tip, so tips_ lines up with the layout indices, while svgs
        // holds the buttons alone.
        tips_.push_back(button.id == 0 ? wxString() : toWxText(button.tip));
        if (button.id != 0)
            svgs.push_back(button.svg);
    }
    try {
        // Rendered for the display's scale: at scale 2 each image has twice the pixels each way.
        images_.loadFromSvg(svgs, wxSize(imageSize, imageSize), GetDPIScaleFactor());
        // Rendering throws on a bad image; the catch below returns false with layout_ still empty.
        FadeDisabledImagesIntoFace();
    } catch (const std::exception &) {
        // Clearing tips_ keeps it in step with the empty layout, as GetToolTipText and showTipOf
        // expect.
        tips_.clear();
        InvalidateBestSize();
        Refresh();
        return false;
    }
    // Built only once every image has been rendered.
    layout_.emplace(ids, imageSize, imageSize);
    // Each button starts enabled until an update handler says otherwise.
    enabled_.assign(ids.size(), true);
    // A screen reader reads the bar's buttons by their tips.
    wxString names;
    for (const wxString &tip : tips_) {
        if (tip.empty())
            continue;
        // Tips "Open", "" and "Save" give "Open, Save".
        names += names.empty() ? tip : ", " + tip;
    }
    setAccessible(*this, AccessibleRole::ToolBar, names);
    if (accessible_)
        accessible_->update();
    InvalidateBestSize();
    // A minimum size keeps a sizer from squeezing the buttons.
    SetMinSize(wxSize(layout_->width(), layout_->height()));
    Refresh();
    return true;
}

int ZKToolBar::CommandToIndex(int id) const
{
    return layout_ ? layout_->indexOf(id) : -1;
}

wxRect ZKToolBar::GetItemRect(int index) const
{
    if (!layout_ || index < 0 || index >= layout_->count())
        return {};
    const ToolBarRect rect = layout_->itemRect(index);
    return {rect.x, rect.y, rect.width, rect.height};
}

wxString ZKToolBar::GetToolTipText(int id) const
{
    const int index = CommandToIndex(id);
    // tips_ has one entry per layout index, so the index found here is in range.
    return index < 0 ? wxString() : tips_[index];
}

void ZKToolBar::EnableTool(int id, bool enable)
{
    const int index = CommandToIndex(id);
    // An unknown id or an unchanged state returns before any repaint or accessibility update.
    if (index < 0 || enabled_[index] == enable)
        return;
    enabled_[index] = enable;
    // Disabling the button under a press ends the press and frees the mouse, so the release sends
    // no command.
    if (!enable && press_.tracking() && press_.pressedIndex() == index) {
        press_.cancel();
        releaseCapture();
    }
    // Only that button's rectangle is repainted.
    RefreshRect(GetItemRect(index));
    if (accessible_)
        accessible_->update(index);
}

void ZKToolBar::SetHeld(bool held)
{
    if (held_ == held)
        return;
    held_ = held;
    // Holding ends a press in progress; releasing the hold starts nothing again.
    if (held_ && press_.tracking()) {
        press_.cancel();
        releaseCapture();
        Refresh();
    }
    if (accessible_)
        accessible_->update();
}

bool ZKToolBar::GetToolEnabled(int id) const
{
    const int index = CommandToIndex(id);
    return index >= 0 && enabled_[index];
}

std::vector<ZKReportedPart> ZKToolBar::ReportParts() const
{
    std::vector<ZKReportedPart> parts;
    // Separators have no command and are not reported.
    for (int index = 0; layout_ && index < layout_->count(); ++index) {
        if (layout_->isSeparator(index))
            continue;
        const wxRect rect = GetItemRect(index);
        ZKReportedPart part;
        part.id = layout_->command(index);
        part.text = tips_[index].utf8_string();
        part.screenRect = wxRect(ClientToScreen(rect.GetTopLeft()), rect.GetSize());
        part.enabled = enabled_[index];
        parts.push_back(std::move(part));
    }
    return parts;
}

unsigned ZKToolBar::GetToolDrawState(int id) const
{
    const int index = CommandToIndex(id);
    // An id with no button is drawn in the state of no tool at all.
    if (index < 0)
        return toolDrawState(false, false, false);
    return toolDrawState(true, enabled_[index], press_.pressedIndex() == index);
}

void ZKToolBar::UpdateWindowUI(long flags)
{
    wxControl::UpdateWindowUI(flags);
    // A bar not shown or with no buttons asks for no updates.
    if (!layout_ || !IsShown())
        return;
    for (int index = 0; index < layout_->count(); ++index) {
        if (layout_->isSeparator(index))
            continue;
        // A command event: unhandled here it travels up to the pane and the frame, whose handlers decide.
        wxUpdateUIEvent event(layout_->command(index));
        event.SetEventObject(this);
        // These buttons have no checked state, so a handler cannot set one.
        event.DisallowCheck();
        // Enabling changes only when a handler took the event and set it; EnableTool does nothing
        // when it is unchanged.
        if (GetEventHandler()->ProcessEvent(event) && event.GetSetEnabled())
            EnableTool(layout_->command(index), event.GetEnabled());
    }
}

wxSize ZKToolBar::DoGetBestSize() const
{
    if (!layout_)
        return {ToolBarLayout::kBorder * 2,
                kImageSize + ToolBarLayout::kButtonExtraHeight + 2 * ToolBarLayout::kBorder};
    return {layout_->width(), layout_->height()};
}

void ZKToolBar::FadeDisabledImagesIntoFace()
{
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    // The blend target is chosen from the current face colour, so a theme change calls this again.
    images_.setDisabledTarget(disabledBlendTarget({face.Red(), face.Green(), face.Blue()}));
}

void ZKToolBar::OnPaint(wxPaintEvent &)
{
    // Painted into a buffer so the background fill and the images appear at once, without flicker.
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void ZKToolBar::Render(wxDC &dc) const
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The face fills the whole client area, then a one-pixel shadow line is drawn over its bottom
    // row.
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawRectangle(0, size.y - 1, size.x, 1);
    if (!layout_)
        return;
    for (int index = 0; index < layout_->count(); ++index) {
        if (layout_->isSeparator(index))
            continue;
        const ToolBarRect image = layout_->imageRect(index);
        // The draw state comes from enabled_ and press_ through the button's command id.
        images_.draw(dc, image.x, image.y, layout_->imageIndex(index),
                     GetToolDrawState(layout_->command(index)));
    }
}

void ZKToolBar::OnLeftDown(wxMouseEvent &event)
{
    if (!layout_)
        return;
    const int index = layout_->hitTest(event.GetX(), event.GetY());
    // press_ is told whether the hit button can be pressed; tracking then says whether a press
    // began.
    press_.down(index, index >= 0 && enabled_[index]);
    if (press_.tracking()) {
        // The capture keeps the release coming here even when the pointer leaves the bar before
        // it.
        if (!HasCapture())
            CaptureMouse();
        RefreshRect(GetItemRect(index));
        if (accessible_)
            accessible_->update(index);
    }
}

void ZKToolBar::OnMotion(wxMouseEvent &event)
{
    if (!layout_)
        return;
    const int index = layout_->hitTest(event.GetX(), event.GetY());
    // The tip follows the pointer also while a press is tracked.
    showTipOf(index);
    if (press_.tracking()) {
        const int before = press_.pressedIndex();
        press_.move(index);
        // A repaint only when the pressed button changes, as when the pointer leaves the held
        // button or comes back to it.
        if (before != press_.pressedIndex()) {
            Refresh();
            if (accessible_)
                accessible_->update();
        }
    }
}

void ZKToolBar::OnLeave(wxMouseEvent &)
{
    showTipOf(-1);
}

void ZKToolBar::OnLeftUp(wxMouseEvent &event)
{
    if (!layout_ || !press_.tracking())
        return;
    // press_.up weighs the button under the release and returns the one to send, or a negative
    // index for none.
    const int index = press_.up(layout_->hitTest(event.GetX(), event.GetY()));
    // The capture is freed before the command, which may open a dialog that waits for the user.
    releaseCapture();
    Refresh();
    if (accessible_)
        accessible_->update();
    if (index >= 0)
        sendCommand(index);
}

void ZKToolBar::OnCaptureLost(wxMouseCaptureLostEvent &)
{
    // Losing the capture ends the press without a command.
    press_.cancel();
    Refresh();
    if (accessible_)
        accessible_->update();
}

void ZKToolBar::releaseCapture()
{
    // Releasing only a held capture, since wxWidgets asserts on a release without one.
    if (HasCapture())
        ReleaseMouse();
}

void ZKToolBar::showTipOf(int index)
{
    // The same button keeps its tip as it is rather than setting it again on each motion.
    if (index == tipIndex_)
        return;
    tipIndex_ = index;
    // Empty space, a separator (empty tip) or a button without a tip shows no tip.
    if (index < 0 || tips_[index].empty())
        UnsetToolTip();
    else
        SetToolTip(tips_[index]);
}
