#include "updater/app/cust_draw_list_ctrl.h"

#include "foundation/accessible_row_state.h"
#include "foundation/zk/accessible_children.h"
#include "foundation/zk/accessible_name.h"

namespace updater {

CCustDrawListCtrl::CCustDrawListCtrl(wxWindow *parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL)
{
    if (wxWindow *rows = rowsWindow()) {
        accessible_ = std::make_unique<AccessibleChildren>(*rows, static_cast<AccessibleItemSource &>(*this));
        const auto tellRow = [this](wxListEvent &event) {
            event.Skip();
            tellRowStates(event.GetIndex());
            if (accessible_ != nullptr && event.GetIndex() >= 0 &&
                event.GetEventType() == wxEVT_LIST_ITEM_FOCUSED)
                accessible_->focus(event.GetIndex());
        };
        for (const auto type :
             {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED, wxEVT_LIST_ITEM_FOCUSED})
            Bind(type, tellRow);
    }
}

CCustDrawListCtrl::~CCustDrawListCtrl()
{
    // The rows' objects go before the rows: the list's own destruction may still send row events.
    accessible_.reset();
}

void CCustDrawListCtrl::SetRowHighlight(bool on, const wxColour &colour)
{
    highlight_ = on;
    highlightColour_ = colour;
    refreshRowColours();
}

void CCustDrawListCtrl::refreshRowColours()
{
    for (long row = 0; row < GetItemCount(); ++row)
        SetItemBackgroundColour(row, highlight_ && row % 2 == 1 ? highlightColour_ : GetBackgroundColour());
}

void CCustDrawListCtrl::tellScreenReaders()
{
    wxWindow *rows = rowsWindow();
    if (rows == nullptr || accessible_ == nullptr)
        return;
    wxString name;
    for (int column = 0; column < GetColumnCount(); ++column) {
        wxListItem title;
        title.SetMask(wxLIST_MASK_TEXT);
        if (GetColumn(column, title))
            name += (name.empty() ? "" : ", ") + title.GetText();
    }
    setAccessible(*rows, AccessibleRole::List, name);
    // The boxes round the rows only lay them out.
    setAccessibleRole(*this, AccessibleRole::Filler);
    accessible_->updateChildren(kWindow);
    accessible_->update();
    markedRows_ = markedRows();
}

void CCustDrawListCtrl::tellRowStates(long row)
{
    if (accessible_ == nullptr)
        return;
    // The row of the event, and the rows that were selected or current before it: the ones it may have
    // changed (moving the selection leaves the old row unselected without an event of its own).
    std::set<long> changed = markedRows_;
    markedRows_ = markedRows();
    changed.insert(markedRows_.begin(), markedRows_.end());
    if (row >= 0)
        changed.insert(row);
    for (const long each : changed)
        accessible_->update(Key(each));
}

std::set<long> CCustDrawListCtrl::markedRows() const
{
    std::set<long> rows;
    for (const int state : {wxLIST_STATE_SELECTED, wxLIST_STATE_FOCUSED})
        for (long row = GetNextItem(-1, wxLIST_NEXT_ALL, state); row >= 0;
             row = GetNextItem(row, wxLIST_NEXT_ALL, state))
            rows.insert(row);
    return rows;
}

wxWindow *CCustDrawListCtrl::rowsWindow() const
{
    // The generic list's row area is a child window of its own; its class is not public, so it is found
    // among the children by its address.
    for (wxWindow *child : GetChildren())
        if (static_cast<const void *>(child) == static_cast<const void *>(m_mainWin))
            return child;
    return nullptr;
}

int CCustDrawListCtrl::accessibleCount(Key parent) const
{
    return parent == kWindow ? GetItemCount() : 0;
}

std::optional<AccessibleItemSource::Key> CCustDrawListCtrl::accessibleAt(Key parent, int index) const
{
    if (parent != kWindow || index < 0 || index >= GetItemCount())
        return std::nullopt;
    return Key(index);
}

std::optional<AccessibleItemSource::Place> CCustDrawListCtrl::accessiblePlace(Key item) const
{
    if (item < 0 || item >= GetItemCount())
        return std::nullopt;
    return Place{kWindow, int(item)};
}

AccessibleItem CCustDrawListCtrl::accessibleItem(Key item) const
{
    AccessibleItem row;
    row.role = AccessibleItemRole::ListItem;
    if (item < 0 || item >= GetItemCount())
        return row;
    wxString name;
    for (int column = 0; column < GetColumnCount(); ++column)
        if (const wxString text = GetItemText(long(item), column); !text.empty())
            name += (name.empty() ? "" : ", ") + text;
    row.name = name.utf8_string();
    row.states = accessibleStates(item);
    return row;
}

std::uint32_t CCustDrawListCtrl::accessibleStates(Key item) const
{
    if (item < 0 || item >= GetItemCount())
        return 0;
    const wxWindow *rows = rowsWindow();
    AccessibleRowState state;
    state.selected = GetItemState(long(item), wxLIST_STATE_SELECTED) != 0;
    state.current = GetItemState(long(item), wxLIST_STATE_FOCUSED) != 0;
    state.windowFocused = rows != nullptr && rows->HasFocus();
    state.shown = !accessibleScreenRect(item).IsEmpty();
    return listRowStates(state);
}

wxRect CCustDrawListCtrl::accessibleScreenRect(Key item) const
{
    wxRect place;
    const wxWindow *rows = rowsWindow();
    if (rows == nullptr || item < 0 || item >= GetItemCount() || !GetItemRect(long(item), place))
        return {};
    // GetItemRect answers in the list's own coordinates, the row area's top below its header.
    place.Offset(ClientToScreen(wxPoint(0, 0)));
    const wxRect shown(rows->GetScreenPosition(), rows->GetClientSize());
    return place.Intersect(shown);
}

} // namespace updater
