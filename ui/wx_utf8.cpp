/*
 * Converts text between UTF-8 std::string and wxString; invalid input is repaired first, so it
 * never reaches a control as empty.
 */
#include "ui/wx_utf8.h"

#include "foundation/ustring.h"

wxString utf8ToWx(std::string_view text)
{
    if (isValidUtf8(text))
        return wxString::FromUTF8(text.data(), text.size());
    const std::string valid = makeValidUtf8(text);
    return wxString::FromUTF8(valid.data(), valid.size());
}

std::string wxToUtf8(const wxString &text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}
