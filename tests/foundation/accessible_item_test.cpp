// What a screen reader is told of a tool bar button and of a line of text a window draws.
#include "foundation/accessible_item.h"

#include <gtest/gtest.h>

namespace {

TEST(AccessibleItem, AButtonIsNamedByItsTipAndPressedOnlyWhileEnabled)
{
    struct Case {
        bool enabled;
        bool pressed;
        bool toldEnabled;
        bool toldPressed;
    } cases[] = {
        {true, false, true, false},
        {true, true, true, true},
        // A disabled button is never drawn pressed, nor told so.
        {false, true, false, false},
        {false, false, false, false},
    };
    for (const Case &c : cases) {
        const AccessibleItem item = toolButtonItem("Refresh", c.enabled, c.pressed);
        EXPECT_EQ(item.role, AccessibleItemRole::PushButton);
        EXPECT_EQ(item.name, "Refresh");
        EXPECT_TRUE(item.clickable);
        EXPECT_EQ(item.has(kAccessibleEnabled), c.toldEnabled) << c.enabled << c.pressed;
        EXPECT_EQ(item.has(kAccessiblePressed), c.toldPressed) << c.enabled << c.pressed;
    }
}

TEST(AccessibleItem, ATextLineShowsOnlyWithTextOnAShownWindow)
{
    EXPECT_TRUE(textLineItem("Ready", true).has(kAccessibleShowing));
    EXPECT_FALSE(textLineItem("", true).has(kAccessibleShowing));
    EXPECT_FALSE(textLineItem("Ready", false).has(kAccessibleShowing));
    const AccessibleItem line = textLineItem("Channels: 3", true);
    EXPECT_EQ(line.role, AccessibleItemRole::Label);
    EXPECT_EQ(line.name, "Channels: 3");
    EXPECT_FALSE(line.clickable);
}

} // namespace
