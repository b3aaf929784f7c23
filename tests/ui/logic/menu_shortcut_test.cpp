/*
 * Tests parseMenuShortcut, which reads the key text after a tab in a menu label into modifier
 * flags and a key code. It then checks the main menu bar against mainAccelerators: each shown
 * shortcut, apart from those handled elsewhere, needs an accelerator with the same modifiers, key
 * and command.
 */
#include "ui/logic/menu_shortcut.h"

#include "ui/res/frame_menu.h"
#include "ui/res/menu_resources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MenuShortcut, LabelsNameTheirKeys)
{
    struct Case {
        const char *label;
        std::optional<MenuShortcut> expected;
    };
    // Modifiers may come in any order; Esc, Del, Enter and the comma map to named key codes and F4
    // is kKeyF1 + 3. A label with no tab, an unknown modifier, F13 or an empty key yields no
    // shortcut.
    const Case cases[] = {
        {"&New Channel...\tCtrl+N", MenuShortcut{kAccelCtrl, 'N'}},
        {"New &Folder...\tShift+Ctrl+N", MenuShortcut{kAccelCtrl | kAccelShift, 'N'}},
        {"Cle&ar Library\tAlt+Ctrl+Shift+A", MenuShortcut{kAccelCtrl | kAccelShift | kAccelAlt, 'A'}},
        {"E&xit\tAlt+F4", MenuShortcut{kAccelAlt, kKeyF1 + 3}},
        {"&Refresh\tF5", MenuShortcut{0, kKeyF5}},
        {"&Stop\tEsc", MenuShortcut{0, kKeyEscape}},
        {"&Delete\tDel", MenuShortcut{0, kKeyDelete}},
        {"Pre&ferences...\tCtrl+,", MenuShortcut{kAccelCtrl, kKeyComma}},
        {"&Open\tEnter", MenuShortcut{0, kKeyReturn}},
        {"&Properties\tAlt+Enter", MenuShortcut{kAccelAlt, kKeyReturn}},
        {"&Update", std::nullopt},
        {"Odd\tHyper+X", std::nullopt},
        {"Odd\tF13", std::nullopt},
        {"Odd\t", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseMenuShortcut(c.label), c.expected) << c.label;
}

TEST(MenuShortcut, EveryMenuBarShortcutIsAKeyOfTheWindow)
{
    // What a menu shows beside an item is a key that does it. Alt+F4 is the window manager's; Del is taken
    // by the library tree and the channel list themselves.
    for (const MenuBarEntry &menu : mainMenuBar())
        for (const MenuEntry &entry : menu.items) {
            // Separators and labels without a tab show no key, so there is nothing to check.
            if (entry.isSeparator() || entry.label.find('\t') == std::string_view::npos)
                continue;
            const std::optional<MenuShortcut> shortcut = parseMenuShortcut(entry.label);
            // Any shown key text must parse, so a mistyped label fails here instead of showing a
            // key that does nothing.
            ASSERT_TRUE(shortcut.has_value()) << entry.label;
            // Alt+F4 and Del are skipped for the reason given above.
            if (shortcut->key == kKeyF1 + 3 || shortcut->key == kKeyDelete)
                continue;
            const auto keys = mainAccelerators();
            // A matching key is not enough: it must also run the same command as the menu entry.
            EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const AcceleratorEntry &key) {
                return key.modifiers == shortcut->modifiers && key.key == shortcut->key &&
                       key.command == entry.command;
            })) << entry.label;
        }
}

} // namespace
