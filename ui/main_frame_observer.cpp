// The main window as the views' and the Engine's listener (MObserver): selection, the headline page,
// deletions, and the start and end of channel updates.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "foundation/message_pump.h"
#include "model/db/zdb.h"
#include "ui/channel_list_ctrl.h"
#include "ui/channel_properties.h"
#include "ui/channel_selection.h"
#include "ui/confirm_deletion_dialogs.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/logic/frame_channel_changes.h"
#include "ui/panes.h"
#include "ui/res/string_table.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/msgdlg.h>

#include <fmt/printf.h>

namespace {

bool channelInFolder(Zdb &db, channel_id_t cid, folder_id_t folder)
{
    // The Library (-1) counts as holding every channel.
    return folder == -1 || db.is_channel_in_folder(cid, folder);
}

} // namespace

void CMainFrame::onItemsAdded(channel_id_t cid, const item_ids_t &iids)
{
    guarded("CMainFrame::onItemsAdded", [&] {
        Zdb &db = engine_->database();
        // -1 names no single channel: the ticker, the list and every folder count are read again.
        // For one channel, only its row, its page when shown and its counts follow, and the new
        // items join the ticker only when the channel is in the current folder.
        if (cid == -1) {
            FillTicker();
            RefreshChannelList();
            GetLibraryTree()->UpdateAllCounts();
            return;
        }
        GetChannelList()->RedrawChannel(cid);
        if (shownChannel() == cid)
            showChannel(cid);
        GetLibraryTree()->UpdateCountsForChannel(cid);
        if (!iids.empty() && channelInFolder(db, cid, currentFolder_))
            AddItemsToTicker(iids);
    });
}

void CMainFrame::onItemsDeleted(channel_id_t cid, const item_ids_t &iids)
{
    guarded("CMainFrame::onItemsDeleted", [&] {
        Zdb &db = engine_->database();
        if (cid == -1) {
            FillTicker();
            RefreshChannelList();
            GetLibraryTree()->UpdateAllCounts();
            return;
        }
        // The items are marked deleted in the database before the row, the counts and the banner
        // are read, so all three show the new numbers.
        for (item_id_t iid : iids)
            db.set_deleted(cid, iid, true);
        GetChannelList()->RedrawChannel(cid);
        GetLibraryTree()->UpdateCountsForChannel(cid);
        if (shownChannel() == cid)
            headlineView_->SetBannerUnreadCount(static_cast<unsigned>(db.items_in_channel(cid)));
        if (!iids.empty()) {
            if (channelInFolder(db, cid, currentFolder_))
                RemoveItemsFromTicker(iids);
            unread_ = false;
        }
    });
}

void CMainFrame::onChannelChanged(channel_id_t cid)
{
    guarded("CMainFrame::onChannelChanged", [&] {
        GetChannelList()->RedrawChannel(cid);
        if (shownChannel() == cid) {
            // The headline list is emptied before the channel is shown again, so it is rebuilt
            // from the changed record.
            headlineList_->Clear();
            showChannel(cid);
        }
    });
}

void CMainFrame::onChannelsDeleted(const channel_ids_t &cids, bool)
{
    guarded("CMainFrame::onChannelsDeleted", [&] {
        // The list says this after every Delete, also when the user said no: then only its rows come back.
        Zdb &db = engine_->database();
        // In a folder, a channel is gone once it is no longer linked there; in the Library, only
        // once it no longer exists. Example: the user declines deleting channel 7 from folder 3, 7
        // stays linked, and only the list is reloaded.
        const bool anyGone = std::any_of(cids.begin(), cids.end(), [&](channel_id_t cid) {
            return currentFolder_ != -1 ? !db.is_channel_in_folder(cid, currentFolder_) : !db.channel_exists(cid);
        });
        if (anyGone)
            afterChannelsRemoved(cids);
        else
            ReloadChannelList();
    });
}

void CMainFrame::onFolderSelected(folder_id_t fid, folder_id_t previousFid)
{
    // While the start selects the stored folder in the tree, only the field follows: nothing is
    // cleared, stored or reloaded.
    if (restoring_) {
        currentFolder_ = fid;
        return;
    }
    guarded("CMainFrame::onFolderSelected", [&] {
        clearPage();
        currentFolder_ = fid;
        Zdb &db = engine_->database();
        const folder_id_t compared = previousFid != -1 ? previousFid : db.get_cur_fid();
        // The page has already been cleared; when the folder equals the one compared, the stored
        // folder, the list and the ticker stay as they are.
        if (fid == compared)
            return;
        db.set_cur_fid(fid);
        ReloadChannelList();
        FillTicker();
    });
}

void CMainFrame::onBeginDragChannels(int)
{
    guarded("CMainFrame::onBeginDragChannels", [&] {
        IChannelList *list = GetChannelList();
        wxWindow *focus = FindFocus();
        // A drag starts only from the focused list with a selection, and it only ever copies:
        // channels are linked into the drop folder, never moved.
        if (list == nullptr || focus != list->GetWnd() || list->GetSelectedCount() == 0)
            return;
        CChannelSelection selection;
        if (list->FillSelection(selection) == 0)
            return;
        std::unique_ptr<wxCustomDataObject> data = selection.makeDataObject();
        wxDropSource source(*data, list->GetWnd());
        source.DoDragDrop(wxDrag_CopyOnly);
    });
}

void CMainFrame::onDropChannels(folder_id_t fid, const channel_ids_t &cids)
{
    guarded("CMainFrame::onDropChannels", [&] {
        // The Library is no folder, and ids from outside name channels only while they exist.
        if (linkChannelsIntoFolder(engine_->database(), fid, cids) == 0)
            return;
        GetLibraryTree()->UpdateAllCounts();
        // The list is refreshed only when the channels went into the folder it shows.
        if (fid == currentFolder_)
            RefreshChannelList();
    });
}

bool CMainFrame::confirmDeleteChannels(const channel_ids_t &cids, bool &alsoFromLibrary)
{
    return confirmChannelDeletion(this, engine_->database(), currentFolder_, cids, alsoFromLibrary);
}

bool CMainFrame::deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary)
{
    bool removed = false;
    guarded("CMainFrame::deleteChannels", [&] {
        // removeChannels calls the confirmation only when ask is set. The views are rebuilt only
        // when something was removed, and the result tells the caller whether that happened.
        const ChannelRemoval removal =
            removeChannels(engine_->database(), currentFolder_, cids, ask, alsoFromLibrary,
                           [this](const channel_ids_t &channels, bool &also) {
                               return confirmDeleteChannels(channels, also);
                           });
        removed = removal != ChannelRemoval::none;
        if (removed)
            afterChannelsRemoved(cids);
    });
    return removed;
}

bool CMainFrame::confirmDeleteFolder(folder_id_t fid, bool &alsoChannels)
{
    return confirmFolderDeletion(this, engine_->database(), fid, alsoChannels);
}

void CMainFrame::onChannelUpdateStarted(channel_id_t cid)
{
    guarded("CMainFrame::onChannelUpdateStarted", [&] {
        // Only one channel is recorded as updating; onChannelUpdateFinished sets this back to -1
        // whatever channel it reports.
        updatingChannel_ = cid;
        SetChannelUpdating(cid, true);
        UpdateTrayIcon();
    });
}

void CMainFrame::onRefreshStarted()
{
    // Commands and panes follow at once.
    if (wxTheApp != nullptr)
        wxTheApp->ProcessIdle();
    UpdateTrayIcon();
}

void CMainFrame::onChannelUpdateFinished(channel_id_t cid)
{
    guarded("CMainFrame::onChannelUpdateFinished", [&] {
        updatingChannel_ = -1;
        // The banner shows the state the update left (up to date, error), read from the record.
        if (shownChannel() == cid)
            RefreshHeadlineView(true);
        SetChannelUpdating(cid, false);
        UpdateTrayIcon();
    });
}

void CMainFrame::onRefreshFinished()
{
    // The end of a refresh and each step of its progress take the same road as its start.
    onRefreshStarted();
}

void CMainFrame::onRefreshProgress(unsigned current, unsigned total)
{
    refreshCurrent_ = current;
    refreshTotal_ = total;
    onRefreshStarted();
}

folder_id_t CMainFrame::getCurrentFolderId()
{
    CLibraryTree *tree = GetLibraryTree();
    // Without a tree, the current folder is the Library (-1).
    return tree != nullptr ? tree->GetCurrentFolderId() : -1;
}

unsigned CMainFrame::getSelectedChannels(channel_ids_t &cids)
{
    return GetChannelList()->GetSelection(cids);
}

channel_id_t CMainFrame::getCurrentChannelId()
{
    return GetChannelList()->GetCurrentChannelId();
}

void CMainFrame::onChannelSelected(channel_id_t cid)
{
    guarded("CMainFrame::onChannelSelected", [&] {
        Zdb &db = engine_->database();
        const folder_id_t folder = currentFolder_;
        // The selection is stored per folder, and for the Library on its own. Example: stored 5
        // and cid 5 shows the channel without a write; cid -1 empties the page and stores -1
        // unless -1 is already stored.
        const channel_id_t stored = folder == -1 ? db.get_lib_sel_cid() : db.get_sel_cid(folder);
        if (cid != -1) {
            if (shownChannel() != cid)
                showChannel(cid);
            if (cid == stored)
                return;
        } else {
            clearPage();
            if (stored == -1)
                return;
        }
        db.set_sel_cid(folder, cid);
    });
}

void CMainFrame::pumpUi()
{
    // Posted messages are pumped first, then idle handlers run, so the window keeps answering
    // during long work on its own thread.
    zandrel::pumpMessages();
    if (wxTheApp != nullptr)
        wxTheApp->ProcessIdle();
}

void CMainFrame::onChannelCleared(channel_id_t cid)
{
    guarded("CMainFrame::onChannelCleared", [&] {
        Zdb &db = engine_->database();
        if (cid == -1) {
            RefreshChannelList();
            GetLibraryTree()->UpdateAllCounts();
            FillTicker();
        } else {
            if (shownChannel() == cid)
                headlineView_->SetBannerUnreadCount(static_cast<unsigned>(db.items_in_channel(cid)));
            GetChannelList()->RedrawChannel(cid);
            GetLibraryTree()->UpdateCountsForChannel(cid);
            // For a single channel the whole ticker is filled again, but only when that channel is
            // in the current folder; in both cases the unread mark is dropped.
            if (currentFolder_ != -1 && db.is_channel_in_folder(cid, currentFolder_))
                FillTicker();
        }
        unread_ = false;
    });
}

void CMainFrame::onItemDeleted(channel_id_t cid, item_id_t iid)
{
    guarded("CMainFrame::onItemDeleted", [&] {
        unread_ = false;
        Zdb &db = engine_->database();
        db.set_deleted(cid, iid, true);
        const unsigned count = static_cast<unsigned>(db.items_in_channel(cid));
        if (shownChannel() == cid)
            headlineView_->SetBannerUnreadCount(count);
        // The list's row, the tree's counts and the status bar follow the deletion at once.
        GetChannelList()->RedrawChannel(cid);
        GetLibraryTree()->UpdateCountsForChannel(cid);
        // Unlike onItemsDeleted, the item leaves the ticker whichever folder is current.
        RemoveItemsFromTicker({iid});
    });
}

void CMainFrame::onItemVisited(channel_id_t, item_id_t iid)
{
    guarded("CMainFrame::onItemVisited", [&] {
        unread_ = false;
        // The page shows the link visited at once; the mark is stored without the window waiting for a
        // refresh's transaction to end (a failure comes back as Engine::writeFailed).
        engine_->postWrite([iid](Zdb &db) { db.set_visited(iid, true); });
    });
}

bool CMainFrame::showChannelProperties(channel_id_t cid)
{
    // With no open database, no dialog is shown and the properties count as not confirmed.
    Zdb *db = GetDatabase();
    if (db == nullptr || !db->is_open())
        return false;
    const ChannelPropertiesResult result = ShowChannelProperties(*db, cid, this);
    // The row and the page are redrawn only when the title changed; the result tells the caller
    // whether the user confirmed the dialog.
    if (result.titleChanged)
        onChannelChanged(cid);
    return result.confirmed;
}
