/*
 * Builds and shows the modal About box: a column of labels for the title, the four-part version, a
 * description and the legal line. Below them sit an OK button and a help button beside it. The box
 * is sized to fit and centred on its parent.
 */
#include "ui/about_dialog.h"

#include "foundation/help_topics.h"
#include "foundation/translation.h"
#include "foundation/version_info.h"
#include "foundation/zk/wx_text.h"
#include "ui/dialog_help.h"
#include "ui/res/string_table.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <fmt/format.h>

// The dialog lives on the stack, and ShowModal blocks until it closes. The labels and sizers
// belong to the dialog and are freed with it.
void showAboutDialog(wxWindow *parent)
{
    wxDialog dialog(parent, 100, uiText("About Zandrel"));
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    const auto add = [&](int id, const std::string &text, bool bold = false) {
        auto *label = new wxStaticText(&dialog, id, wxString::FromUTF8(text));
        if (bold)
            label->SetFont(label->GetFont().Bold().Larger());
        sizer->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    };
    add(1015, loadString(kStrAppTitle), true);
    // The parts are joined with dots, for example 3.2.0.17.
    add(1016, fmt::format("{}.{}.{}.{}", zandrel::version::major, zandrel::version::minor,
                          zandrel::version::patch, zandrel::version::build));
    add(1018, translate("A feed reader and news ticker."));
    add(1022, translate("Copyright 2026 Zandrel developers. Free software under the MIT License."));
    auto *buttons = new wxBoxSizer(wxHORIZONTAL);
    auto *ok = new wxButton(&dialog, wxID_OK);
    buttons->Add(ok, 0, wxALL, 6);
    sizer->Add(withHelpButton(&dialog, buttons), 0, wxEXPAND | wxALL, 6);
    bindHelpPage(dialog, help_page::kContents);
    dialog.SetSizerAndFit(sizer);
    dialog.CentreOnParent();
    // Enter closes the box, also with the "?" button beside OK.
    ok->SetDefault();
    ok->SetFocus();
    dialog.ShowModal();
}
