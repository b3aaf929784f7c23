#pragma once
#include "engine/feed_parser.h"

// RSS 0.9x and 2.0 (root "rss"): channel type 0.
class FeedParserRss : public FeedParserBase {
public:
    FeedParserRss(XmlDocument document, const zandrel::platform::Clock &clock)
        : FeedParserBase(std::move(document), clock)
    {
    }
    int parse(ZdbChannel &channel, ZdbItems &items) override;
};
