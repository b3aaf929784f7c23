/*
 * Table tests for pageAfterKey, which turns a key and its modifiers into the page a dialog should
 * turn to, or nullopt when the key is left to the dialog. Ctrl with Page Down or Tab moves
 * forward, and Ctrl with Page Up or Shift+Tab moves back, wrapping at both ends. Any other mix of
 * key and modifiers, a dialog of a single page, or a current page outside the range gives no turn.
 */
#include "ui/logic/page_turn_keys.h"

#include <gtest/gtest.h>

namespace {

// One row: a label for the failure message, the key and modifiers pressed, the current page, and
// the page expected, or nullopt for no turn.
struct Case {
    const char *what;
    PageTurnKey key;
    PageTurnModifiers modifiers;
    int current;
    std::optional<int> page;
};

TEST(PageTurnKeys, CtrlWithTabOrPageKeysTurnRoundThePages)
{
    // The modifiers are given as Ctrl, Shift and Alt, in that order, as the labels of the cases
    // show.
    const PageTurnModifiers ctrl{true, false, false};
    const PageTurnModifiers ctrlShift{true, true, false};
    const Case cases[] = {
        {"Ctrl+Page Down to the next", PageTurnKey::PageDown, ctrl, 0, 1},
        {"Ctrl+Page Down from the last to the first", PageTurnKey::PageDown, ctrl, 2, 0},
        {"Ctrl+Page Up to the one before", PageTurnKey::PageUp, ctrl, 2, 1},
        {"Ctrl+Page Up from the first to the last", PageTurnKey::PageUp, ctrl, 0, 2},
        {"Ctrl+Tab to the next", PageTurnKey::Tab, ctrl, 1, 2},
        {"Ctrl+Tab from the last to the first", PageTurnKey::Tab, ctrl, 2, 0},
        {"Ctrl+Shift+Tab to the one before", PageTurnKey::Tab, ctrlShift, 1, 0},
        {"Ctrl+Shift+Tab from the first to the last", PageTurnKey::Tab, ctrlShift, 0, 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageAfterKey(c.key, c.modifiers, c.current, 3), c.page) << c.what;
}

TEST(PageTurnKeys, OtherKeysAndModifiersAreLeftToTheDialog)
{
    const Case cases[] = {
        {"Tab alone moves the focus", PageTurnKey::Tab, {}, 0, std::nullopt},
        {"Shift+Tab alone moves the focus", PageTurnKey::Tab, {false, true, false}, 1, std::nullopt},
        {"Page Down alone scrolls", PageTurnKey::PageDown, {}, 0, std::nullopt},
        {"Ctrl+Alt+Page Down belongs to the desktop",
         PageTurnKey::PageDown,
         {true, false, true},
         0,
         std::nullopt},
        {"Ctrl+Shift+Page Down is no page key", PageTurnKey::PageDown, {true, true, false}, 0, std::nullopt},
        {"Ctrl with another key", PageTurnKey::Other, {true, false, false}, 0, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageAfterKey(c.key, c.modifiers, c.current, 3), c.page) << c.what;
}

TEST(PageTurnKeys, NoTurnWithoutAnotherPageOrFromAPageThatIsNone)
{
    EXPECT_EQ(pageAfterKey(PageTurnKey::PageDown, {true, false, false}, 0, 1), std::nullopt);
    // Both -1 and 3 lie outside pages 0 to 2 of this three-page dialog, so neither turns.
    EXPECT_EQ(pageAfterKey(PageTurnKey::PageDown, {true, false, false}, -1, 3), std::nullopt);
    EXPECT_EQ(pageAfterKey(PageTurnKey::PageDown, {true, false, false}, 3, 3), std::nullopt);
}

} // namespace
