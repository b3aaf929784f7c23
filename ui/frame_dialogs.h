#pragma once
// The dialogs the main window shows for its own work, behind one small seam so that tests can stand in
// for them: the progress dialog shown while an older library is converted, and the database error
// message, and the question asked when the library cannot be opened or converted at start. The defaults
// are the program's own (CProgressDialog, a message box in plain words naming the library, a message
// box).
#include "model/i_prog_dlg.h"
#include "ui/logic/database_error_notice.h"
#include "ui/logic/start_up_problem.h"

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
    // Which database errors met while the window runs are told and logged (each kind once); shared by
    // every copy.
    std::shared_ptr<DatabaseErrorNotice> databaseErrors = std::make_shared<DatabaseErrorNotice>();
    // Tells why the library cannot be opened or converted at start; true when the user chose to go on
    // with a new library (offered only when the problem allows it), false to quit.
    std::function<bool(wxWindow *owner, const StartUpProblem &problem)> askStartUpProblem;
};

FrameDialogs defaultFrameDialogs();

// The program's start-up question: the problem's text with "Start with a New Library" and "Quit" (Quit
// alone when no new library is offered; Quit is the default button, so Enter never sets a file aside).
bool askStartUpProblem(wxWindow *owner, const StartUpProblem &problem);

// A modal message box of the program (a toolkit-drawn dialog, so that tests and signals can end it).
// style: wxOK, wxYES_NO, wxICON_ERROR...; returns wxID_OK, wxID_YES, wxID_NO or wxID_CANCEL.
int showProgramMessage(wxWindow *owner, const std::string &text, const std::string &caption, long style);
