/*
 * Lays out the About box: the program icon drawn at 48 pixels and the product name in bold side by
 * side, with an OK button right-aligned below; the dialog fits its contents and centres on its
 * parent.
 */
#include "updater/app/about_dialog.h"

#include "updater/app/updater_icons.h"
#include "updater/updater_strings.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace updater {

CAboutDlg::CAboutDlg(wxWindow *parent)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(loadString(kStrAboutTitle)))
{
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, drawProgramIcon(48)), 0, wxALL, 10);
    auto *name = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(loadString(kStrAppName)));
    name->SetFont(name->GetFont().Bold());
    row->Add(name, 0, wxALIGN_CENTER_VERTICAL | wxALL, 10);
    auto *column = new wxBoxSizer(wxVERTICAL);
    column->Add(row);
    column->Add(new wxButton(this, wxID_OK), 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(column);
    CentreOnParent();
}

} // namespace updater
