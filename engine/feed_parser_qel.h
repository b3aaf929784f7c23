#pragma once
#include "engine/feed_parser.h"

class Headline;

// A web page scraped through the channel's PARSEDEF (channel type 3).
class FeedParserQel : public FeedParserBase {
public:
    FeedParserQel(std::string page, const zandrel::platform::Clock &clock);
    int parse(ZdbChannel &channel, ZdbItems &items) override;

private:
    void onHeadline(const Headline &headline);

    std::string page_;
    ZdbChannel *channel_ = nullptr;
    ZdbItems *items_ = nullptr;
    int count_ = 0;
};
