#pragma once
// The program's tool bar: a row of buttons drawn as their images alone (no button frame, no hot-tracking
// highlight) on the button face colour with a one-pixel shadow line along the bottom. A disabled button is
// drawn lightened (faded into a dark face), a pressed one darkened (PngImageList). It keeps what a tool bar
// does: a click sends a wxEVT_TOOL command event with the button's id up the window chain, each button's
// enabling follows wxEVT_UPDATE_UI handlers at idle time, and the pointer over a button shows its tip.
//
// The buttons come from a table the caller gives (the kit knows no resources): ids, one SVG document per
// button and the tip; id 0 is a separator.
#include "foundation/tool_bar_layout.h"
#include "foundation/zk/accessible_children.h"
#include "foundation/zk/common/zk_window_reporter.h"
#include "foundation/zk/png_image_list.h"

#include <wx/control.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct ZKToolButton {
    int id = 0;           // the command event's id; 0 for a separator
    std::string_view svg; // the image (empty for a separator)
    std::string tip;      // UTF-8; made valid before it is shown
};

class ZKToolBar : public wxControl, public IZKReportable, private AccessibleItemSource {
public:
    static constexpr int kImageSize = 24;

    ZKToolBar() = default;
    ZKToolBar(wxWindow *parent, wxWindowID id = wxID_ANY);
    ~ZKToolBar() override;

    bool Create(wxWindow *parent, wxWindowID id = wxID_ANY);

    // Replaces the buttons with the table's, images imageSize x imageSize (logical pixels; rendered for
    // the display's scale factor). False, leaving the tool bar empty, when an image cannot be rendered or
    // the window is not created.
    bool LoadToolBar(std::span<const ZKToolButton> buttons, int imageSize = kImageSize);

    int GetToolCount() const { return layout_ ? layout_->count() : 0; }
    // The button of an id; -1 when there is none.
    int CommandToIndex(int id) const;
    wxRect GetItemRect(int index) const;
    wxString GetToolTipText(int id) const;

    void EnableTool(int id, bool enable);
    bool GetToolEnabled(int id) const;

    // While held (a modal dialog holds the window) every button tells a screen reader that it cannot be
    // used, and no click, by pointer or by a screen reader's action, reaches its command, whatever its own
    // enabling says; the buttons are drawn as their enabling says.
    void SetHeld(bool held);
    bool IsHeld() const { return held_; }
    // The state the button is drawn in: 0, pressed (4) or disabled (8), as toolDrawState says.
    unsigned GetToolDrawState(int id) const;

    const PngImageList &GetImages() const { return images_; }

    // Paints the tool bar as it looks now (its paint handler draws with it).
    void Render(wxDC &dc) const;

    // Sends the update events for every button (the toolkit calls it at idle time).
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

    // The buttons are for the pointer, like a native tool bar's: Tab passes them by and a click leaves the
    // focus where it was. Every button's command is in a menu, which the keyboard reaches.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // A button as a screen reader gets it (a child of the tool bar's accessibility object, keyed by its
    // place in the bar); its "click" action gives the button's command.
    AccessibleItem accessibleButton(int index) const;

    // The buttons as a user sees them: id, tip, place on the screen, enabled.
    std::vector<ZKReportedPart> ReportParts() const override;

protected:
    wxSize DoGetBestSize() const override;

private:
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override
    {
        return accessibleButton(static_cast<int>(item));
    }
    wxRect accessibleScreenRect(Key item) const override;
    void accessibleClick(Key item) override;
    // Sends the command of an enabled button.
    void sendCommand(int index);
    // The disabled images blend toward white on a light face and into a dark face (disabledBlendTarget).
    void FadeDisabledImagesIntoFace();
    void OnPaint(wxPaintEvent &event);
    void OnLeftDown(wxMouseEvent &event);
    void OnLeftUp(wxMouseEvent &event);
    void OnMotion(wxMouseEvent &event);
    void OnLeave(wxMouseEvent &event);
    void OnCaptureLost(wxMouseCaptureLostEvent &event);
    void showTipOf(int index);
    void releaseCapture();

    std::optional<ToolBarLayout> layout_;
    std::vector<wxString> tips_;
    std::vector<bool> enabled_;
    PngImageList images_;
    ToolBarPress press_;
    int tipIndex_ = -1;
    bool held_ = false;
    std::unique_ptr<AccessibleChildren> accessible_;
};
