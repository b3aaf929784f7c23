/*
 * Implements the colour button: it paints itself as a native push button around a swatch, opens a
 * CColourPopup on a click or on Space, Enter or F4, and turns what the popup reports into command
 * events carrying the colour in the extra long. The popup keeps a pointer back to the button and
 * calls PopupChanged, PopupEnded and ChooseCustomColour. popup_ is set by DropDown and cleared by
 * PopupEnded, and the destructor abandons a popup still open so it no longer calls back.
 */
#include "foundation/zk/color_button.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/colour_popup.h"
#include "foundation/zk/theme_palette.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_COLOURPICK_CHANGE, wxCommandEvent);
wxDEFINE_EVENT(EVT_COLOURPICK_DROPDOWN, wxCommandEvent);
wxDEFINE_EVENT(EVT_COLOURPICK_CLOSEUP, wxCommandEvent);
wxDEFINE_EVENT(EVT_COLOURPICK_OK, wxCommandEvent);
wxDEFINE_EVENT(EVT_COLOURPICK_CANCEL, wxCommandEvent);

namespace {

ColourRef toColourRef(const wxColour &colour)
{
    return makeColourRef(colour.Red(), colour.Green(), colour.Blue());
}

// Runs the modal colour dialog with its full section open, starting at initial; any answer but OK
// gives nothing.
std::optional<ColourRef> runColourDialog(wxWindow *parent, ColourRef initial)
{
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(toWxColour(initial));
    wxColourDialog dialog(parent, &data);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return toColourRef(dialog.GetColourData().GetColour());
}

} // namespace

CColorButton::CColorButton(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size)
{
    Create(parent, id, pos, size);
}

CColorButton::~CColorButton()
{
    // Abandon clears the popup's pointer to the button, so a popup still open never calls back
    // into a deleted button.
    if (popup_)
        popup_->Abandon();
}

bool CColorButton::Create(wxWindow *parent, wxWindowID id, const wxPoint &pos, const wxSize &size)
{
    // wxWANTS_CHARS lets keys such as Enter and the arrows reach the button's handlers instead of
    // being taken for dialog navigation.
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS))
        return false;
    defaultColour_ = toColourRef(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CColorButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CColorButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CColorButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CColorButton::OnLeftUp, this);
    // The keys stay with the button while the popup is open; it passes them on. Depending on who holds
    // the mouse the toolkit sends the hook first or only the key itself.
    Bind(wxEVT_CHAR_HOOK, &CColorButton::OnCharHook, this);
    Bind(wxEVT_KEY_DOWN, &CColorButton::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CColorButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CColorButton::OnFocus, this);
    // A screen reader meets a button here; the dialog names it by the label beside it.
    setAccessibleRole(*this, AccessibleRole::PushButton);
    return true;
}

void CColorButton::SetColor(ColourRef colour)
{
    colour_ = colour;
    // SetColor and SetDefaultColor may come before Create; the repaint waits until the native
    // window exists.
    if (GetHandle())
        Refresh();
}

void CColorButton::SetDefaultColor(ColourRef colour)
{
    defaultColour_ = colour;
    if (GetHandle())
        Refresh();
}

wxColour CColorButton::GetShownColour() const
{
    return toWxColour(colour_ == kClrDefault ? defaultColour_ : colour_);
}

wxSize CColorButton::DoGetBestSize() const
{
    return FromDIP(wxSize(48, 26));
}

void CColorButton::DropDown()
{
    // A second DropDown while the popup is open, or one on a disabled button, does nothing.
    if (popup_ || !IsEnabled())
        return;
    // The button's bottom-left corner in screen coordinates; the popup is placed from there.
    const wxPoint at = ClientToScreen(wxPoint(0, GetClientSize().y));
    popup_ = new CColourPopup(this, at, colour_, defaultText_, customText_);
    Refresh();
    notify(EVT_COLOURPICK_DROPDOWN, colour_);
}

void CColorButton::PopupChanged(ColourRef colour)
{
    // The highlighted colour is stored only with tracking on; the CHANGE event is sent either way.
    if (trackSelection_)
        SetColor(colour);
    notify(EVT_COLOURPICK_CHANGE, colour);
}

void CColorButton::PopupEnded(bool ok, ColourRef colour)
{
    // Cleared first, so the repaint no longer draws the button pressed and a handler of the events
    // below may open a new popup.
    popup_ = nullptr;
    Refresh();
    if (!ok) {
        // On cancel the button takes the colour the popup ended with, then sends CLOSEUP before
        // CANCEL.
        SetColor(colour);
        notify(EVT_COLOURPICK_CLOSEUP, colour);
        notify(EVT_COLOURPICK_CANCEL, colour);
        return;
    }
    const ColourRef before = colour_;
    // kClrAutomatic stores the default colour itself, not the marker. CHANGE follows only when the
    // stored colour moved: with colour_ red and red chosen, OK is sent but no CHANGE.
    SetColor(colour == kClrAutomatic ? defaultColour_ : colour);
    notify(EVT_COLOURPICK_CLOSEUP, colour);
    notify(EVT_COLOURPICK_OK, colour);
    if (colour_ != before)
        notify(EVT_COLOURPICK_CHANGE, colour_);
}

std::optional<ColourRef> CColorButton::ChooseCustomColour(ColourRef initial)
{
    return chooser_ ? chooser_(this, initial) : runColourDialog(this, initial);
}

void CColorButton::notify(const wxEventType &type, ColourRef colour)
{
    wxCommandEvent event(type, GetId());
    event.SetEventObject(this);
    // The ColourRef travels in the extra long; handlers read it back with GetExtraLong().
    // ProcessWindowEvent lets the command event go on up to the parent.
    event.SetExtraLong(static_cast<long>(colour));
    ProcessWindowEvent(event);
}

void CColorButton::Render(wxDC &dc)
{
    const wxSize size = GetClientSize();
    wxRect rect(size);
    // The whole area is first cleared to the parent's background: with a paint-only background
    // style nothing else erases it.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    int flags = 0;
    // The button looks pressed while the mouse is down on it and for as long as its popup is open.
    if (popup_ || pressed_)
        flags |= wxCONTROL_PRESSED;
    if (!IsEnabled())
        flags |= wxCONTROL_DISABLED;
    if (HasFocus() || popup_)
        flags |= wxCONTROL_FOCUSED;
    wxRendererNative::Get().DrawPushButton(this, dc, rect, flags);
    // A pressed button shifts its swatch one pixel down and right, as a pressed button's face
    // does.
    if (flags & wxCONTROL_PRESSED)
        rect.Offset(1, 1);
    // The swatch lies inside the button's frame, framed in the text colour (grey when disabled).
    rect.Deflate(FromDIP(6), FromDIP(5));
    // The ring sits 2 DIP outside the swatch, inside the button's frame.
    if (flags & wxCONTROL_FOCUSED)
        drawFocusRing(dc, wxRect(rect).Inflate(FromDIP(2)));
    dc.SetBrush(wxBrush(GetShownColour()));
    dc.SetPen(wxPen(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT)));
    dc.DrawRectangle(rect);
}

void CColorButton::drawFocusRing(wxDC &dc, const wxRect &around) const
{
    // Dotted in the button's text colour, as the lists draw their focused row: the toolkit's own focus
    // rectangle draws nothing on a window it does not know, so the focus would not show at all.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT), 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(around);
}

void CColorButton::OnPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void CColorButton::OnLeftDown(wxMouseEvent &event)
{
    pressed_ = true;
    SetFocus();
    Refresh();
    event.Skip();
}

void CColorButton::OnLeftUp(wxMouseEvent &event)
{
    // A click needs the press on the button and the release inside it; releasing after dragging
    // off only lifts the button.
    const bool click = pressed_ && wxRect(GetClientSize()).Contains(event.GetPosition());
    pressed_ = false;
    Refresh();
    if (click)
        DropDown();
}

void CColorButton::OnCharHook(wxKeyEvent &event)
{
    // While the popup is open the keys are the popup's; the dialog around does not see them.
    if (popup_) {
        // Keys the popup does not use, such as Tab, go on to the dialog.
        if (!popup_->HandleKey(event.GetKeyCode()))
            event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    // These keys open the popup and are not passed on, so Enter does not also press the dialog's
    // default button.
    if (key == WXK_SPACE || key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_F4) {
        DropDown();
        return;
    }
    event.Skip();
}

void CColorButton::OnKeyDown(wxKeyEvent &event)
{
    // Reached when the toolkit sends only the key itself; without an open popup the key goes on
    // unhandled.
    if (!popup_ || !popup_->HandleKey(event.GetKeyCode()))
        event.Skip();
}

void CColorButton::OnFocus(wxFocusEvent &event)
{
    // The repaint makes the dotted ring appear or go.
    Refresh();
    event.Skip();
}
