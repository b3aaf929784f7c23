#pragma once
// A library stored before the program starts, for the tests that open on one channel's headline page: the
// database made anew (its folder too) with one channel and its items, the channel the one shown at start,
// as the user left it.
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace zandrel::test {

// One item of the shown channel.
struct ShownItem {
    std::string title;
    std::string description;
    std::string link;
    std::time_t time = 0;
    bool visited = false;
};

// Makes the library at `database` with the channel of that title and address holding the items (stored
// together, as a refresh stores them); returns the channel's id.
inline channel_id_t makeShownChannelLibrary(const std::filesystem::path &database, const std::string &title,
                                            const std::string &address, const std::vector<ShownItem> &items)
{
    std::filesystem::create_directories(database.parent_path());
    Zdb db(database.string());
    db.recreate();
    const channel_id_t cid = db.add_new_channel(title, address);
    ZdbItems stored;
    stored.reserve(items.size());
    for (const ShownItem &shown : items) {
        ZdbItem item(cid, shown.title, shown.description, shown.link, shown.time);
        item.set_visited(shown.visited);
        stored.push_back(std::move(item));
    }
    ZdbTransaction transaction(db);
    db.add_new_items(cid, stored);
    transaction.commit();
    db.set_lib_sel_cid(cid);
    return cid;
}

} // namespace zandrel::test
