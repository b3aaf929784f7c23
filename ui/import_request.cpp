#include "ui/import_request.h"

#include "foundation/zk/wx_text.h"
#include "ui/dir_import_progress_dialog.h"
#include "ui/import_dialog.h"
#include "ui/logic/import_actions.h"
#include "ui/res/string_table.h"

#include <wx/msgdlg.h>

namespace {

void show(const ImportMessageBox &messageBox, wxWindow *owner, const std::string &text, long style)
{
    if (messageBox)
        messageBox(text, style);
    else
        wxMessageBox(toWxText(text), toWxText(loadString(kStrAppTitle)), style | wxOK, owner);
}

void finish(const ImportOutcome &outcome, bool makeVisible, wxWindow *owner, IImportTarget &target,
            const ImportMessageBox &messageBox)
{
    switch (outcome.kind) {
    case ImportOutcome::Kind::Channel:
        target.OnChannelImported(outcome.channel, makeVisible);
        break;
    case ImportOutcome::Kind::Outline:
        target.OnFoldersImported(outcome.folder, makeVisible);
        break;
    case ImportOutcome::Kind::Failed:
        show(messageBox, owner, loadString(outcome.message),
             outcome.messageIsError ? wxICON_ERROR : wxICON_EXCLAMATION);
        break;
    }
}

} // namespace

void HandleImportRequest(const CImportDialog &dialog, Zdb &db, wxWindow *owner, IImportTarget &target,
                         const ImportMessageBox &messageBox)
{
    switch (dialog.GetPage()) {
    case CImportDialog::kPageUrl: {
        std::string url;
        std::string body;
        dialog.GetDocument(url, body);
        finish(importUrl(db, target.GetImportFolder(), url, body), dialog.GetMakeVisible(), owner, target,
               messageBox);
        break;
    }
    case CImportDialog::kPageFile:
        finish(importFile(db, target.GetImportFolder(), dialog.GetFilePath()), dialog.GetMakeVisible(), owner,
               target, messageBox);
        break;
    case CImportDialog::kPageFolder: {
        CDirImportProgressDialog progress(db, owner, dialog.GetFolderPath(), dialog.GetNewFolderName());
        if (messageBox)
            progress.SetMessageBox(messageBox);
        if (progress.ShowModal() == wxID_OK)
            target.OnFoldersImported(invalid_id, false);
        break;
    }
    default:
        break;
    }
}
