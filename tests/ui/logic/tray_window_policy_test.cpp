/*
 * Checks that TrayWindowPolicy hides a minimised window into the tray only when the preference is
 * on and the tray shows the icon, and that it asks for the window back when the tray goes away
 * while the window is hidden. Each case builds a fresh policy, because minimised() records the
 * hidden state that hiddenInTray() and trayChanged() read later.
 */
#include "ui/logic/tray_window_policy.h"

#include <gtest/gtest.h>

TEST(TrayWindowPolicy, HidesOnlyIntoATrayThatShowsTheIcon)
{
    struct Case {
        bool preference, trayShows;
        MinimiseAction action;
    };
    for (const Case &c :
         {Case{true, true, MinimiseAction::hideToTray}, Case{true, false, MinimiseAction::minimise},
          Case{false, true, MinimiseAction::minimise}, Case{false, false, MinimiseAction::minimise}}) {
        TrayWindowPolicy policy;
        EXPECT_EQ(policy.minimised(c.preference, c.trayShows), c.action) << c.preference << c.trayShows;
        EXPECT_EQ(policy.hiddenInTray(), c.action == MinimiseAction::hideToTray);
    }
}

TEST(TrayWindowPolicy, AHiddenWindowComesBackWhenTheTrayGoes)
{
    TrayWindowPolicy policy;
    policy.minimised(true, true);
    EXPECT_FALSE(policy.trayChanged(true)) << "the tray came back: nothing to do";
    // The tray going away while the window is hidden gives true once and clears the hidden state,
    // so the repeated call below has nothing left to do.
    EXPECT_TRUE(policy.trayChanged(false));
    EXPECT_FALSE(policy.hiddenInTray());
    EXPECT_FALSE(policy.trayChanged(false)) << "shown once";

    TrayWindowPolicy shownAgain;
    shownAgain.minimised(true, true);
    shownAgain.shown();
    EXPECT_FALSE(shownAgain.trayChanged(false)) << "a window on screen stays as it is";

    TrayWindowPolicy plain;
    plain.minimised(true, false);
    EXPECT_FALSE(plain.trayChanged(false)) << "minimised normally, not hidden";
}
