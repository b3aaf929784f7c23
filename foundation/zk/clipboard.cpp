#include "foundation/zk/clipboard.h"

#include <stdexcept>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>

namespace zandrel {

Clipboard::Clipboard()
{
    // Asked first: the toolkit treats opening an open clipboard as a programming error.
    if (wxTheClipboard->IsOpened() || !wxTheClipboard->Open())
        throw std::runtime_error("Cannot open clipboard");
}

Clipboard::~Clipboard()
{
    wxTheClipboard->Close();
}

bool Clipboard::setText(const std::string &text)
{
    // The clipboard owns the data object from here on, whether it takes it or not.
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
}

bool Clipboard::getText(std::string &text) const
{
    if (!wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
        return false;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return false;
    text = data.GetText().utf8_string();
    return true;
}

} // namespace zandrel
