#pragma once
// The widths of the main window's status bar panes. The first pane (the message pane: "Ready", menu
// prompts) takes whatever the others leave; the others are as wide as their placeholders. When the bar is
// too narrow for that (larger text, a narrow window), the other panes give up their spare room, each down
// to the text it shows now and in proportion to what it can spare, so that the first pane keeps room for
// its own text. Only when even the texts cannot all fit does the bar's edge cut the last panes.
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct StatusPaneSpace {
    // Widths in pixels, margins included: what the pane is sized by (its placeholder), and the least it
    // needs (the text it shows now). The first pane's placeholder is not used.
    int placeholder = 0;
    int least = 0;
};

// One width per pane (the first one: what the others leave, never below its least); panes[0] is the
// message pane. barWidth: the room the panes share.
std::vector<int> statusPaneWidths(std::span<const StatusPaneSpace> panes, int barWidth);

// The text with every digit written as 0: the counts and the queue change their numbers all the time, but
// digits are equally wide in the desktop fonts, so a text of the same shape needs the same width and is
// measured once.
std::string statusTextShape(std::string_view text);
