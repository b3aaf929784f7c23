#pragma once
// The frame's splitter: one row of columns side by side, made of nested splitters (the first holds
// column 0 and a splitter of the remaining columns, and so on). It behaves like a plain splitter and adds
// one thing: when the user finishes dragging a bar, it tells its observer the new width of the column
// left of that bar. Sizes set by the program and resizes of the frame are not reported.
//
// A pane never disappears: every column keeps a minimum width above zero, so a bar cannot be dragged to
// an edge to remove a pane, and a double click on a bar does nothing.
#include "foundation/zk/zk_sash_splitter.h"

#include <span>
#include <vector>

// Told about sizes the user chose by dragging a bar. Not owned by the splitter; it must outlive it.
class IZKSplitterObserver {
public:
    // The user dragged the bar below row `row`; `size` is the row's new height in pixels. A splitter of
    // one row never calls it.
    virtual void OnRowResized(int size, int row) = 0;
    // The user dragged the bar right of column `column`; `size` is the column's new width in pixels.
    virtual void OnColumnResized(int size, int column) = 0;

protected:
    ~IZKSplitterObserver() = default;
};

class CZKSplitterWnd : public ZKSashSplitter {
public:
    static constexpr int kDefaultMinimumColumnWidth = 20;

    CZKSplitterWnd() = default;

    // Creates the splitter of one row and `columns` columns (at least 1) as a child of parent. The panes
    // are created afterwards as children of GetPaneParent(column) and handed over with SetPanes.
    bool CreateStatic(wxWindow *parent, int columns, wxWindowID id = wxID_ANY);

    int GetColumnCount() const { return columnCount_; }
    // The window a column's pane must be created in; null for a column that does not exist.
    wxWindow *GetPaneParent(int column) const;

    // Places one pane per column (each created in GetPaneParent of its column); the columns left of the
    // last get the given widths (one per bar), the last column takes what remains. False when the counts
    // do not match or a pane has the wrong parent.
    bool SetPanes(std::span<wxWindow *const> panes, std::span<const int> widths);
    // The pane of a column (the row is always 0); null before SetPanes or for a cell that does not exist.
    wxWindow *GetPane(int row, int column) const;

    // The width of a column as laid out now (0 for a column that does not exist), and setting it by
    // program (not reported to the observer; columns left of the last only).
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    // The smallest width of every column.
    int GetMinimumColumnWidth() const { return minimumColumnWidth_; }

    void SetObserver(IZKSplitterObserver *observer) { m_pObserver = observer; }
    IZKSplitterObserver *GetObserver() const { return m_pObserver; }

private:
    void applyMinimumSizes();
    void reportColumn(int column, int width);

    IZKSplitterObserver *m_pObserver = nullptr;
    int columnCount_ = 0;
    std::vector<ZKSashSplitter *> splitters_; // splitters_[i] holds column i on its left; [0] is this
    std::vector<wxWindow *> panes_;
    int minimumColumnWidth_ = kDefaultMinimumColumnWidth;
};
