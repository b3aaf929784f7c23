#pragma once
// Text on its way into and out of a wx control. wxString::FromUTF8 gives an empty string for ill-formed
// UTF-8, so text from outside (the database, feeds, files) is made valid first: a bad sequence shows as
// U+FFFD instead of the whole text vanishing.
#include <string>
#include <string_view>

#include <wx/string.h>

wxString uiText(std::string_view utf8);
std::string fromUiText(const wxString &text);
