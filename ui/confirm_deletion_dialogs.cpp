/*
 * Builds the two deletion confirmation dialogs and the functions that run them. Each dialog puts
 * its question, built from the deletion_question logic, in a row beside the question icon, adds
 * its boxes, and then calls finishLayout for the buttons, help, fit and focus. Both confirm
 * functions return true without asking while their preference is off. Otherwise they read the
 * folder, show the dialog, turn the preference off when stopsAsking says so, and pass out the
 * "also delete" flag only with a confirmed answer.
 */
#include "ui/confirm_deletion_dialogs.h"

#include "engine/prefs.h"
#include "foundation/help_topics.h"
#include "foundation/zk/wx_text.h"
#include "model/db/zdb.h"
#include "ui/dialog_help.h"
#include "ui/res/dialog_resources.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// The question icon and the text beside it, the boxes below, then Delete (the default) and Cancel.
wxSizer *questionRow(wxDialog *dialog, const std::string &text)
{
    auto *row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(dialog, kIdQuestionIcon,
                                wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)),
             0, wxALL, dialog->FromDIP(8));
    auto *label = new wxStaticText(dialog, kIdQuestionText, wxString());
    // Channel and folder names keep their "&".
    label->SetLabelText(toWxText(text));
    // Wrap breaks the label that is already set at 360 DIPs, so it must follow SetLabelText.
    label->Wrap(dialog->FromDIP(360));
    // Proportion 1 gives the text whatever width the icon leaves.
    row->Add(label, 1, wxALIGN_CENTER_VERTICAL | wxALL, dialog->FromDIP(8));
    return row;
}

// Must be the last step of a constructor: it adds the button row after the boxes and fits the
// dialog to everything added so far.
void finishLayout(wxDialog *dialog, wxBoxSizer *sizer, std::string_view helpPage)
{
    auto *buttons = new wxStdDialogButtonSizer();
    auto *ok = new wxButton(dialog, wxID_OK, uiText(kTextDeleteButton));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL));
    buttons->Realize();
    sizer->Add(withHelpButton(dialog, buttons), 0, wxEXPAND | wxALL, dialog->FromDIP(8));
    bindHelpPage(*dialog, helpPage);
    // Centring needs the fitted size, so it follows SetSizerAndFit.
    dialog->SetSizerAndFit(sizer);
    dialog->CentreOnParent();
    // The dialog opens on Delete, not on the first box: Space or Enter answers, and nothing is ticked by
    // a key meant for the question.
    ok->SetFocus();
}

} // namespace

CConfirmChannelDeletionDialog::CConfirmChannelDeletionDialog(wxWindow *parent, Zdb &db,
                                                             const ZdbFolder &folder,
                                                             const channel_ids_t &channels)
    : wxDialog(parent, kDlgConfirmChannelDeletion.id, uiText(kDlgConfirmChannelDeletion.caption)),
      question_(channelDeletionQuestion(db, folder, channels))
{
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(questionRow(this, question_.text), 0, wxEXPAND);
    alsoFromLibrary_ = new wxCheckBox(this, kIdAlsoDeleteFromLibrary, uiText(kTextAlsoDeleteFromLibrary));
    // The box starts at the value the question proposes; when hidden, it still reports that value
    // to alsoDeleteFromLibrary.
    alsoFromLibrary_->SetValue(question_.alsoFromLibrary);
    alsoFromLibrary_->Show(question_.showAlsoFromLibraryBox);
    doNotAsk_ = new wxCheckBox(this, kIdDoNotAsk, uiText(kTextDoNotAsk));
    sizer->Add(alsoFromLibrary_, 0, wxLEFT | wxRIGHT, FromDIP(16));
    sizer->Add(doNotAsk_, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(16));
    finishLayout(this, sizer, help_page::kConfirmChannelDeletion);
}

bool CConfirmChannelDeletionDialog::alsoDeleteFromLibrary() const
{
    return alsoFromLibrary_->GetValue();
}

bool CConfirmChannelDeletionDialog::doNotAsk() const
{
    return doNotAsk_->GetValue();
}

CConfirmFolderDeletionDialog::CConfirmFolderDeletionDialog(wxWindow *parent, const ZdbFolder &folder,
                                                           int channelCount)
    : wxDialog(parent, kDlgConfirmFolderDeletion.id, uiText(kDlgConfirmFolderDeletion.caption)),
      question_(folderDeletionQuestion(folder.get_name(), channelCount))
{
    auto *sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(questionRow(this, question_.text), 0, wxEXPAND);
    alsoChannels_ = new wxCheckBox(this, kIdAlsoDeleteChannels, uiText(kTextAlsoDeleteChannels));
    alsoChannels_->Enable(question_.alsoDeleteChannelsEnabled);
    doNotAsk_ = new wxCheckBox(this, kIdDoNotAsk, uiText(kTextDoNotAsk));
    sizer->Add(alsoChannels_, 0, wxLEFT | wxRIGHT, FromDIP(16));
    sizer->Add(doNotAsk_, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(16));
    finishLayout(this, sizer, help_page::kConfirmFolderDeletion);
}

bool CConfirmFolderDeletionDialog::alsoDeleteChannels() const
{
    // A disabled box counts as unticked, whatever its tick, so a question that disables the box
    // never deletes channels with the folder.
    return alsoChannels_->IsEnabled() && alsoChannels_->GetValue();
}

bool CConfirmFolderDeletionDialog::doNotAsk() const
{
    return doNotAsk_->GetValue();
}

bool confirmChannelDeletion(wxWindow *parent, Zdb &db, folder_id_t currentFolder,
                            const channel_ids_t &channels, bool &alsoFromLibrary)
{
    // Cleared first, so every early return leaves the flag false.
    alsoFromLibrary = false;
    Prefs &prefs = Prefs::instance();
    if (!prefs.confirmDeleteChannel())
        return true;
    ZdbFolder folder; // id -1: the whole library
    // With currentFolder at -1 the default folder is used as it is; any other id must be readable,
    // or the deletion is refused without asking.
    if (currentFolder != -1 && !db.get_folder(currentFolder, folder))
        return false;
    CConfirmChannelDeletionDialog dialog(parent, db, folder, channels);
    const DeletionAnswer answer = dialog.answer(dialog.ShowModal());
    // The preference is written before returning, so the next channel deletion is not asked.
    if (stopsAsking(answer))
        prefs.setConfirmDeleteChannel(false);
    // The box's value counts only with a confirmed answer; Cancel leaves the flag false.
    alsoFromLibrary = answer.confirmed && answer.alsoDelete;
    return answer.confirmed;
}

bool confirmFolderDeletion(wxWindow *parent, Zdb &db, folder_id_t fid, bool &alsoChannels)
{
    // Cleared first, so the early returns leave the flag false.
    alsoChannels = false;
    Prefs &prefs = Prefs::instance();
    if (!prefs.confirmDeleteFolder())
        return true;
    ZdbFolder folder;
    if (!db.get_folder(fid, folder))
        return false;
    CConfirmFolderDeletionDialog dialog(parent, folder, channelsInFolderTree(db, fid));
    const DeletionAnswer answer = dialog.answer(dialog.ShowModal());
    if (stopsAsking(answer))
        prefs.setConfirmDeleteFolder(false);
    alsoChannels = answer.confirmed && answer.alsoDelete;
    return answer.confirmed;
}
