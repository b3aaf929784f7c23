#pragma once
// Puts UTF-8 text into a dialog's text control, found by its id.
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace zandrel::test {

inline void setText(wxDialog &dialog, int id, const char *utf8)
{
    static_cast<wxTextCtrl *>(dialog.FindWindow(id))->SetValue(wxString::FromUTF8(utf8));
}

} // namespace zandrel::test
