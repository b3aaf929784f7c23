#pragma once
// "View Source": the channel's last downloaded document, read-only, inside the program. The document is
// shown repaired to valid UTF-8 and capped in size (ui/logic/channel_properties_form.h); nothing is
// written to disk and no other program is started. Enter and Esc close it.
#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

class CSourceViewDialog : public wxDialog {
public:
    enum : int { kIdText = 1301 };

    CSourceViewDialog(const std::string &title, const std::string &raw, wxWindow *parent);

    std::string GetShownText() const;

private:
    wxTextCtrl *text_ = nullptr;
};
