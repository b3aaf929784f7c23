#include "foundation/zk/captioned_view.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/wx_text.h"

#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

// The strip itself: the caption text centred on one line over the state's background, with a one-pixel
// line along its bottom that separates it from the pane's content.
class CaptionStrip : public wxWindow {
public:
    CaptionStrip(CCaptionedView *view, wxWindowID id) : wxWindow(view, id), view_(view)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        // The toolkit made the strip focusable as it created it (the override below is not seen from the
        // base class's constructor), and a screen reader then told a focusable label that no key reaches.
        SetCanFocus(false);
        Bind(wxEVT_PAINT, &CaptionStrip::OnPaint, this);
        // Clicking the caption puts the focus into the pane, as clicking a title bar activates a window.
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &event) {
            view_->SetFocus();
            event.Skip();
        });
    }

    void setText(const wxString &text)
    {
        text_ = text;
        setAccessible(*this, AccessibleRole::Label, text);
        Refresh();
    }
    const wxString &text() const { return text_; }

    // The caption never takes the focus itself.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnPaint(wxPaintEvent &)
    {
        wxPaintDC dc(this);
        view_->RenderCaption(dc);
    }

    CCaptionedView *view_;
    wxString text_;
};

CCaptionedView::CCaptionedView(wxWindow *parent, wxWindowID id)
{
    Create(parent, id);
}

CCaptionedView::~CCaptionedView()
{
    unbindTopLevel();
}

bool CCaptionedView::Create(wxWindow *parent, wxWindowID id)
{
    if (!wxPanel::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_nCaptionHeight = dc.GetCharHeight() + 2;
    m_wndCaption = new CaptionStrip(this, kCaptionId);
    m_wndCaption->SetSize(0, 0, GetClientSize().x, m_nCaptionHeight);

    Bind(wxEVT_SIZE, &CCaptionedView::OnSize, this);
    Bind(wxEVT_CHILD_FOCUS, &CCaptionedView::OnChildFocus, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &CCaptionedView::OnSysColourChanged, this);
    // Focus that moves to another pane or leaves the window is seen only at the top-level window.
    topLevel_ = wxGetTopLevelParent(this);
    if (topLevel_) {
        topLevel_->Bind(wxEVT_CHILD_FOCUS, &CCaptionedView::OnTopLevelFocus, this);
        topLevel_->Bind(wxEVT_ACTIVATE, &CCaptionedView::OnTopLevelActivate, this);
    }
    return true;
}

void CCaptionedView::unbindTopLevel()
{
    if (!topLevel_)
        return;
    topLevel_->Unbind(wxEVT_CHILD_FOCUS, &CCaptionedView::OnTopLevelFocus, this);
    topLevel_->Unbind(wxEVT_ACTIVATE, &CCaptionedView::OnTopLevelActivate, this);
    topLevel_ = nullptr;
}

void CCaptionedView::SetCaptionActive(bool active)
{
    const bool changed = active != m_bCaptionActive;
    m_bCaptionActive = active;
    if (m_wndCaption && changed) {
        m_wndCaption->Refresh();
        m_wndCaption->Update();
    }
}

void CCaptionedView::SetCaption(std::string_view text)
{
    if (!m_wndCaption)
        return;
    m_wndCaption->setText(toWxText(text));
    // The pane is named by its caption: a screen reader entering it hears which pane it is.
    setAccessible(*this, AccessibleRole::Panel, toWxText(text));
}

wxString CCaptionedView::GetCaption() const
{
    return m_wndCaption ? m_wndCaption->text() : wxString();
}

void CCaptionedView::RenderCaption(wxDC &dc) const
{
    if (!m_wndCaption)
        return;
    const wxSize size = m_wndCaption->GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(CaptionBackground(m_bCaptionActive)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // The line along the bottom separates the caption from the pane's content.
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.SetFont(m_wndCaption->GetFont());
    dc.SetTextForeground(CaptionForeground(m_bCaptionActive));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Drawn as text, not as a control's label: a "&" in a name shows as it is.
    dc.DrawLabel(m_wndCaption->text(), wxRect(0, 0, size.x, size.y - 1), wxALIGN_CENTRE);
}

wxWindow *CCaptionedView::GetCaptionWindow() const
{
    return m_wndCaption;
}

// The desktop's caption colours barely differ on GTK themes (a faint grey against another): the active
// pane takes the theme's selection colours, the others its button colours, both pairs made to be read.
wxColour CCaptionedView::CaptionBackground(bool active)
{
    if (active)
        return toWxColour(themeSelectionColours().background);
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

wxColour CCaptionedView::CaptionForeground(bool active)
{
    // The active caption takes the selection pair as a selected row does (made readable where the
    // theme's is not); the inactive one the theme's caption text, unless the theme pairs it with a colour
    // it cannot be read on.
    if (active)
        return toWxColour(themeSelectionColours().text);
    return toWxColour(readableColour(themeColour(wxSYS_COLOUR_BTNTEXT), toRgb(CaptionBackground(false)),
                                     themeTextColours()));
}

void CCaptionedView::OnSize(wxSizeEvent &event)
{
    if (m_wndCaption)
        m_wndCaption->SetSize(0, 0, GetClientSize().x, m_nCaptionHeight);
    event.Skip();
}

void CCaptionedView::OnChildFocus(wxChildFocusEvent &event)
{
    SetCaptionActive(true);
    event.Skip();
}

void CCaptionedView::OnTopLevelFocus(wxChildFocusEvent &event)
{
    const wxWindow *focus = wxWindow::FindFocus();
    followFocus(focus ? focus : event.GetWindow());
    event.Skip();
}

void CCaptionedView::OnTopLevelActivate(wxActivateEvent &event)
{
    if (event.GetActive())
        followFocus(wxWindow::FindFocus());
    else
        SetCaptionActive(false);
    event.Skip();
}

void CCaptionedView::followFocus(const wxWindow *focus)
{
    bool inside = false;
    for (const wxWindow *window = focus; window && !inside; window = window->GetParent())
        inside = window == this;
    SetCaptionActive(inside);
}

void CCaptionedView::OnSysColourChanged(wxSysColourChangedEvent &event)
{
    // The colours are read from the theme at every paint; a repaint is all a new theme needs.
    Refresh();
    if (m_wndCaption)
        m_wndCaption->Refresh();
    event.Skip();
}
