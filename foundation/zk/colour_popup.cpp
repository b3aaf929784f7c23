/*
 * Implements the drop-down grid: the constructor measures the box texts, lays the popup out,
 * places it on the button's display, shows it and grabs the mouse. Mouse motion and arrow keys
 * move the highlight through state_ and report each colour it gives to the button; a release,
 * Enter, Space, Escape or a lost grab ends it. End runs once: it releases the grab, may run the
 * custom-colour dialog, schedules its own deletion and tells the button last. Abandon lets the
 * button go first, leaving the popup unable to call back.
 */
#include "foundation/zk/colour_popup.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/color_button.h"
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/wx_text.h"

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>
#include <optional>

namespace {

wxRect toWxRect(const ColourRect &rect)
{
    // ColourRect's right and bottom lie one past its last pixel, as the work area's conversion
    // with GetRight() + 1 below shows; the wxRect is built from its width and height.
    return {rect.left, rect.top, rect.width(), rect.height()};
}

// A thin raised (or sunken) edge: light on the top and left, dark on the bottom and right.
void drawThinEdge(wxDC &dc, const wxRect &rect, bool raised)
{
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
    const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetPen(wxPen(raised ? light : dark));
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
    dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
    dc.SetPen(wxPen(raised ? dark : light));
    dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
    // The bottom line runs to GetLeft() - 1 because wxDC::DrawLine leaves out its end point; this
    // way the left corner pixel is still drawn.
    dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
}

int edgeSize()
{
    const int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_X);
    // Falls back to 2 pixels when the toolkit reports no edge width.
    return edge > 0 ? edge : 2;
}

// The arrow a key stands for, on the main keys or the keypad; nothing for any other key.
std::optional<ColourKey> arrowKey(int keyCode)
{
    switch (keyCode) {
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return ColourKey::down;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return ColourKey::up;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        return ColourKey::left;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        return ColourKey::right;
    default:
        return std::nullopt;
    }
}

} // namespace

CColourPopup::CColourPopup(CColorButton *button, const wxPoint &at, ColourRef colour,
                           const std::string &defaultText, const std::string &customText)
    : wxPopupWindow(button, wxBORDER_NONE), button_(button),
      state_(colour, ColourBoxes{!defaultText.empty(), !customText.empty()}),
      defaultText_(toWxText(defaultText)), customText_(toWxText(customText))
{
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    int textWidth = 0;
    int textHeight = 0;
    // Only the texts shown are measured; with both empty the width and height stay 0.
    for (const wxString *text : {&defaultText_, &customText_}) {
        if (text->empty())
            continue;
        const wxSize extent = GetTextExtent(*text);
        textWidth = std::max(textWidth, extent.x);
        textHeight = std::max(textHeight, extent.y);
    }
    layout_ = layoutColourPopup(edgeSize(), textWidth, textHeight, state_.boxes());

    // The work area of the display that holds the button, never only the primary one.
    const int displayIndex = wxDisplay::GetFromWindow(button);
    // wxNOT_FOUND means the button lies on no display; the first display is used then.
    const wxRect area = wxDisplay(displayIndex == wxNOT_FOUND ? 0u : unsigned(displayIndex)).GetClientArea();
    const ColourRect placed = placeColourPopup(
        at.x, at.y, layout_.width, layout_.height, button->GetSize().y,
        ColourRect{area.GetLeft(), area.GetTop(), area.GetRight() + 1, area.GetBottom() + 1});
    SetSize(toWxRect(placed));

    // A screen reader reads the popup by what it chooses: the colour the button is named after.
    setAccessiblePopupName(*this, accessibleName(*button));

    Bind(wxEVT_PAINT, &CColourPopup::OnPaint, this);
    Bind(wxEVT_MOTION, &CColourPopup::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CColourPopup::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CColourPopup::OnCaptureLost, this);
    // Once shown, the popup grabs the mouse, so motion and releases outside it come here too; that
    // is how a click outside ends the choice.
    Show();
    CaptureMouse();
}

CColourPopup::~CColourPopup()
{
    // A popup deleted while it still holds the mouse gives the grab back.
    if (HasCapture())
        ReleaseMouse();
}

bool CColourPopup::HandleKey(int keyCode)
{
    if (const std::optional<ColourKey> arrow = arrowKey(keyCode)) {
        // Moves from the current highlight, with the chosen colour and the boxes present passed
        // in.
        highlight(moveColourSelection(state_.current(), state_.chosen(), *arrow, state_.boxes()));
        return true;
    }
    switch (keyCode) {
    case WXK_ESCAPE:
        End(false);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        End(true);
        return true;
    default:
        // Other keys return false so that the button passes them on.
        return false;
    }
}

void CColourPopup::highlight(int selection)
{
    // Nothing is repainted or reported when state_ gives no colour, or once Abandon has cleared
    // button_.
    const std::optional<ColourRef> reported = state_.highlight(selection);
    if (!reported || !button_)
        return;
    const int current = state_.current();
    // Only a grid cell (a current of 0 or more) has a name for the tooltip; anything else drops
    // it.
    if (current >= 0)
        SetToolTip(toWxText(colourTable()[current].name));
    else
        UnsetToolTip();
    Refresh();
    button_->PopupChanged(*reported);
}

void CColourPopup::End(bool ok)
{
    // End can be reached from a release, a key and the deferred call after a lost grab; every call
    // after the first does nothing.
    if (ended_)
        return;
    ended_ = true;
    if (HasCapture())
        ReleaseMouse();
    // accept decides between a plain OK and customDialog when the custom box is the choice.
    ColourPopupEnd end = ok ? state_.accept() : ColourPopupEnd::cancel;
    ColourRef colour = state_.endColour(end);
    if (end == ColourPopupEnd::customDialog) {
        // Hidden before the modal dialog opens; the dialog starts from the colour the popup opened
        // with, and cancelling it ends as a cancel with that colour.
        Hide();
        const std::optional<ColourRef> chosen =
            button_ ? button_->ChooseCustomColour(state_.initialColour()) : std::nullopt;
        end = chosen ? ColourPopupEnd::ok : ColourPopupEnd::cancel;
        colour = chosen ? *chosen : state_.initialColour();
    }
    Hide();
    // Deleted once the event that ends it has been handled, never from inside its own handler.
    wxTheApp->ScheduleForDestruction(this);
    // The button hears last, after the popup has hidden itself and scheduled its deletion.
    if (button_)
        button_->PopupEnded(end == ColourPopupEnd::ok, colour);
}

void CColourPopup::Abandon()
{
    // Marking the popup ended makes any later End do nothing.
    ended_ = true;
    button_ = nullptr;
    if (HasCapture())
        ReleaseMouse();
}

void CColourPopup::OnMotion(wxMouseEvent &event)
{
    const int selection = layout_.hitTest(event.GetX(), event.GetY());
    // Motion over a gap or outside the popup keeps the last highlight.
    if (selection != kSelectNone)
        highlight(selection);
}

void CColourPopup::OnLeftUp(wxMouseEvent &event)
{
    // A release inside the popup accepts the highlight; one outside it cancels.
    End(wxRect(GetClientSize()).Contains(event.GetPosition()));
}

void CColourPopup::OnCaptureLost(wxMouseCaptureLostEvent &)
{
    // Another window took the mouse (another application came to the front): the choice is cancelled.
    CallAfter([this] { End(false); });
}

void CColourPopup::OnPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    Render(dc);
}

void CColourPopup::Render(wxDC &dc) const
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    drawThinEdge(dc, wxRect(size), true);
    dc.SetFont(GetFont());
    // A box is drawn only when the layout has one.
    if (layout_.defaultBox)
        drawBox(dc, *layout_.defaultBox, defaultText_, kSelectDefaultBox);
    for (int index = 0; index < kColourCount; ++index)
        drawCell(dc, index);
    if (layout_.customBox)
        drawBox(dc, *layout_.customBox, customText_, kSelectCustomBox);
}

void CColourPopup::drawCell(wxDC &dc, int index) const
{
    const wxRect cell = toWxRect(layout_.cell(index));
    // The highlight is raised and the chosen colour sunken; a cell that is both is drawn raised.
    if (index == state_.current())
        drawThinEdge(dc, cell, true);
    else if (index == state_.chosen())
        drawThinEdge(dc, cell, false);
    // The inset leaves the edge drawn above visible around the swatch.
    const int inset = layout_.margin + 1;
    dc.SetBrush(wxBrush(toWxColour(colourTable()[index].colour)));
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    dc.DrawRectangle(wxRect(cell).Deflate(inset));
}

void CColourPopup::drawBox(wxDC &dc, const ColourRect &box, const wxString &text, int selection) const
{
    const wxRect rect = toWxRect(box);
    const bool current = state_.current() == selection;
    const bool chosen = state_.chosen() == selection;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(
        wxSystemSettings::GetColour(chosen && !current ? wxSYS_COLOUR_3DLIGHT : wxSYS_COLOUR_3DFACE)));
    dc.DrawRectangle(wxRect(rect).Deflate(1));
    if (current)
        drawThinEdge(dc, rect, true);
    else if (chosen)
        drawThinEdge(dc, rect, false);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
    // The inner frame sits two margins inside the box, clear of its edge.
    dc.DrawRectangle(wxRect(rect).Deflate(2 * layout_.margin));
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawLabel(text, rect, wxALIGN_CENTRE);
}
