#pragma once
// The "?" button of the main program's dialogs (wxID_HELP: the window ids end below 32767, so the
// command id 57670 names it only in the tables): it and F1 open the dialog's page of the help
// document (bindDialogHelp, foundation/zk/zk_help_window.h).
#include "ui/dialog_builder.h"

#include <string_view>

class wxButton;
class wxSizer;

// The button, as small as its "?" allows, with "Help" as its tip.
wxButton *makeHelpButton(wxWindow *parent);

// The dialog's closing buttons with the "?" button at the row's other end.
wxSizer *withHelpButton(wxWindow *dialog, wxSizer *buttons);

// Binds the "?" button and F1 of the dialog to its page of the help document.
void bindHelpPage(wxWindow &dialog, std::string_view page);

namespace dialog_cells {
// The button as a cell of a dialog's table.
DialogCell helpButton();
} // namespace dialog_cells
