/*
 * Converts between UTF-8 strings and wxString for controls, repairing invalid input before
 * conversion and translating the program's own texts first.
 */
#include "foundation/zk/wx_text.h"

#include "foundation/translation.h"
#include "foundation/ustring.h"

#include <wx/control.h>

wxString toWxText(std::string_view utf8)
{
    // Valid text converts directly, without making a repaired copy.
    if (isValidUtf8(utf8))
        return wxString::FromUTF8(utf8.data(), utf8.size());
    const std::string valid = makeValidUtf8(utf8);
    return wxString::FromUTF8(valid.data(), valid.size());
}

wxString toWxLabelText(std::string_view utf8)
{
    return wxControl::EscapeMnemonics(toWxText(utf8));
}

wxString uiText(std::string_view english)
{
    return toWxText(translate(english));
}

std::string fromWxText(const wxString &text)
{
    return text.utf8_string();
}
