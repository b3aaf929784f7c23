// The main window: adding channels. New Channel opens the import dialog (with an address from the
// clipboard), and the dialog's WM_IMPORT_REQUEST brings the confirmed page here, which imports it into the
// library (ui/import_request.h) and shows the result in the views.
#include "ui/main_frame.h"

#include "model/db/zdb.h"
#include "ui/frame_dialogs.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/import_dialog.h"
#include "ui/import_request.h"
#include "ui/library_tree.h"
#include "ui/res/string_table.h"

namespace {

// What the views do after an import, for the request handler.
class FrameImportTarget : public IImportTarget {
public:
    explicit FrameImportTarget(CMainFrame &frame) : frame_(frame) {}

    folder_id_t GetImportFolder() override { return frame_.currentFolder(); }

    void OnChannelImported(channel_id_t cid, bool makeVisible) override
    {
        IChannelList *list = frame_.GetChannelList();
        list->Refresh();
        frame_.UpdateChannelCount();
        frame_.GetLibraryTree()->UpdateCountsForChannel(cid);
        if (makeVisible) {
            list->ClearSelection();
            list->EnsureVisible(cid);
            list->SelectChannel(cid);
        }
        // Every imported channel is fetched at once, through the refresh road (counted, stoppable, waited
        // for by a close).
        frame_.RefreshChannel(cid);
    }

    void OnFoldersImported(folder_id_t newFolder, bool makeVisible) override
    {
        CLibraryTree *tree = frame_.GetLibraryTree();
        tree->FillTree();
        if (makeVisible && is_valid_id(newFolder))
            tree->SelectFolder(newFolder);
        frame_.UpdateChannelCount();
        frame_.ReloadChannelList();
    }

private:
    CMainFrame &frame_;
};

} // namespace

void CMainFrame::onNewChannel()
{
    if (importDialog_ != nullptr)
        importDialog_->ShowFromClipboard();
}

void CMainFrame::onImportRequest()
{
    Zdb *db = GetDatabase();
    if (importDialog_ == nullptr || db == nullptr || !db->is_open())
        return;
    FrameImportTarget target(*this);
    HandleImportRequest(*importDialog_, *db, this, target, [this](const std::string &text, long style) {
        showProgramMessage(this, text, loadString(kStrAppTitle), style | wxOK);
    });
}
