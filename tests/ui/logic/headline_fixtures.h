#pragma once
// Shared pieces of the headline tests: a library database in a temporary folder with one channel, and
// an MObserver that records its calls and writes to the database what the main frame would.
#include "model/db/zdb.h"
#include "tests/support/null_observer.h"
#include "tests/support/temp_home.h"

#include <ctime>
#include <string>
#include <vector>

namespace zandrel::test {

class TempLibrary {
public:
    TempLibrary();

    Zdb &db() { return db_; }
    channel_id_t channel() const { return cid_; }
    item_id_t addItem(const std::string &title, std::time_t time,
                      const std::string &url = "http://example.com/a", const std::string &subtitle = {});
    ZdbItem item(item_id_t iid);

private:
    // Channel passwords are protected with a key in the temporary home, never the user's own.
    TempHome home_;
    Zdb db_;
    channel_id_t cid_ = -1;
};

// Records every call as text ("onItemDeleted 1 5"); marks items visited and deleted in the database as
// the frame does; answers confirmDeleteChannels with the configured values.
class RecordingObserver : public NullObserver {
public:
    explicit RecordingObserver(Zdb *db = nullptr) : db_(db) {}

    std::vector<std::string> calls;
    bool confirmAnswer = true;
    bool alsoFromLibraryAnswer = true;

    void onItemsAdded(channel_id_t, const item_ids_t &) override { calls.push_back("onItemsAdded"); }
    void onItemsDeleted(channel_id_t cid, const item_ids_t &iids) override;
    void onChannelChanged(channel_id_t) override { calls.push_back("onChannelChanged"); }
    void onChannelsDeleted(const channel_ids_t &, bool) override { calls.push_back("onChannelsDeleted"); }
    void onFolderSelected(folder_id_t, folder_id_t) override { calls.push_back("onFolderSelected"); }
    void onDropChannels(folder_id_t, const channel_ids_t &) override { calls.push_back("onDropChannels"); }
    bool confirmDeleteChannels(const channel_ids_t &cids, bool &alsoFromLibrary) override;
    bool deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary) override;
    void onChannelCleared(channel_id_t cid) override;
    void onItemDeleted(channel_id_t cid, item_id_t iid) override;
    void onItemVisited(channel_id_t cid, item_id_t iid) override;
    bool showChannelProperties(channel_id_t cid) override;

private:
    Zdb *db_;
};

} // namespace zandrel::test
