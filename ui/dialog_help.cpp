/*
 * Makes the dialogs' "?" button, either alone, at the left end of the closing-button row, or as a
 * table cell, and ties wxID_HELP to a help page.
 */
#include "ui/dialog_help.h"

#include "foundation/translation.h"
#include "foundation/zk/wx_text.h"
#include "foundation/zk/zk_help_window.h"
#include "ui/res/dialog_resources.h"

#include <wx/button.h>
#include <wx/sizer.h>

wxButton *makeHelpButton(wxWindow *parent)
{
    auto *button =
        new wxButton(parent, wxID_HELP, kTextHelpButton, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetToolTip(toWxText(translate(kTextHelpTip)));
    return button;
}

wxSizer *withHelpButton(wxWindow *dialog, wxSizer *buttons)
{
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    // The stretch spacer pushes the closing buttons to the far end of the row.
    row->Add(makeHelpButton(dialog), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT, dialog->FromDIP(8));
    row->AddStretchSpacer();
    row->Add(buttons, 0, wxALIGN_CENTRE_VERTICAL);
    return row;
}

void bindHelpPage(wxWindow &dialog, std::string_view page)
{
    // page is captured as a string_view, so the text it views must outlive the dialog.
    bindDialogHelp(dialog, wxID_HELP, [page] { return page; });
}

namespace dialog_cells {
DialogCell helpButton()
{
    return made([](wxWindow *parent) -> wxWindow * { return makeHelpButton(parent); }).centre();
}
} // namespace dialog_cells
