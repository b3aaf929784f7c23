/*
 * Builds a wxFont from the preference's font text, parsed against the screen's vertical PPI and
 * applied over the default GUI font, so any field the text leaves unset keeps the default's value.
 */
#include "foundation/zk/font_from_text.h"

#include "foundation/font_text.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>

#include <cstdlib>

wxFont createFontFromText(std::string_view text)
{
    if (text.empty())
        return wxNullFont;
    const FontDescription description = parseFontText(text, true, wxGetDisplayPPI().y);

    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // The parsed height may be negative; only its magnitude is used as the pixel height.
    if (description.height != 0)
        font.SetPixelSize(wxSize(0, std::abs(description.height)));
    if (description.weight > 0)
        font.SetNumericWeight(std::min(description.weight, 1000));
    font.SetStyle(description.italic != 0 ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    font.SetUnderlined(description.underline != 0);
    font.SetStrikethrough(description.strikeOut != 0);
    if (!description.faceName.empty()) {
        // Keeps the default face when the system has no font of that name.
        wxFont named = font;
        if (named.SetFaceName(wxString::FromUTF8(description.faceName.data(), description.faceName.size())))
            font = named;
    }
    return font;
}
