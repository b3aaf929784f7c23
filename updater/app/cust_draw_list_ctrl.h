#pragma once
#include <wx/listctrl.h>

namespace updater {

// The list of updates: a report list whose odd rows (counted from 0) are drawn on a highlight colour
// when highlighting is on.
class CCustDrawListCtrl : public wxListCtrl {
public:
    CCustDrawListCtrl(wxWindow *parent, wxWindowID id);

    void SetRowHighlight(bool on, const wxColour &colour);
    // Gives every row its background; call after adding or removing rows.
    void refreshRowColours();

private:
    bool highlight_ = false;
    wxColour highlightColour_;
};

} // namespace updater
