/*
 * Table test for layoutPanes, which splits a window's client width among the library, channel and
 * headline panes, starting from the stored widths of the first two, where -1 means none was
 * stored.
 */
#include "ui/logic/pane_widths.h"

#include <gtest/gtest.h>

namespace {

// storeLibrary and storeChannel are the widths to write back, or -1 when nothing is to be stored;
// here only the cases with an unset width store.
struct PaneCase {
    const char *name;
    int client, library, channel;
    int wantLibrary, wantChannel, wantHeadline;
    int storeLibrary, storeChannel;
};

TEST(PaneWidths, FirstRunStoredAndTooWide)
{
    const PaneCase cases[] = {
        {"first run: thirds, both stored", 900, -1, -1, 300, 300, 300, 300, 300},
        {"channel unset: library is a third too", 900, 250, -1, 300, 300, 300, 300, 300},
        {"stored widths kept", 900, 200, 250, 200, 250, 450, -1, -1},
        {"too wide for the window: scaled, headline keeps its minimum", 600, 500, 400, 300, 240, 60, -1, -1},
        {"stored below the minimum: raised", 900, 5, 10, 60, 60, 780, -1, -1},
        {"window narrower than three minimum panes: thirds", 120, 300, 300, 40, 40, 40, -1, -1},
    };
    for (const PaneCase &c : cases) {
        SCOPED_TRACE(c.name);
        const PaneWidths widths = layoutPanes(c.client, c.library, c.channel);
        EXPECT_EQ(widths.library, c.wantLibrary);
        EXPECT_EQ(widths.channel, c.wantChannel);
        EXPECT_EQ(widths.headline, c.wantHeadline);
        // Whatever the stored widths, the three panes fill the client width exactly.
        EXPECT_EQ(widths.library + widths.channel + widths.headline, c.client);
        EXPECT_EQ(widths.storeLibrary, c.storeLibrary);
        EXPECT_EQ(widths.storeChannel, c.storeChannel);
    }
}

} // namespace
