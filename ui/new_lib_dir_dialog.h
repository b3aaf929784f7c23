#pragma once
// "Add Library Folder": the name of a new folder and whether it goes into the selected folder (only
// offered, and ticked, when a folder is selected). It only collects the answer; the frame adds the folder.

#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxTextCtrl;

class CNewLibDirDialog : public wxDialog {
public:
    CNewLibDirDialog(wxWindow *parent, bool folderSelected);

    // The selected folder's name, shown in the caption of the "Add to" box.
    void SetParentName(const std::string &name);
    // The entered name (wxWindow::GetName is the window's own name, so this one is called differently).
    std::string GetFolderName() const;
    bool GetAddToParent() const;

    wxTextCtrl *nameControl() const { return name_; }
    wxCheckBox *addToParentControl() const { return addToParent_; }

private:
    void UpdateOkButton();

    wxTextCtrl *name_ = nullptr;
    wxCheckBox *addToParent_ = nullptr;
};
