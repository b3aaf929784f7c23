#pragma once
// The mini ticker's font from the description text kept in the preferences (foundation/font_text.h): the
// height there is in points, turned into pixels for this screen.
#include <wx/font.h>

#include <string_view>

// The font the text describes: its pixel height (a character height, without internal leading), weight,
// italic, underline and strike-out, and its face when the system has it (else the default face). An
// invalid font (IsOk() false) for an empty text.
wxFont createFontFromText(std::string_view text);
