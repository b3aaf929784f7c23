#pragma once
// The interface of the headline view: the page that shows the undeleted items of one channel. The main
// frame and the Engine drive the view only through it. All operations run on the user-interface thread.

#include "model/db/zdb_ids.h"

class MObserver;
class Zdb;

class MHeadlineUi {
public:
    virtual ~MHeadlineUi() = default;

    // Hands over the database and the listener; neither is owned. Every other operation needs both.
    virtual void Attach(Zdb *db, MObserver *listener) = 0;
    // Leaves a blank page. The channel id stays.
    virtual void Clear() = 0;
    // Replaces the page with the undeleted items of the channel, oldest first.
    virtual void ShowChannel(channel_id_t cid) = 0;
    // Shows the last shown channel again, or clears when there was none.
    virtual void Refresh() = 0;
    // Renders one item again in place; false when the item is not on the page or not in the database.
    virtual bool UpdateItem(item_id_t iid) = 0;
    // The channel last given to ShowChannel, -1 before the first.
    virtual channel_id_t GetChannelId() const = 0;
};
