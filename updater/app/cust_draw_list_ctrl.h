#pragma once
#include "foundation/zk/accessible_item_source.h"

#include <wx/listctrl.h>

#include <memory>
#include <set>

class AccessibleChildren;

namespace updater {

// The list of updates: a report list whose odd rows (counted from 0) are drawn on a highlight colour
// when highlighting is on. The toolkit's list draws its rows itself: a screen reader gets them from
// here, as list items named by their columns, in a list named by the column titles.
class CCustDrawListCtrl : public wxListCtrl, private AccessibleItemSource {
public:
    CCustDrawListCtrl(wxWindow *parent, wxWindowID id);
    ~CCustDrawListCtrl() override;

    void SetRowHighlight(bool on, const wxColour &colour);
    // Gives every row its background; call after adding or removing rows.
    void refreshRowColours();
    // Tells a screen reader the list's name and rows again; call after changing the columns or rows.
    void tellScreenReaders();

private:
    int accessibleCount(Key parent) const override;
    std::optional<Key> accessibleAt(Key parent, int index) const override;
    std::optional<Place> accessiblePlace(Key item) const override;
    AccessibleItem accessibleItem(Key item) const override;
    // A row's states, by the rule every list's rows are told by (foundation/accessible_row_state.h).
    std::uint32_t accessibleStates(Key item) const override;
    wxRect accessibleScreenRect(Key item) const override;

    // Tells the states of the rows a selection or focus event may have changed: that row's and those of
    // the rows selected or current before and after it. The list's name and its rows stay as told.
    void tellRowStates(long row);
    // The rows selected or current now.
    std::set<long> markedRows() const;

    // The area that draws the rows and takes the focus; null when it cannot be found.
    wxWindow *rowsWindow() const;

    bool highlight_ = false;
    wxColour highlightColour_;
    std::unique_ptr<AccessibleChildren> accessible_;
    std::set<long> markedRows_;
};

} // namespace updater
