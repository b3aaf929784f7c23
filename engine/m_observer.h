#pragma once
// The interface through which the views (channel list, library tree, headline page) and the Engine
// report user actions and refresh events to the main frame, and ask it for the current folder, channel
// and selection. The main frame holds the only implementation; the others keep a pointer to it, given
// when they are attached, and never own it. Every operation is called on the user-interface thread.
//
// Ids are the database's 64-bit row ids; -1 means "none", and a folder id of -1 the whole library.

#include "model/db/zdb_ids.h"

#include <set>

using item_ids_t = std::set<item_id_t>;

class MObserver {
public:
    virtual ~MObserver() = default;

    virtual void onItemsAdded(channel_id_t cid, const item_ids_t &iids) = 0;
    // The items were deleted from the headline page; the frame marks them deleted in the database and
    // updates counts, tree and ticker.
    virtual void onItemsDeleted(channel_id_t cid, const item_ids_t &iids) = 0;
    virtual void onChannelChanged(channel_id_t cid) = 0;
    virtual void onChannelsDeleted(const channel_ids_t &cids, bool unused) = 0;
    virtual bool isReady() = 0;
    virtual void onFolderSelected(folder_id_t fid, folder_id_t previousFid) = 0;
    virtual void onBeginDragChannels(int unused) = 0;
    // Adds the channels to the folder (a paste or a drop); nothing is moved or deleted.
    virtual void onDropChannels(folder_id_t fid, const channel_ids_t &cids) = 0;
    // True when the deletion may go ahead; alsoFromLibrary tells whether the channels leave the whole
    // library. The caller then calls deleteChannels.
    virtual bool confirmDeleteChannels(const channel_ids_t &cids, bool &alsoFromLibrary) = 0;
    // True when the channels were removed (false: the user said no, or nothing was deleted).
    virtual bool deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary) = 0;
    // True when the folder may be deleted; alsoChannels tells whether its channels go too.
    virtual bool confirmDeleteFolder(folder_id_t fid, bool &alsoChannels) = 0;
    virtual void onChannelUpdateStarted(channel_id_t cid) = 0;
    virtual void onRefreshStarted() = 0;
    virtual void onChannelUpdateFinished(channel_id_t cid) = 0;
    virtual void onRefreshFinished() = 0;
    virtual void onRefreshProgress(unsigned current, unsigned total) = 0;
    virtual folder_id_t getCurrentFolderId() = 0;
    virtual unsigned getSelectedChannels(channel_ids_t &cids) = 0;
    virtual channel_id_t getCurrentChannelId() = 0;
    virtual void onChannelSelected(channel_id_t cid) = 0;
    virtual void pumpUi() = 0;
    // The channel's unlocked items were deleted.
    virtual void onChannelCleared(channel_id_t cid) = 0;
    // One item was deleted from the headline page.
    virtual void onItemDeleted(channel_id_t cid, item_id_t iid) = 0;
    // The user opened the item; the frame marks it visited in the database.
    virtual void onItemVisited(channel_id_t cid, item_id_t iid) = 0;
    // True when the user confirmed the properties dialog.
    virtual bool showChannelProperties(channel_id_t cid) = 0;
};
