#pragma once
// The two deletion confirmations of the main frame, and the frame's questions built on them. The dialogs
// only collect the answer; the frame deletes.

#include "model/db/zdb_folder.h"
#include "model/db/zdb_ids.h"
#include "ui/logic/deletion_question.h"

#include <wx/dialog.h>

class Zdb;
class wxCheckBox;
class wxStaticText;

// "Confirm Channel Deletion": the channels of the set, from the folder (id -1: the whole library).
class CConfirmChannelDeletionDialog : public wxDialog {
public:
    CConfirmChannelDeletionDialog(wxWindow *parent, Zdb &db, const ZdbFolder &folder,
                                  const channel_ids_t &channels);

    const ChannelDeletionQuestion &question() const { return question_; }
    // After the dialog: the boxes as the user left them.
    bool alsoDeleteFromLibrary() const;
    bool doNotAsk() const;
    DeletionAnswer answer(int result) const
    {
        return {result == wxID_OK, alsoDeleteFromLibrary(), doNotAsk()};
    }

private:
    ChannelDeletionQuestion question_;
    wxCheckBox *alsoFromLibrary_ = nullptr;
    wxCheckBox *doNotAsk_ = nullptr;
};

// "Confirm Folder Deletion": the folder, with the number of channels that would go with it.
class CConfirmFolderDeletionDialog : public wxDialog {
public:
    CConfirmFolderDeletionDialog(wxWindow *parent, const ZdbFolder &folder, int channelCount);

    const FolderDeletionQuestion &question() const { return question_; }
    bool alsoDeleteChannels() const;
    bool doNotAsk() const;
    DeletionAnswer answer(int result) const { return {result == wxID_OK, alsoDeleteChannels(), doNotAsk()}; }

private:
    FolderDeletionQuestion question_;
    wxCheckBox *alsoChannels_ = nullptr;
    wxCheckBox *doNotAsk_ = nullptr;
};

// The frame's confirmations (its MObserver::confirmDeleteChannels and confirmDeleteFolder): true when the
// deletion may go ahead, with the "also delete" answer in the out flag (false when not asked). Nothing
// is asked while the preference turns the question off; "Do not ask me any more" turns it off only when
// the user confirms. A current folder or a folder to delete that cannot be read answers false. Database
// errors are thrown as ZdbException.
bool confirmChannelDeletion(wxWindow *parent, Zdb &db, folder_id_t currentFolder,
                            const channel_ids_t &channels, bool &alsoFromLibrary);
bool confirmFolderDeletion(wxWindow *parent, Zdb &db, folder_id_t fid, bool &alsoChannels);
