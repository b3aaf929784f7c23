// The main window: commands that change the library: deleting channels and folders, copying, pasting
// and dropping channels, the folder menu's New Folder and Clear, Clear Library.
#include "ui/main_frame.h"

#include "model/db/zdb.h"
#include "ui/channel_selection.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/library_tree.h"
#include "ui/logic/deletion_question.h"
#include "ui/logic/new_folder_record.h"
#include "ui/new_lib_dir_dialog.h"
#include "ui/panes.h"
#include "ui/res/string_table.h"

#include <wx/utils.h>

// Every view is rebuilt from the database rather than from the ids given: the page is emptied, the
// list reselects its stored channel, and all folder counts, the channel count, the ticker, the
// tray icon and the status panes are read again.
void CMainFrame::afterChannelsRemoved(const channel_ids_t &)
{
    // Whichever view deleted them (the list's Delete, the headline pane's tool bar), every view follows.
    clearPage();
    ReloadChannelList();
    GetLibraryTree()->UpdateAllCounts();
    UpdateChannelCount();
    FillTicker();
    UpdateTrayIcon();
    updateStatusPanes();
}

void CMainFrame::onDelete()
{
    // Delete acts on the focused pane only: in the list it removes the selected channels, in the
    // tree the current folder, and in the headline page or elsewhere it does nothing.
    switch (focusedPane()) {
    case FramePane::channelList:
        GetChannelList()->DeleteSelected();
        break;
    case FramePane::libraryTree:
        DeleteFolder(currentFolder_);
        break;
    case FramePane::headlines:
    case FramePane::other:
        break;
    }
}

void CMainFrame::DeleteFolder(folder_id_t folder)
{
    bool alsoChannels = false;
    // -1 is the Library itself, which cannot be deleted; the question also sets alsoChannels,
    // which decides whether the subtree's channels go with the folders.
    if (folder == -1 || !confirmDeleteFolder(folder, alsoChannels))
        return;
    Zdb &db = engine_->database();
    CLibraryTree *tree = GetLibraryTree();
    tree->RemoveFolder(folder);
    db.delete_folder_tree(folder, alsoChannels);
    UpdateChannelCount();
    tree->FillTree();
    tree->SetFocus();
    ReloadChannelList();
    // With -1 as the previous folder, onFolderSelected compares the tree's new selection with the
    // stored current folder, so currentFolder_ follows the tree and is stored again when it
    // differs.
    onFolderSelected(getCurrentFolderId(), -1);
    FillTicker();
}

void CMainFrame::ClearFolder(folder_id_t folder)
{
    wxBusyCursor wait;
    Zdb &db = engine_->database();
    db.clear_folder_tree(folder);
    GetLibraryTree()->UpdateAllCounts();
    folder_ids_t folders;
    // The counts are updated first; the channels are then gathered from every folder of the
    // subtree into one set, so a channel linked into two of its folders is cleared in the views
    // once.
    db.get_folder_tree(folder, folders);
    channel_ids_t channels;
    for (folder_id_t fid : folders) {
        channel_ids_t ids;
        db.get_channels(fid, ids);
        channels.insert(ids.begin(), ids.end());
    }
    for (channel_id_t cid : channels) {
        onChannelCleared(cid);
        if (shownChannel() == cid)
            static_cast<HeadlineUi *>(headlineList_)->Refresh();
    }
}

void CMainFrame::NewFolder(folder_id_t selected)
{
    Zdb &db = engine_->database();
    ZdbFolder parent;
    // When a folder is selected but its record cannot be read, no dialog opens.
    if (selected != -1 && !db.get_folder(selected, parent))
        return;
    CNewLibDirDialog dialog(this, selected != -1);
    if (selected != -1)
        dialog.SetParentName(parent.get_name());
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (!newFolderNameAccepted(dialog.GetFolderName()))
        return;
    // The new folder goes below the selection only when there is one and the user asked for it;
    // otherwise newFolderRecord gets no parent.
    const bool below = selected != -1 && dialog.GetAddToParent();
    db.add_folder(newFolderRecord(dialog.GetFolderName(), below ? &parent : nullptr));
    GetLibraryTree()->FillTree();
}

void CMainFrame::onEditCopy()
{
    IChannelList *list = GetChannelList();
    if (focusedPane() != FramePane::channelList || list->GetSelectedCount() == 0)
        return;
    CChannelSelection selection;
    // The clipboard is written only when the selection holds at least one channel.
    if (list->FillSelection(selection) != 0)
        selection.setClipboard();
}

void CMainFrame::onEditPaste()
{
    CChannelSelection selection;
    // Pasting links the clipboard's channels into the current folder the same way a drop does; the
    // Library (-1) takes no paste.
    if (currentFolder_ == -1 || !selection.readClipboard())
        return;
    onDropChannels(currentFolder_, selection.keys());
    GetChannelList()->Refresh();
}

void CMainFrame::onClearLibrary()
{
    if (showProgramMessage(this, loadString(kStrClearLibraryQuestion), loadString(kStrAppTitle),
                           wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION) != wxID_OK)
        return;
    wxBusyCursor wait;
    engine_->database().set_all_deleted();
    GetLibraryTree()->UpdateAllCounts();
    GetChannelList()->Refresh();
    RefreshHeadlineView(true);
    FillTicker();
    // Every item is now marked deleted, so the unread mark is dropped before the tray icon is
    // drawn again.
    unread_ = false;
    UpdateTrayIcon();
}
