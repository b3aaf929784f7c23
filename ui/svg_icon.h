#pragma once
// The program's SVG icons (ui/res/icons) rendered by wx at any size the display needs.
#include <string_view>

#include <wx/bmpbndl.h>

// The named icon ("HEADLINE_REFRESH") at the given default size; an empty bundle when there is none.
wxBitmapBundle loadSvgIcon(std::string_view name, const wxSize &size);
