#pragma once
// The context menus of the main program, by resource id, as plain data: the views build their toolkit
// menus from them (ui/menu_builder.h). Labels keep their "&" mnemonics and "\t" accelerator texts.
#include <span>
#include <string_view>

inline constexpr int kMenuChannel = 213;
inline constexpr int kMenuChannels = 217;
inline constexpr int kMenuChannelHtml = 221;
inline constexpr int kMenuItem = 224;
inline constexpr int kMenuChannelEmpty = 227;
inline constexpr int kMenuFolder = 233;
inline constexpr int kMenuSysTray = 235;
inline constexpr int kMenuMiniTicker = 255;

// One entry; a separator has command 0 and an empty label.
struct MenuEntry {
    int command;
    std::string_view label;

    bool isSeparator() const { return command == 0; }
};

inline constexpr MenuEntry kMenuSeparator{0, {}};

// The entries of the menu with that id, in order; empty when there is none.
std::span<const MenuEntry> findMenuResource(int id);
