#pragma once
// A pane with a one-line caption strip across its top, painted in the theme's active-caption colours
// while the focus is inside the pane (like the title bar of an active window) and in the inactive-caption
// colours otherwise. The three panes of the main window derive from it and lay their own children out
// below GetCaptionHeight().
#include <wx/panel.h>

#include <string_view>

class CaptionStrip;
class wxDC;

class CCaptionedView : public wxPanel {
public:
    // The caption strip is a child with this id.
    static constexpr int kCaptionId = 101;

    CCaptionedView() = default;
    CCaptionedView(wxWindow *parent, wxWindowID id = wxID_ANY);
    ~CCaptionedView() override;

    // Creates the window and its caption (empty text). False when the window cannot be created.
    bool Create(wxWindow *parent, wxWindowID id = wxID_ANY);

    // Stores the flag; once the window exists the caption is repainted at once.
    virtual void SetCaptionActive(bool active);
    bool IsCaptionActive() const { return m_bCaptionActive; }

    // The caption's text (UTF-8; made valid first, "&" shown as it is). Ignored before Create.
    virtual void SetCaption(std::string_view text);
    wxString GetCaption() const;

    // Height of the caption in pixels: the GUI font's character height + 2; 0 before Create. Derived
    // views add the strips of their own.
    virtual int GetCaptionHeight() const { return m_nCaptionHeight; }

    // Paints the caption strip as it looks now (the strip's paint handler draws with it).
    void RenderCaption(wxDC &dc) const;

    // The caption strip (null before Create); its colours for the given state.
    wxWindow *GetCaptionWindow() const;
    static wxColour CaptionBackground(bool active);
    static wxColour CaptionForeground(bool active);

private:
    void OnSize(wxSizeEvent &event);
    void OnChildFocus(wxChildFocusEvent &event);
    void OnTopLevelFocus(wxChildFocusEvent &event);
    void OnTopLevelActivate(wxActivateEvent &event);
    void OnSysColourChanged(wxSysColourChangedEvent &event);
    // Active exactly while the window holding the focus is this view or lies inside it.
    void followFocus(const wxWindow *focus);
    void unbindTopLevel();

    CaptionStrip *m_wndCaption = nullptr;
    int m_nCaptionHeight = 0;
    bool m_bCaptionActive = false;
    wxWindow *topLevel_ = nullptr;
};
