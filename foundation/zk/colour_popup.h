#pragma once
// The colour picker's drop-down: the 40 named colours in a grid with the "Automatic" box above and the
// "More Colors..." box below, opened by CColorButton under itself (above it when there is no room below,
// always on the work area of the display that holds the button). The mouse highlights and chooses; the
// button hands the arrow keys, Return, Space and Escape on while the popup is open. It destroys itself
// when it ends and tells the button how. The rules live in foundation/colour_grid.h.
#include "foundation/colour_grid.h"

#include <wx/popupwin.h>

#include <string>

class CColorButton;

class CColourPopup : public wxPopupWindow {
public:
    // Opens at once at `at` (screen coordinates, the button's lower-left corner) with the colour; empty
    // texts leave their box out.
    CColourPopup(CColorButton *button, const wxPoint &at, ColourRef colour, const std::string &defaultText,
                 const std::string &customText);
    ~CColourPopup() override;

    const ColourPopupState &GetState() const { return state_; }
    const ColourPopupLayout &GetLayout() const { return layout_; }

    // A key the button passed on: true when the popup used it.
    bool HandleKey(int keyCode);
    // Ends the popup: OK (the highlighted choice; the colour dialog for "More Colors...") or cancel.
    void End(bool ok);
    // The button is going away: the popup ends without telling it (it is deleted with the button).
    void Abandon();

    // Paints the popup as it looks now (its paint handler draws with it).
    void Render(wxDC &dc) const;

private:
    void OnPaint(wxPaintEvent &event);
    void OnMotion(wxMouseEvent &event);
    void OnLeftUp(wxMouseEvent &event);
    void OnCaptureLost(wxMouseCaptureLostEvent &event);
    void highlight(int selection);
    void drawBox(wxDC &dc, const ColourRect &box, const wxString &text, int selection) const;
    void drawCell(wxDC &dc, int index) const;

    CColorButton *button_;
    ColourPopupState state_;
    ColourPopupLayout layout_;
    wxString defaultText_;
    wxString customText_;
    bool ended_ = false;
};
