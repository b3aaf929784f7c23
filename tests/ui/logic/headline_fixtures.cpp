/*
 * Implements the test helpers: TempLibrary, a fresh database in a temporary home with one channel
 * that items are added to and read back from, and RecordingObserver, which writes each observer
 * call as a line of text into calls so tests can compare the exact sequence. When its db_ is set,
 * the observer also applies item deletions and visits to that database.
 */
#include "tests/ui/logic/headline_fixtures.h"

namespace zandrel::test {

// db_'s path is built from home_, so home_ must be constructed first; recreate then empties the
// file and the one channel's id is kept in cid_.
TempLibrary::TempLibrary() : db_((home_.home() / "zandrel.db").string())
{
    db_.recreate();
    cid_ = db_.add_new_channel("Channel", "http://example.com/feed.xml");
}

item_id_t TempLibrary::addItem(const std::string &title, std::time_t time, const std::string &url,
                               const std::string &subtitle)
{
    // The arguments are handed on in ZdbItem's order, subtitle before url and time, and the id
    // returned is the new item's.
    return db_.insert(ZdbItem(cid_, title, subtitle, url, time), cid_);
}

ZdbItem TempLibrary::item(item_id_t iid)
{
    ZdbItem item;
    // The result of get_item is not checked, so an unknown id yields whatever a default ZdbItem
    // holds.
    db_.get_item(iid, item);
    return item;
}

void RecordingObserver::onItemsDeleted(channel_id_t cid, const item_ids_t &iids)
{
    std::string call = "onItemsDeleted " + std::to_string(cid);
    for (item_id_t iid : iids)
        call += " " + std::to_string(iid);
    calls.push_back(call);
}

bool RecordingObserver::confirmDeleteChannels(const channel_ids_t &cids, bool &alsoFromLibrary)
{
    // Only the first id of the set is recorded; both answers come from alsoFromLibraryAnswer and
    // confirmAnswer.
    calls.push_back("confirmDeleteChannels " + std::to_string(*cids.begin()));
    alsoFromLibrary = alsoFromLibraryAnswer;
    return confirmAnswer;
}

bool RecordingObserver::deleteChannels(const channel_ids_t &cids, bool ask, bool alsoFromLibrary)
{
    calls.push_back("deleteChannels " + std::to_string(*cids.begin()) + " " + (ask ? "ask" : "noask") + " " +
                    (alsoFromLibrary ? "library" : "folder"));
    return true;
}

void RecordingObserver::onChannelCleared(channel_id_t cid)
{
    calls.push_back("onChannelCleared " + std::to_string(cid));
}

void RecordingObserver::onItemDeleted(channel_id_t cid, item_id_t iid)
{
    calls.push_back("onItemDeleted " + std::to_string(cid) + " " + std::to_string(iid));
    // Writing the deletion into the attached database lets later reads in the test see its effect.
    if (db_ != nullptr)
        db_->set_deleted(cid, iid, true);
}

void RecordingObserver::onItemVisited(channel_id_t cid, item_id_t iid)
{
    calls.push_back("onItemVisited " + std::to_string(cid) + " " + std::to_string(iid));
    if (db_ != nullptr)
        db_->set_visited(iid, true);
}

bool RecordingObserver::showChannelProperties(channel_id_t cid)
{
    calls.push_back("showChannelProperties " + std::to_string(cid));
    return true;
}

} // namespace zandrel::test
