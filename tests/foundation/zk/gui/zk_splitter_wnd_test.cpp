/*
 * Drives a three-column CZKSplitterWnd in a shown frame with a simulated mouse and checks which
 * width changes reach an IZKSplitterObserver. Column 0 lives directly in the splitter and columns
 * 1 and 2 in a nested splitter, so each bar belongs to a different wxSplitterWindow. The fixture
 * creates the panes, sets the first two widths and waits for the layout before any test drags. A
 * separate test checks pane parents and width counts without showing the frame.
 */
#include "foundation/zk/zk_splitter_wnd.h"

#include "tests/ui/gui/gui_pump.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <array>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

// Keeps every reported resize in call order, so tests can check how many reports came as well as
// their values.
class RecordingObserver : public IZKSplitterObserver {
public:
    void OnRowResized(int size, int row) override { rows.emplace_back(size, row); }
    void OnColumnResized(int size, int column) override { columns.emplace_back(size, column); }

    std::vector<std::pair<int, int>> rows;    // size, row
    std::vector<std::pair<int, int>> columns; // size, column
};

class SplitterTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "splitter", wxPoint(20, 20), wxSize(900, 400));
        splitter_ = new CZKSplitterWnd();
        // With three columns, each pane must be created in GetPaneParent of its own column, and
        // SetPanes takes one width fewer than the column count, the last column taking what is
        // left.
        ASSERT_TRUE(splitter_->CreateStatic(frame_, 3));
        std::array<wxWindow *, 3> panes{};
        for (int column = 0; column < 3; ++column)
            panes[column] = new wxPanel(splitter_->GetPaneParent(column));
        const std::array<int, 2> widths{200, 300};
        ASSERT_TRUE(splitter_->SetPanes(panes, widths));
        splitter_->SetObserver(&observer_);
        frame_->Show();
        frame_->Raise();
        // Pumps until the frame is on screen and both widths read back as set, so every test
        // starts from 200 and 300.
        ASSERT_TRUE(pumpUntil([this] {
            return splitter_->IsShownOnScreen() && splitter_->GetColumnWidth(0) == 200 &&
                   splitter_->GetColumnWidth(1) == 300;
        })) << splitter_->GetColumnWidth(0)
            << " " << splitter_->GetColumnWidth(1);
        pumpFor(100ms);
    }
    void TearDown() override
    {
        // Destroy defers the deletion to idle time, and the pump lets it run before the next test
        // builds its frame.
        frame_->Destroy();
        pumpFor(20ms);
    }

    // The screen point in the middle of the bar right of a column.
    wxPoint barOf(int column) const
    {
        // The bar right of a column is the sash of the splitter holding that column's pane: the
        // outer one for column 0, the nested one for column 1, which is why the point is converted
        // through the pane's parent.
        const wxWindow *pane = splitter_->GetPane(0, column);
        const wxRect rect = pane->GetRect();
        const wxSplitterWindow *owner = static_cast<wxSplitterWindow *>(pane->GetParent());
        return pane->GetParent()->ClientToScreen(
            wxPoint(rect.GetRight() + 1 + owner->GetSashSize() / 2, rect.GetTop() + rect.GetHeight() / 2));
    }

    void drag(wxPoint from, int dx)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(from);
        pumpFor(30ms);
        mouse.MouseDown();
        pumpFor(30ms);
        // Moving in five steps with pauses gives the splitter a run of motion events while the
        // button is down; for dx 50 the offsets are 10, 20, 30, 40 and 50.
        for (int step = 1; step <= 5; ++step) {
            mouse.MouseMove(from + wxPoint(dx * step / 5, 0));
            pumpFor(20ms);
        }
        mouse.MouseUp();
        pumpFor(80ms);
    }

    wxFrame *frame_ = nullptr;
    CZKSplitterWnd *splitter_ = nullptr;
    RecordingObserver observer_;
};

TEST_F(SplitterTest, DraggingABarReportsItsColumnAndTheNewWidth)
{
    // 200 + 50 = 250, and exactly one report arrives, with the middle column still at 300.
    drag(barOf(0), 50);
    ASSERT_TRUE(pumpUntil([this] { return !observer_.columns.empty(); }));
    ASSERT_EQ(observer_.columns.size(), 1u);
    EXPECT_EQ(observer_.columns[0], std::make_pair(250, 0));
    EXPECT_EQ(splitter_->GetColumnWidth(0), 250);
    EXPECT_EQ(splitter_->GetColumnWidth(1), 300) << "the middle column keeps its width";

    // The second bar is the nested splitter's sash: 300 - 40 = 260, reported for column 1.
    drag(barOf(1), -40);
    ASSERT_TRUE(pumpUntil([this] { return observer_.columns.size() == 2; }));
    EXPECT_EQ(observer_.columns[1], std::make_pair(260, 1));
    EXPECT_EQ(splitter_->GetColumnWidth(1), 260);
    EXPECT_TRUE(observer_.rows.empty());
}

TEST_F(SplitterTest, SizesSetByTheProgramOrByResizingTheFrameAreNotReported)
{
    // Widths set by the program, and a bar moved because the frame shrank to 300, must produce no
    // observer call.
    splitter_->SetColumnWidth(0, 150);
    splitter_->SetColumnWidth(1, 100);
    ASSERT_TRUE(pumpUntil([this] { return splitter_->GetColumnWidth(0) == 150; }));
    // Shrinking the frame pushes the inner bar to keep the last column at its minimum.
    frame_->SetSize(wxSize(300, 400));
    pumpFor(200ms);
    frame_->SetSize(wxSize(1000, 400));
    pumpFor(200ms);
    EXPECT_TRUE(observer_.columns.empty());
}

TEST_F(SplitterTest, APaneCanNeitherBeDraggedAwayNorRemovedByADoubleClick)
{
    // 200 - 400 would be negative, so the bar stops at the minimum width and that clamped width is
    // the one reported.
    drag(barOf(0), -400);
    ASSERT_TRUE(pumpUntil([this] { return !observer_.columns.empty(); }));
    EXPECT_TRUE(splitter_->IsSplit());
    EXPECT_EQ(splitter_->GetColumnWidth(0), CZKSplitterWnd::kDefaultMinimumColumnWidth);
    EXPECT_EQ(observer_.columns.back(), std::make_pair(CZKSplitterWnd::kDefaultMinimumColumnWidth, 0));

    // The last column is squeezed from the left by the first bar: the columns right of it keep their
    // minimum too.
    drag(barOf(0), 2000);
    pumpFor(100ms);
    EXPECT_GE(splitter_->GetColumnWidth(1), CZKSplitterWnd::kDefaultMinimumColumnWidth);
    EXPECT_GE(splitter_->GetColumnWidth(2), CZKSplitterWnd::kDefaultMinimumColumnWidth);

    wxUIActionSimulator mouse;
    for (int column = 0; column < 2; ++column) {
        mouse.MouseMove(barOf(column));
        pumpFor(30ms);
        // Double-clicking each bar must leave both splitters split and all three panes shown.
        mouse.MouseDblClick();
        pumpFor(150ms);
    }
    EXPECT_TRUE(splitter_->IsSplit());
    auto *inner = static_cast<wxSplitterWindow *>(splitter_->GetPaneParent(2));
    EXPECT_TRUE(inner->IsSplit());
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(splitter_->GetPane(0, column)->IsShown()) << column;
}

TEST_F(SplitterTest, WithoutAnObserverADragStillMovesTheBar)
{
    // With no observer the drag still moves the bar, 200 + 30 = 230, and the recorder set up
    // earlier hears nothing.
    splitter_->SetObserver(nullptr);
    drag(barOf(0), 30);
    ASSERT_TRUE(pumpUntil([this] { return splitter_->GetColumnWidth(0) == 230; }));
    EXPECT_TRUE(observer_.columns.empty());
}

TEST(Splitter, PanesMustBeMadeInTheirColumnsParentAndMatchTheCounts)
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "splitter");
    auto *splitter = new CZKSplitterWnd();
    ASSERT_TRUE(splitter->CreateStatic(frame, 3));
    EXPECT_EQ(splitter->GetColumnCount(), 3);
    // Column 0's parent is the outer splitter itself, columns 1 and 2 share the nested one, and
    // column 3 is out of range and gives null.
    EXPECT_EQ(splitter->GetPaneParent(0), splitter);
    EXPECT_NE(splitter->GetPaneParent(1), splitter);
    EXPECT_EQ(splitter->GetPaneParent(1), splitter->GetPaneParent(2));
    EXPECT_EQ(splitter->GetPaneParent(3), nullptr);

    std::array<wxWindow *, 3> wrong{new wxPanel(splitter), new wxPanel(splitter), new wxPanel(splitter)};
    const std::array<int, 2> widths{100, 100};
    EXPECT_FALSE(splitter->SetPanes(wrong, widths)) << "columns 1 and 2 live in the nested splitter";
    std::array<wxWindow *, 3> right{wrong[0], new wxPanel(splitter->GetPaneParent(1)),
                                    new wxPanel(splitter->GetPaneParent(2))};
    // One width for three columns is refused even though every pane now has the right parent.
    EXPECT_FALSE(splitter->SetPanes(right, std::span<const int>(widths).first(1)));
    EXPECT_TRUE(splitter->SetPanes(right, widths));
    EXPECT_EQ(splitter->GetPane(0, 2), right[2]);
    // Row 1 has no pane, so the lookup gives null.
    EXPECT_EQ(splitter->GetPane(1, 0), nullptr);

    auto *single = new CZKSplitterWnd();
    ASSERT_TRUE(single->CreateStatic(frame, 1));
    std::array<wxWindow *, 1> one{new wxPanel(single)};
    // A single column needs no widths, so an empty span is accepted; a splitter with zero columns
    // cannot be created.
    EXPECT_TRUE(single->SetPanes(one, {}));
    CZKSplitterWnd never;
    EXPECT_FALSE(never.CreateStatic(frame, 0));
    frame->Destroy();
    pumpFor(20ms);
}

} // namespace
