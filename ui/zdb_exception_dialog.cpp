/*
 * Builds the database error dialog: a heading, a two-column grid pairing each label with a
 * read-only field for the exception's file, line, code, function and message, and an OK button.
 * field() finds those fields again by control id, and showZdbException runs the dialog modally and
 * returns once it closes.
 */
#include "ui/zdb_exception_dialog.h"

#include "foundation/zk/wx_text.h"
#include "ui/res/dialog_resources.h"
#include "ui/res/string_table.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

CZdbExceptionDialog::CZdbExceptionDialog(wxWindow *parent, const ZdbException &exception)
    : wxDialog(parent, kDlgZdbException, toWxText(loadString(kStrDatabaseException)))
{
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, uiText(kTextDatabaseOperationFailed)), 0, wxALL, FromDIP(8));
    // Two columns, with 4 pixels between rows and 8 between columns at 96 dpi; only the value
    // column grows.
    auto *grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
    grid->AddGrowableCol(1);
    addField(grid, kIdZdbFile, uiText(kTextZdbFile), exception.get_file());
    addField(grid, kIdZdbLine, uiText(kTextZdbLine), std::to_string(exception.get_line()));
    addField(grid, kIdZdbCode, uiText(kTextZdbCode), std::to_string(exception.get_code()));
    addField(grid, kIdZdbFunction, uiText(kTextZdbFunction), exception.get_function());
    addField(grid, kIdZdbMessage, uiText(kTextZdbMessage), exception.get_message());
    sizer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(8));
    sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
    // The width is at least 460 DIP, giving long file names and messages room; -1 keeps the fitted
    // height.
    SetSize(wxSize(std::max(GetSize().GetWidth(), FromDIP(460)), -1));
    CentreOnParent();
}

void CZdbExceptionDialog::addField(wxSizer *grid, int id, const wxString &label, const std::string &value)
{
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    // The message may come from SQLite or the file system: made valid before it is shown.
    grid->Add(new wxTextCtrl(this, id, toWxText(value), wxDefaultPosition, wxDefaultSize, wxTE_READONLY), 1,
              wxEXPAND);
}

wxTextCtrl *CZdbExceptionDialog::field(int id) const
{
    // Null when no child has the id or the child is not a text control.
    return dynamic_cast<wxTextCtrl *>(FindWindow(id));
}

void showZdbException(wxWindow *owner, const ZdbException &exception)
{
    CZdbExceptionDialog dialog(owner, exception);
    dialog.ShowModal();
}
