#pragma once
// Text between the program (UTF-8 in std::string) and wx controls. wxString::FromUTF8 gives an empty
// string for invalid UTF-8, so text is made valid first.
#include <string>
#include <string_view>

#include <wx/string.h>

wxString utf8ToWx(std::string_view text);
std::string wxToUtf8(const wxString &text);
