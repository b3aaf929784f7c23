#include "ui/source_view_dialog.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/scroll_bars.h"
#include "foundation/zk/wx_text.h"
#include "ui/logic/channel_properties_form.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CSourceViewDialog::CSourceViewDialog(const std::string &title, const std::string &raw, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, toWxText(title), wxDefaultPosition, wxSize(720, 540),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX)
{
    text_ = new wxTextCtrl(this, kIdText, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    wxFont font = GetFont();
    font.SetFamily(wxFONTFAMILY_TELETYPE);
    text_->SetFont(font);
    text_->ChangeValue(toWxText(sourceViewText(raw)));
    // Long lines scroll sideways under a bar that stays in sight.
    zandrel::keepScrollBarsShown(*text_);

    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(text_, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxCLOSE), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SetSize(wxSize(720, 540));
    // A screen reader names the text, which has the focus, by the window's title.
    setAccessibleName(*text_, GetTitle());
    markLayoutAreas(*this);
    SetEscapeId(wxID_CLOSE);
    if (wxWindow *close = FindWindow(wxID_CLOSE))
        static_cast<wxButton *>(close)->SetDefault();
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CLOSE); }, wxID_CLOSE);
    // The text is read-only, so Enter in it has nothing to type: it closes the window like Esc.
    text_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent &event) {
        if ((event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) &&
            event.GetModifiers() == wxMOD_NONE)
            EndModal(wxID_CLOSE);
        else
            event.Skip();
    });
}

std::string CSourceViewDialog::GetShownText() const
{
    return fromWxText(text_->GetValue());
}
