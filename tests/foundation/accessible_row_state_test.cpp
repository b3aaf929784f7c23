// The states a screen reader is told of a row of a list or a tree, whichever window draws it.
#include "foundation/accessible_row_state.h"

#include <gtest/gtest.h>

namespace {

bool has(std::uint32_t states, AccessibleItemState state)
{
    return (states & state) != 0;
}

TEST(AccessibleRowState, FocusIsToldOnlyForTheCurrentRowOfAFocusedWindow)
{
    struct Case {
        AccessibleRowState state;
        bool focused;
    } cases[] = {
        {{false, true, true, true}, true},
        {{false, true, false, true}, false}, // the current row of a window without the focus
        {{true, false, true, true}, false},  // selected, but the keyboard is elsewhere
    };
    for (const Case &c : cases)
        EXPECT_EQ(has(listRowStates(c.state), kAccessibleFocused), c.focused);
}

TEST(AccessibleRowState, RowStatesFollowSelectionAndScreen)
{
    const std::uint32_t hidden = listRowStates({true, false, false, false});
    EXPECT_TRUE(has(hidden, kAccessibleSelected));
    EXPECT_TRUE(has(hidden, kAccessibleSelectable));
    EXPECT_FALSE(has(hidden, kAccessibleShowing));
    EXPECT_TRUE(has(listRowStates({false, false, false, true}), kAccessibleShowing));
    EXPECT_FALSE(has(listRowStates({false, false, false, true}), kAccessibleSelected));
}

} // namespace
