#pragma once
// A pane of the main window: a one-line caption strip (drawn in the active caption colour while the pane
// has the focus), a small tool bar right under it, and one control filling the rest. The library,
// channel and headline panes derive from it.
#include <string>

#include <wx/panel.h>

class wxToolBar;

class CCaptionedViewEx : public wxPanel {
public:
    CCaptionedViewEx() = default;
    bool Create(wxWindow *parent, const std::string &caption);

    void SetCaption(const std::string &text);
    void SetCaptionActive(bool active);
    bool IsCaptionActive() const { return active_; }
    // Builds the tool bar from its table (ui/res/frame_toolbars.h); true when it exists.
    bool CreateToolBar(int toolBarId);
    wxToolBar *toolBar() const { return toolBar_; }
    // The height of the caption and the tool bar together: where the pane's control starts.
    int GetCaptionHeight() const;
    int captionStripHeight() const { return captionHeight_; }

protected:
    // Lays the pane's own control(s) out in the area below the caption and tool bar.
    virtual void layoutContent(const wxRect &area) = 0;
    void layout();

private:
    void onSize(wxSizeEvent &event);
    void onPaintCaption(wxPaintEvent &event);

    wxWindow *caption_ = nullptr;
    wxToolBar *toolBar_ = nullptr;
    std::string captionText_;
    int captionHeight_ = 0;
    bool active_ = false;
};
