/*
 * Builds the dialog that asks for a new library folder's name and whether to add it under the
 * selected folder. The OK button follows newFolderNameAccepted, rechecked on every text change.
 * SetParentName may relabel the checkbox after construction, and the getters read the controls
 * after ShowModal.
 */
#include "ui/new_lib_dir_dialog.h"

#include "foundation/help_topics.h"
#include "foundation/zk/wx_text.h"
#include "ui/dialog_help.h"
#include "ui/logic/deletion_question.h"
#include "ui/res/dialog_resources.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CNewLibDirDialog::CNewLibDirDialog(wxWindow *parent, bool folderSelected)
    : wxDialog(parent, kDlgNewLibDir.id, uiText(kDlgNewLibDir.caption))
{
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, uiText(kTextFolderName)), 0, wxLEFT | wxRIGHT | wxTOP,
               FromDIP(8));
    name_ = new wxTextCtrl(this, kIdNewFolderName, wxString(), wxDefaultPosition, wxSize(FromDIP(300), -1));
    sizer->Add(name_, 0, wxEXPAND | wxALL, FromDIP(8));
    addToParent_ = new wxCheckBox(this, kIdAddToSelected, uiText(kTextAddToSelectedFolder));
    // Without a selected folder the box starts unchecked and stays disabled, so GetAddToParent
    // answers false.
    addToParent_->SetValue(folderSelected);
    addToParent_->Enable(folderSelected);
    sizer->Add(addToParent_, 0, wxLEFT | wxRIGHT, FromDIP(8));
    sizer->Add(withHelpButton(this, CreateStdDialogButtonSizer(wxOK | wxCANCEL)), 0, wxEXPAND | wxALL,
               FromDIP(8));
    bindHelpPage(*this, help_page::kAddLibraryFolder);
    SetSizerAndFit(sizer);
    name_->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { UpdateOkButton(); });
    // Called once here so OK matches the empty field before any typing.
    UpdateOkButton();
    name_->SetFocus();
    CentreOnParent();
}

void CNewLibDirDialog::SetParentName(const std::string &name)
{
    // An empty name keeps the generic label.
    if (!name.empty()) {
        addToParent_->SetLabel(toWxText(addToFolderLabel(name)));
        // Fit again because the new label may be wider than the old one.
        Fit();
    }
}

std::string CNewLibDirDialog::GetFolderName() const
{
    return fromWxText(name_->GetValue());
}

bool CNewLibDirDialog::GetAddToParent() const
{
    // A disabled box counts as unchecked whatever its value.
    return addToParent_->IsEnabled() && addToParent_->GetValue();
}

void CNewLibDirDialog::UpdateOkButton()
{
    if (wxWindow *ok = FindWindow(wxID_OK))
        ok->Enable(newFolderNameAccepted(GetFolderName()));
}
