/*
 * Shows a resizable dialog holding a multiline, non-wrapping, fixed-pitch editor prefilled with
 * the given text, with OK and Cancel below it. The edited text is converted back from wx text when
 * the caller asks for it.
 */
#include "ui/edit_chn_data_dialog.h"

#include "foundation/zk/accessible_name.h"
#include "foundation/zk/scroll_bars.h"
#include "foundation/zk/wx_text.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

CEditChnDataDialog::CEditChnDataDialog(const std::string &text, wxWindow *parent)
    : wxDialog(parent, wxID_ANY, uiText("Edit Channel Data"), wxDefaultPosition, wxSize(640, 480),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    text_ = new wxTextCtrl(this, kIdText, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
    // The dialog's font, fixed pitch.
    wxFont font = GetFont();
    // Only the family changes, so size and weight follow the dialog's font.
    font.SetFamily(wxFONTFAMILY_TELETYPE);
    text_->SetFont(font);
    // ChangeValue fills the editor without sending a text-change event.
    text_->ChangeValue(toWxText(text));
    zandrel::keepScrollBarsShown(*text_);

    auto *sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives all extra height to the editor when the dialog is resized.
    sizer->Add(text_, 1, wxEXPAND | wxALL, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    // SetSizer leaves the window size alone, so the 640x480 size is set again once the sizer is in
    // place.
    SetSize(wxSize(640, 480));
    // A screen reader names the text, which has the focus, by the window's title.
    setAccessibleName(*text_, GetTitle());
    markLayoutAreas(*this);
}

std::string CEditChnDataDialog::GetText() const
{
    return fromWxText(text_->GetValue());
}
