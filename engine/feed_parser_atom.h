#pragma once
#include "engine/feed_parser.h"

// Atom (root "feed", 0.3 and 1.0): channel type 2. Elements are matched by local name.
class FeedParserAtom : public FeedParserBase {
public:
    FeedParserAtom(XmlDocument document, const zandrel::platform::Clock &clock)
        : FeedParserBase(std::move(document), clock)
    {
    }
    int parse(ZdbChannel &channel, ZdbItems &items) override;
};
