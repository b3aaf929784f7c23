#include "ui/logic/bar_state.h"

#include "platform/private_profile.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

using zandrel::test::TempDir;

TEST(BarState, BothBarsShownUntilStored)
{
    TempDir dir;
    EXPECT_EQ(loadBarState(dir / "zandrel.ini"), (BarState{true, true}));
}

TEST(BarState, StoredBesideTheOtherSettings)
{
    TempDir dir;
    const auto ini = dir / "zandrel.ini";
    ASSERT_TRUE(zandrel::platform::writeProfileString("Settings", "Font", "Sans", ini));
    for (const BarState state :
         {BarState{false, true}, BarState{true, false}, BarState{false, false}, BarState{true, true}}) {
        ASSERT_TRUE(saveBarState(state, ini));
        EXPECT_EQ(loadBarState(ini), state);
    }
    EXPECT_EQ(zandrel::platform::getProfileString("Settings", "Font", "", ini), "Sans");
    EXPECT_EQ(zandrel::platform::getProfileInt("BarState", "ToolBar", -1, ini), 1);
}

TEST(BarState, AFailedWriteSaysSo)
{
    TempDir dir;
    EXPECT_FALSE(saveBarState({}, dir / "missing-folder" / "zandrel.ini"));
}
