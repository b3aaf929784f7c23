#pragma once
#include "engine/feed_parser.h"

// RSS 0.9x and 2.0 (root "rss"): channel type 0. Elements are matched by local name, so a namespace
// on the document or a prefix on a field changes nothing.
class FeedParserRss : public FeedParserBase {
public:
    FeedParserRss(XmlDocument document, const zandrel::platform::Clock &clock)
        : FeedParserBase(std::move(document), clock)
    {
    }
    int parse(ZdbChannel &channel, ZdbItems &items) override;

private:
    ZdbItem readItem(const xmlNode *node, channel_id_t cid, std::time_t current);
};
