#include "foundation/zk/zk_sash_splitter.h"

#include "foundation/zk/accessible_name.h"

#include <algorithm>

ZKSashSplitter::ZKSashSplitter(wxWindow *parent, wxWindowID id)
{
    Create(parent, id);
}

bool ZKSashSplitter::Create(wxWindow *parent, wxWindowID id)
{
    if (!wxSplitterWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize,
                                  wxSP_3DSASH | wxSP_LIVE_UPDATE | wxNO_BORDER))
        return false;
    // A growing window gives the room to the right: the columns keep their widths, as the panes of a
    // static splitter do.
    SetSashGravity(0.0);
    SetMinimumPaneSize(1);
    // Runs before the splitter's own mouse handling, which it calls itself.
    Bind(wxEVT_LEFT_UP, &ZKSashSplitter::OnLeftUp, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &ZKSashSplitter::OnSashChanged, this);
    // It only lays out its panes, which carry the names.
    setAccessible(*this, AccessibleRole::Filler, wxString());
    return true;
}

void ZKSashSplitter::SetMinimumPaneSize(int size)
{
    wxSplitterWindow::SetMinimumPaneSize(std::max(size, 1));
}

void ZKSashSplitter::OnDoubleClickSash(int, int)
{
    // The base removes a pane here when the minimum pane size is 0; a pane of the frame must stay.
}

void ZKSashSplitter::OnLeftUp(wxMouseEvent &event)
{
    // The splitter reports a changed sash both at the end of a drag and when a resize of the window
    // pushes the bar; only the first is the user's choice. The release that ends a drag is the one place
    // that tells them apart.
    const bool dragging = m_dragMode == wxSPLIT_DRAG_DRAGGING;
    endingDrag_ = dragging;
    sashSet_ = false;
    wxSplitterWindow::OnMouseEvent(event);
    endingDrag_ = false;
    if (dragging && sashSet_ && onDrag_ && GetWindow1())
        onDrag_(GetWindow1()->GetSize().x);
}

void ZKSashSplitter::OnSashChanged(wxSplitterEvent &event)
{
    if (endingDrag_)
        sashSet_ = true;
    event.Skip();
}
