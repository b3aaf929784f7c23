#pragma once
// The big channel the page benchmarks switch to.
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <ctime>
#include <string>
#include <utility>

namespace bench {

// A channel of `items` items as feeds give them: a title, a summary with a little markup and a relative
// link, an address, a time a minute after the one before.
inline channel_id_t makeBigChannel(Zdb &db, int items)
{
    ZdbChannel channel("Big channel", "", "http://news.test/feed", "http://news.test/");
    const channel_id_t cid = db.add_channel(channel);
    ZdbTransaction transaction(db);
    ZdbItems batch;
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(i);
        ZdbItem item(cid, "Headline number " + id + " of a busy channel",
                     "<p>Story " + id +
                         ": lorem ipsum <b>dolor</b> sit amet, consectetur adipiscing elit, sed do eiusmod "
                         "tempor <a href=\"/more/" +
                         id + "\">read more</a>.</p>",
                     "http://news.test/story/" + id, 1100000000 + static_cast<std::time_t>(i) * 60);
        batch.push_back(std::move(item));
        if (batch.size() == 1000) {
            db.add_new_items(cid, batch);
            batch.clear();
        }
    }
    db.add_new_items(cid, batch);
    transaction.commit();
    return cid;
}

} // namespace bench
