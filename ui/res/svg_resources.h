#pragma once
// The program's icons as SVG documents, by name ("LOCK_0", "HEADLINE_REFRESH"...): the file name in
// ui/res/icons without ".svg", in capitals. The views render them with wx (ui/svg_icon.h).
#include <string_view>

// The SVG text of the named icon; empty when there is none.
std::string_view loadSvgResource(std::string_view name);
