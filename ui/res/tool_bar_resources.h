#pragma once
// The main program's tool bars, by resource id, as plain data: each button's command and the icon it
// shows (ui/res/icons, by name); command 0 is a separator. The tool bar's tips are the command prompts of
// the string table. The views build their tool bars from them (ui/tool_bar_loader.h).
#include <span>
#include <string_view>

inline constexpr int kToolBarMain = 125;
inline constexpr int kToolBarLibrary = 244;
inline constexpr int kToolBarChannelList = 247;
inline constexpr int kToolBarHeadlines = 251;

struct ToolBarEntry {
    int command;
    std::string_view icon;

    bool isSeparator() const { return command == 0; }
};

inline constexpr ToolBarEntry kToolBarSeparator{0, {}};

// The buttons of the tool bar with that id, in order; empty when there is none.
std::span<const ToolBarEntry> findToolBarResource(int id);
