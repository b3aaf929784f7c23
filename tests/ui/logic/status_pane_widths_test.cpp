#include "ui/logic/status_pane_widths.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

int total(const std::vector<int> &widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// The main window's panes: the message pane ("Ready": 50), two 43-space placeholders that show nothing
// now (a margin of 12) and the counts pane.
const std::vector<StatusPaneSpace> kPanes{{0, 50}, {190, 12}, {190, 12}, {280, 260}};

} // namespace

TEST(StatusPaneWidths, AWideBarGivesThePlaceholdersTheirWidthAndTheRestToTheMessagePane)
{
    const std::vector<int> widths = statusPaneWidths(kPanes, 1000);
    EXPECT_EQ(widths, (std::vector<int>{340, 190, 190, 280}));
    // Exactly wide enough: the message pane has its text's width.
    EXPECT_EQ(statusPaneWidths(kPanes, 710), (std::vector<int>{50, 190, 190, 280}));
}

TEST(StatusPaneWidths, ANarrowBarShrinksThePanesToTheirTextsBeforeTheMessagePaneLosesReady)
{
    // 1.5x text in a 700-pixel window: the placeholders want 660 + 75, more than there is.
    const std::vector<StatusPaneSpace> large{{0, 75}, {285, 18}, {285, 18}, {420, 390}};
    const std::vector<int> widths = statusPaneWidths(large, 700);
    ASSERT_EQ(widths.size(), 4u);
    EXPECT_GE(widths[0], 75) << "the message pane keeps Ready";
    EXPECT_GE(widths[3], 390) << "the counts keep their text";
    EXPECT_GE(widths[1], 18);
    EXPECT_GE(widths[2], 18);
    EXPECT_LE(total(widths), 700);
    EXPECT_GE(total(widths), 700 - 3) << "only rounding is left over";
    // The two like panes give up alike.
    EXPECT_EQ(widths[1], widths[2]);
    // A pane that shows a long text now keeps it, the empty one gives up more.
    const std::vector<StatusPaneSpace> busy{{0, 75}, {285, 260}, {285, 18}, {420, 390}};
    const std::vector<int> busyWidths = statusPaneWidths(busy, 800);
    EXPECT_GE(busyWidths[1], 260);
    EXPECT_GE(busyWidths[0], 75);
    EXPECT_LE(total(busyWidths), 800);
}

TEST(StatusPaneWidths, WhenTheTextsThemselvesDoNotFitEachPaneKeepsItsTextAndTheEdgeCutsTheLast)
{
    const std::vector<int> widths = statusPaneWidths(kPanes, 200);
    EXPECT_EQ(widths, (std::vector<int>{50, 12, 12, 260}));
    EXPECT_EQ(statusPaneWidths(kPanes, 0), (std::vector<int>{50, 12, 12, 260}));
    EXPECT_EQ(statusPaneWidths(kPanes, -40), (std::vector<int>{50, 12, 12, 260}));
}

TEST(StatusPaneWidths, OddInputs)
{
    EXPECT_TRUE(statusPaneWidths({}, 500).empty());
    // The message pane alone takes the bar.
    EXPECT_EQ(statusPaneWidths(std::vector<StatusPaneSpace>{{0, 50}}, 500), (std::vector<int>{500}));
    // A placeholder narrower than the text shown: the text wins.
    EXPECT_EQ(statusPaneWidths(std::vector<StatusPaneSpace>{{0, 10}, {20, 100}}, 500),
              (std::vector<int>{400, 100}));
    // Negative widths count as none.
    EXPECT_EQ(statusPaneWidths(std::vector<StatusPaneSpace>{{0, -5}, {-20, -100}}, 30),
              (std::vector<int>{30, 0}));
}

TEST(StatusPaneWidths, TextsThatDifferInTheirNumbersAloneHaveOneShape)
{
    EXPECT_EQ(statusTextShape("Channels: 60, unread items: 135"), "Channels: 00, unread items: 000");
    EXPECT_EQ(statusTextShape("Queued 7 channel(s)"), statusTextShape("Queued 3 channel(s)"));
    EXPECT_NE(statusTextShape("Queued 7 channel(s)"), statusTextShape("Queued 12 channel(s)"));
    EXPECT_EQ(statusTextShape(""), "");
    // Letters, and bytes of other scripts, stay as they are.
    EXPECT_EQ(statusTextShape("Kan\xC3\xA4le: 4"), "Kan\xC3\xA4le: 0");
}
