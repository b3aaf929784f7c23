#pragma once
#include <wx/dialog.h>

namespace updater {

// The About box: the program icon, the product name and an OK button.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow *parent);
};

} // namespace updater
