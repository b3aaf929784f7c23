#pragma once
// "Zandrel Database Exception": shows one database error with where it was raised. It only displays;
// the operation that failed has already been abandoned by its caller.

#include "model/db/zdb_exception.h"

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

class CZdbExceptionDialog : public wxDialog {
public:
    CZdbExceptionDialog(wxWindow *parent, const ZdbException &exception);

    // The read-only field of a control id (1100 file, 1101 line, 1103 code, 1106 function, 1108 message).
    wxTextCtrl *field(int id) const;

private:
    void addField(wxSizer *grid, int id, const wxString &label, const std::string &value);
};

// Shows the error modally over the owner's window (or the program's top window when there is none).
void showZdbException(wxWindow *owner, const ZdbException &exception);
