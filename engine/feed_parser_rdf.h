#pragma once
#include "engine/feed_parser.h"

// RDF documents, RSS 0.90 and 1.0 (root "RDF"): channel type 1. Elements are matched by local name, with
// Dublin Core dates and the syndication module's update period and frequency.
class FeedParserRdf : public FeedParserBase {
public:
    FeedParserRdf(XmlDocument document, const zandrel::platform::Clock &clock)
        : FeedParserBase(std::move(document), clock)
    {
    }
    int parse(ZdbChannel &channel, ZdbItems &items) override;

    // Seconds of a syndication update period: "hourly", "daily", "monthly", "yearly"; 86400 for anything
    // else.
    static int updatePeriodSeconds(const std::string &period);
};
