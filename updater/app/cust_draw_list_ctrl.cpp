#include "updater/app/cust_draw_list_ctrl.h"

namespace updater {

CCustDrawListCtrl::CCustDrawListCtrl(wxWindow *parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL)
{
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

} // namespace updater
