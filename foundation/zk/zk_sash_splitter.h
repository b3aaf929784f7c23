#pragma once
// A wxSplitterWindow split left and right that tells one handler when the user ends a drag of its bar,
// with the new width of the left window, and never loses a pane: its minimum pane size stays above zero
// and a double click on the bar does nothing. Sash changes made by the program or by resizing the window
// are not reported. The building block of CZKSplitterWnd.
#include <wx/splitter.h>

#include <functional>

class ZKSashSplitter : public wxSplitterWindow {
public:
    using DragHandler = std::function<void(int leftWidth)>;

    ZKSashSplitter() = default;
    ZKSashSplitter(wxWindow *parent, wxWindowID id = wxID_ANY);

    bool Create(wxWindow *parent, wxWindowID id = wxID_ANY);

    void SetDragHandler(DragHandler handler) { onDrag_ = std::move(handler); }

    // Values below 1 count as 1: a pane can never be dragged away.
    void SetMinimumPaneSize(int size);

protected:
    void OnDoubleClickSash(int x, int y) override;

private:
    void OnLeftUp(wxMouseEvent &event);
    void OnSashChanged(wxSplitterEvent &event);

    DragHandler onDrag_;
    bool endingDrag_ = false; // inside the release that ends a drag of the bar
    bool sashSet_ = false;    // the release set the sash
};
