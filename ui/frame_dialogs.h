#pragma once
// The dialogs the main window shows for its own work, behind one small seam so that tests can stand in
// for them: the progress dialog shown while an older library is converted, and the database error
// dialog. The defaults are the program's own (CProgressDialog, showZdbException).
#include "model/i_prog_dlg.h"

#include <functional>
#include <memory>
#include <string>

class wxWindow;
class ZdbException;

struct FrameDialogs {
    // A hidden progress window owned by the parent.
    std::function<std::unique_ptr<IProgDlg>(wxWindow *parent)> makeProgress;
    // Shows the database error modally.
    std::function<void(wxWindow *owner, const ZdbException &error)> showDatabaseError;
};

FrameDialogs defaultFrameDialogs();

// A modal message box of the program (a toolkit-drawn dialog, so that tests and signals can end it).
// style: wxOK, wxYES_NO, wxICON_ERROR...; returns wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
int showProgramMessage(wxWindow *owner, const std::string &text, const std::string &caption, long style);
