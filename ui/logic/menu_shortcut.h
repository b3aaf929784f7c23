#pragma once
// The shortcut a menu label names after its tab ("&New Channel...\tCtrl+N", "&Stop\tEsc"), as the keys of
// the accelerator table (ui/res/frame_menu.h), so the menus can show it beside their items.
#include <optional>
#include <string_view>

struct MenuShortcut {
    int modifiers = 0; // kAccelCtrl, kAccelShift, kAccelAlt
    int key = 0;       // an AccelKey, or an upper-case letter, digit or other character
    bool operator==(const MenuShortcut &) const = default;
};

// The shortcut after the label's tab; nothing when there is none or it names no key this program knows.
std::optional<MenuShortcut> parseMenuShortcut(std::string_view label);
