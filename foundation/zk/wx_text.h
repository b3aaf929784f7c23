#pragma once
// Text on its way into a wx control. wxString::FromUTF8 gives an empty string for invalid UTF-8, so text
// from outside is made valid first (bad sequences become U+FFFD); a name put into a label keeps its "&"
// instead of turning the next letter into a mnemonic.
#include <string>
#include <string_view>

#include <wx/string.h>

// The UTF-8 text as a wxString, ill-formed sequences replaced by U+FFFD.
wxString toWxText(std::string_view utf8);

// The same, with every "&" doubled, for a label that would read "&" as a mnemonic marker.
wxString toWxLabelText(std::string_view utf8);

// One of the program's own English texts (a label, caption or message), translated into the user's
// language, as a wxString; its "&" mnemonics stay.
wxString uiText(std::string_view english);

// The text of a control as UTF-8.
std::string fromWxText(const wxString &text);
