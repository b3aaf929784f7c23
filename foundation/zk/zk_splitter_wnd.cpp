#include "foundation/zk/zk_splitter_wnd.h"

#include <algorithm>

bool CZKSplitterWnd::CreateStatic(wxWindow *parent, int columns, wxWindowID id)
{
    if (columns < 1 || !Create(parent, id))
        return false;
    columnCount_ = columns;
    splitters_.assign(1, this);
    // Column i (below the last but one) sits on the left of splitters_[i]; the splitter of the columns
    // right of it is that splitter's right window, so it is made inside it.
    for (int column = 1; column + 1 < columns; ++column)
        splitters_.push_back(new ZKSashSplitter(splitters_.back()));
    for (std::size_t i = 0; i < splitters_.size(); ++i) {
        const int column = static_cast<int>(i);
        splitters_[i]->SetDragHandler([this, column](int width) { reportColumn(column, width); });
    }
    applyMinimumSizes();
    return true;
}

wxWindow *CZKSplitterWnd::GetPaneParent(int column) const
{
    if (column < 0 || column >= columnCount_)
        return nullptr;
    return splitters_[std::min<std::size_t>(column, splitters_.size() - 1)];
}

bool CZKSplitterWnd::SetPanes(std::span<wxWindow *const> panes, std::span<const int> widths)
{
    if (columnCount_ == 0 || static_cast<int>(panes.size()) != columnCount_ ||
        static_cast<int>(widths.size()) != columnCount_ - 1 || !panes_.empty())
        return false;
    for (int column = 0; column < columnCount_; ++column) {
        if (!panes[column] || panes[column]->GetParent() != GetPaneParent(column))
            return false;
    }
    panes_.assign(panes.begin(), panes.end());
    if (columnCount_ == 1) {
        Initialize(panes_[0]);
        return true;
    }
    for (int column = 0; column + 1 < columnCount_; ++column) {
        const bool beforeLast = column + 2 == columnCount_;
        wxWindow *right = beforeLast ? panes_[column + 1] : splitters_[column + 1];
        splitters_[column]->SplitVertically(panes_[column], right,
                                            std::max(widths[column], minimumColumnWidth_) +
                                                splitters_[column]->GetBorderSize());
    }
    return true;
}

wxWindow *CZKSplitterWnd::GetPane(int row, int column) const
{
    if (row != 0 || column < 0 || column >= static_cast<int>(panes_.size()))
        return nullptr;
    return panes_[column];
}

int CZKSplitterWnd::GetColumnWidth(int column) const
{
    const wxWindow *pane = GetPane(0, column);
    return pane ? pane->GetSize().x : 0;
}

void CZKSplitterWnd::SetColumnWidth(int column, int width)
{
    if (column < 0 || column + 1 >= columnCount_)
        return;
    ZKSashSplitter *splitter = splitters_[column];
    splitter->SetSashPosition(std::max(width, minimumColumnWidth_) + splitter->GetBorderSize());
}

void CZKSplitterWnd::applyMinimumSizes()
{
    for (std::size_t i = 0; i < splitters_.size(); ++i) {
        splitters_[i]->SetMinimumPaneSize(minimumColumnWidth_);
        if (i == 0)
            continue;
        // A nested splitter is the right window of the one before: it must keep room for each of its
        // columns and bars, or the outer bar could squeeze its panes below the minimum.
        const int columns = columnCount_ - static_cast<int>(i);
        const int width = columns * minimumColumnWidth_ +
                          (columns - 1) * (splitters_[i]->GetSashSize() + 2 * splitters_[i]->GetBorderSize());
        splitters_[i]->SetMinSize(wxSize(width, -1));
    }
}

void CZKSplitterWnd::reportColumn(int column, int width)
{
    if (m_pObserver)
        m_pObserver->OnColumnResized(width, column);
}
