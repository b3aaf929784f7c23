#pragma once
// The road of the Properties command (channel list and headline page): read the channel, show the
// properties dialog on it, and on OK write what the user changed (Zdb::update_properties). The frame's
// MObserver::showChannelProperties calls it and, when the title changed, tells its views.
#include "model/db/zdb_ids.h"

#include <functional>

class CChannelPropDialog;
class Zdb;
class wxWindow;

struct ChannelPropertiesResult {
    bool confirmed = false;    // the user pressed OK and the change was stored
    bool titleChanged = false; // the channel's name is not what it was
};

// A database failure is shown in the database error dialog and counts as not confirmed. `run` shows the
// dialog modally; tests give their own.
ChannelPropertiesResult ShowChannelProperties(Zdb &db, channel_id_t cid, wxWindow *owner,
                                              const std::function<int(CChannelPropDialog &)> &run = {});
