#pragma once
// A push button that shows a colour and, when clicked, drops down a grid of 40 named colours with an
// "Automatic" box and a "More Colors..." box (CColourPopup); "More Colors..." opens the colour dialog.
// Choices reach the parent window as command events carrying the colour (a ColourRef) in GetExtraLong();
// a dialog may also just read GetColor when it closes.
#include "foundation/colour_grid.h"

#include <wx/control.h>
#include <wx/event.h>

#include <functional>
#include <optional>
#include <string>

// The highlighted colour changed / the popup opened / closed / a colour was chosen / the choice was
// cancelled. Sent with the button's id.
wxDECLARE_EVENT(EVT_COLOURPICK_CHANGE, wxCommandEvent);
wxDECLARE_EVENT(EVT_COLOURPICK_DROPDOWN, wxCommandEvent);
wxDECLARE_EVENT(EVT_COLOURPICK_CLOSEUP, wxCommandEvent);
wxDECLARE_EVENT(EVT_COLOURPICK_OK, wxCommandEvent);
wxDECLARE_EVENT(EVT_COLOURPICK_CANCEL, wxCommandEvent);

class CColourPopup;

class CColorButton : public wxControl {
public:
    // Asks the user for any colour, starting at the given one; nothing when the user cancels.
    using ColourChooser = std::function<std::optional<ColourRef>(wxWindow *parent, ColourRef initial)>;

    CColorButton() = default;
    CColorButton(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                 const wxSize &size = wxDefaultSize);
    ~CColorButton() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxPoint &pos = wxDefaultPosition,
                const wxSize &size = wxDefaultSize);

    // The colour; kClrDefault (the start) shows the default colour.
    ColourRef GetColor() const { return colour_; }
    void SetColor(ColourRef colour);
    // Drawn for kClrDefault and taken when "Automatic" is chosen; starts as the theme's workspace colour.
    ColourRef GetDefaultColor() const { return defaultColour_; }
    void SetDefaultColor(ColourRef colour);
    // The colour the button shows.
    wxColour GetShownColour() const;

    void SetDefaultText(const std::string &text) { defaultText_ = text; }
    void SetCustomText(const std::string &text) { customText_ = text; }
    // When on, the colour follows the highlight in the popup, not only final choices. Off at the start.
    void SetTrackSelection(bool track) { trackSelection_ = track; }
    // Replaces the colour dialog (tests answer with it).
    void SetColourChooser(ColourChooser chooser) { chooser_ = std::move(chooser); }

    // Opens the popup under the button, as a click does.
    void DropDown();
    bool IsDroppedDown() const { return popup_ != nullptr; }
    CColourPopup *GetPopup() const { return popup_; }

    // Paints the button as it looks now (its paint handler draws with it).
    void Render(wxDC &dc);

    // What the popup reports (CColourPopup calls them).
    void PopupChanged(ColourRef colour);
    void PopupEnded(bool ok, ColourRef colour);
    std::optional<ColourRef> ChooseCustomColour(ColourRef initial);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent &event);
    void OnLeftDown(wxMouseEvent &event);
    void OnLeftUp(wxMouseEvent &event);
    void OnCharHook(wxKeyEvent &event);
    void OnKeyDown(wxKeyEvent &event);
    void OnFocus(wxFocusEvent &event);
    void notify(const wxEventType &type, ColourRef colour);
    void drawFocusRing(wxDC &dc, const wxRect &around) const;

    ColourRef colour_ = kClrDefault;
    ColourRef defaultColour_ = 0;
    std::string defaultText_ = "Automatic";
    std::string customText_ = "More Colors...";
    bool trackSelection_ = false;
    bool pressed_ = false;
    CColourPopup *popup_ = nullptr; // owns itself; tells the button when it ends
    ColourChooser chooser_;
};
