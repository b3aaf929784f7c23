/*
 * Converts text between UTF-8 and wx strings, repairing the input first so that ill-formed bytes
 * cannot blank it.
 */
#include "ui/ui_text.h"

#include "foundation/ustring.h"

wxString uiText(std::string_view utf8)
{
    const std::string valid = makeValidUtf8(utf8);
    return wxString::FromUTF8(valid.data(), valid.size());
}

std::string fromUiText(const wxString &text)
{
    return text.utf8_string();
}
