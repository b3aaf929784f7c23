#pragma once
// The tool bars of the main window and its three panes as plain data: each button's command and the
// name of its SVG icon (ui/res/icons); a command of 0 is a separator. All buttons are 24 x 24.
#include <span>
#include <string_view>

inline constexpr int kToolBarMain = 125;
inline constexpr int kToolBarLibrary = 244;
inline constexpr int kToolBarChannels = 247;
inline constexpr int kToolBarHeadlines = 251;
inline constexpr int kToolBarButtonSize = 24;

struct ToolBarButton {
    int command;
    std::string_view icon;

    bool isSeparator() const { return command == 0; }
};

// The buttons of the tool bar with that id, in order; empty when there is none.
std::span<const ToolBarButton> findFrameToolBar(int id);
