#pragma once
// How the main window drives the channel list: the list shows the channels of the current folder,
// reading each record from the database as it paints, and reports the user's choices through MObserver.
#include "engine/m_observer.h"
#include "model/db/zdb_ids.h"

class CChannelSelection;
class wxWindow;
class Zdb;

class IChannelList {
public:
    virtual ~IChannelList() = default;
    // Stores both (not owned).
    virtual void Attach(Zdb *db, MObserver *listener) = 0;
    virtual void RedrawChannel(channel_id_t cid) = 0;
    // Reloads the rows for MObserver::getCurrentFolderId.
    virtual void Refresh() = 0;
    virtual void DeleteSelected() = 0;
    // Adds the ids of the selected rows; returns how many rows are selected.
    virtual unsigned GetSelection(channel_ids_t &cids) = 0;
    virtual unsigned FillSelection(CChannelSelection &selection) = 0;
    // -1 clears the selection; otherwise selects, focuses and shows the channel's row, makes it the
    // current channel and reports it with MObserver::onChannelSelected. Throws std::invalid_argument when
    // the channel has no row.
    virtual void SelectChannel(channel_id_t cid) = 0;
    virtual void ClearSelection() = 0;
    virtual unsigned GetSelectedCount() = 0;
    virtual wxWindow *GetWnd() = 0;
    virtual void SetChannelUpdating(channel_id_t cid, bool updating) = 0;
    virtual channel_id_t GetCurrentChannelId() = 0;
    virtual int GetSelectionMark() = 0;
    virtual void EnsureVisible(channel_id_t cid) = 0;
};
