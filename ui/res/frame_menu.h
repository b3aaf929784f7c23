#pragma once
// The main window's menu bar (menu 125) and accelerator table (125) as plain data; the frame builds its
// toolkit menus and key table from them. Labels keep their "&" mnemonics and "\t" key texts.
#include "ui/res/menu_resources.h"

#include <span>
#include <string_view>

inline constexpr int kMenuMainFrame = 125;

struct MenuBarEntry {
    std::string_view title;
    std::span<const MenuEntry> items;
};

// The top-level menus in order: "&File", "&Edit", "&View", "&Controls", "&Help".
std::span<const MenuBarEntry> mainMenuBar();

// Modifier flags and keys of an accelerator; letters and digits are their upper-case characters.
inline constexpr int kAccelCtrl = 1;
inline constexpr int kAccelShift = 2;
inline constexpr int kAccelAlt = 4;

enum AccelKey : int {
    kKeyBack = 0x08,
    kKeyReturn = 0x0D,
    kKeyEscape = 0x1B,
    kKeyInsert = 0x2D,
    kKeyDelete = 0x2E,
    kKeyF1 = 0x70,
    kKeyF5 = 0x74,
    kKeyF6 = 0x75,
    kKeyComma = 0xBC,
};

struct AcceleratorEntry {
    int modifiers;
    int key;
    int command;
};

std::span<const AcceleratorEntry> mainAccelerators();
