#pragma once
// A pane of the main window: the window kit's captioned view (a caption strip that shows whether the
// focus is inside the pane) with a small tool bar right under the caption and one control filling the
// rest. The library, channel and headline panes derive from it.
#include "foundation/zk/captioned_view.h"

#include <string>

class ZKToolBar;

class CCaptionedViewEx : public CCaptionedView {
public:
    CCaptionedViewEx() = default;
    bool Create(wxWindow *parent, const std::string &caption);

    // Builds the tool bar from its resource (ui/res/tool_bar_resources.h); true when it exists. A second
    // call finds it made.
    bool CreateToolBar(int toolBarId);
    ZKToolBar *toolBar() const { return toolBar_; }
    // The caption and the tool bar together: where the pane's control starts. Without a tool bar, the
    // caption alone.
    int GetCaptionHeight() const override;

protected:
    // Lays the pane's own control(s) out in the area below the caption and tool bar.
    virtual void layoutContent(const wxRect &area) = 0;
    void layout();

private:
    void onSize(wxSizeEvent &event);

    ZKToolBar *toolBar_ = nullptr;
};
