#pragma once
// "Edit Channel Data": the definition text of a scraped channel in a monospaced, scrolling editor.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

class CEditChnDataDialog : public wxDialog {
public:
    enum : int { kIdText = 1043 };

    CEditChnDataDialog(const std::string &text, wxWindow *parent);

    // The text as the user left it (valid UTF-8).
    std::string GetText() const;

private:
    wxTextCtrl *text_ = nullptr;
};
