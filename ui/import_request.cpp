#include "ui/import_request.h"

#include "foundation/message_pump.h"
#include "foundation/zk/wx_text.h"
#include "ui/dir_import_progress_dialog.h"
#include "ui/frame_dialogs.h"
#include "ui/import_dialog.h"
#include "ui/logic/import_actions.h"
#include "ui/progress_dialog.h"
#include "ui/res/string_table.h"

#include <wx/msgdlg.h>

#include <chrono>
#include <future>

namespace {

using namespace std::chrono_literals;

// A file this large is read behind "Please Wait" at once; a smaller one only when its read takes longer
// than a moment (a slow disk or network folder).
constexpr std::uint64_t kLargeImportFile = 1u << 20;
constexpr auto kQuietRead = 300ms;
// The text kind that shows "Please wait..." (ui/logic/progress_model.h).
constexpr int kPleaseWaitText = 2;

// Reads the chosen file on a thread of its own, so the window never waits on the disk; while the read
// runs long, "Please Wait" shows and the other windows take no input.
ImportFile readImportFileAside(wxWindow *owner, const std::string &path)
{
    std::future<ImportFile> reading = std::async(std::launch::async, [path] { return readImportFile(path); });
    const std::optional<std::uint64_t> size = importFileSize(path);
    const bool large = size && *size >= kLargeImportFile;
    if (!large && reading.wait_for(kQuietRead) == std::future_status::ready)
        return reading.get();
    auto *wait = new CProgressDialog;
    if (!wait->Create(owner)) {
        delete wait;
        return reading.get();
    }
    wait->SetText(kPleaseWaitText);
    wait->Show();
    while (reading.wait_for(20ms) != std::future_status::ready)
        zandrel::pumpMessages();
    wait->Hide();
    wait->Destroy();
    return reading.get();
}

void show(const ImportMessageBox &messageBox, wxWindow *owner, const std::string &text, long style)
{
    if (messageBox)
        messageBox(text, style);
    else
        showProgramMessage(owner, text, loadString(kStrAppTitle), style | wxOK);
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
    case CImportDialog::kPageFile: {
        const ImportFile file = readImportFileAside(owner, dialog.GetFilePath());
        finish(importFile(db, target.GetImportFolder(), file), dialog.GetMakeVisible(), owner, target,
               messageBox);
        break;
    }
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
