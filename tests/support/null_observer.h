#pragma once
// An MObserver that does nothing: every notification is ignored, the questions get the answers of a
// frame with nothing selected (ready; no folder, channel or selection; no deletion, no properties).
// Tests derive from it and override what they watch.
#include "engine/m_observer.h"

namespace zandrel::test {

class NullObserver : public MObserver {
public:
    void onItemsAdded(channel_id_t, const item_ids_t &) override {}
    void onItemsDeleted(channel_id_t, const item_ids_t &) override {}
    void onChannelChanged(channel_id_t) override {}
    void onChannelsDeleted(const channel_ids_t &, bool) override {}
    bool isReady() override { return true; }
    void onFolderSelected(folder_id_t, folder_id_t) override {}
    void onBeginDragChannels(int) override {}
    void onDropChannels(folder_id_t, const channel_ids_t &) override {}
    bool confirmDeleteChannels(const channel_ids_t &, bool &) override { return false; }
    bool deleteChannels(const channel_ids_t &, bool, bool) override { return false; }
    bool confirmDeleteFolder(folder_id_t, bool &) override { return false; }
    void onChannelUpdateStarted(channel_id_t) override {}
    void onRefreshStarted() override {}
    void onChannelUpdateFinished(channel_id_t) override {}
    void onRefreshFinished() override {}
    void onRefreshProgress(unsigned, unsigned) override {}
    folder_id_t getCurrentFolderId() override { return -1; }
    unsigned getSelectedChannels(channel_ids_t &) override { return 0; }
    channel_id_t getCurrentChannelId() override { return -1; }
    void onChannelSelected(channel_id_t) override {}
    void pumpUi() override {}
    void onChannelCleared(channel_id_t) override {}
    void onItemDeleted(channel_id_t, item_id_t) override {}
    void onItemVisited(channel_id_t, item_id_t) override {}
    bool showChannelProperties(channel_id_t) override { return false; }
};

} // namespace zandrel::test
