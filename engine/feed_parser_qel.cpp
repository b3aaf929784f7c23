/*
 * Scrapes headlines from a fetched HTML page. parse points its state at the caller's channel and
 * items, builds a HeadlineParser from the channel's PARSEDEF, and scrapes the page. The
 * HeadlineParser calls onHeadline for each headline, and each call appends an item stamped with
 * the clock's now.
 */
#include "engine/feed_parser_qel.h"

#include "engine/headline_parser.h"
#include "foundation/log_file.h"

#include <unistd.h>

FeedParserQel::FeedParserQel(std::string page, const zandrel::platform::Clock &clock)
    : FeedParserBase(nullptr, clock), page_(std::move(page))
{
}

int FeedParserQel::parse(ZdbChannel &channel, ZdbItems &items)
{
    // These pointers are used only while parse runs, because onHeadline is called from within
    // parser.parse.
    channel_ = &channel;
    items_ = &items;
    count_ = 0;
    try {
        HeadlineParser parser([this](const Headline &headline) { onHeadline(headline); });
        if (parser.loadFromChannel(channel) != 0) {
            LogFile::instance()->logError("Unable to load PARSEDEF for '%s'", channel.get_name());
            return 0;
        }
        parser.setBaseUrl(channel.get_site_root());
        // The scraper itself stops at maxItems, so mayTakeItem is not used here; limitReached
        // tells whether the cap was reached.
        parser.setMaxHeadlines(maxItems);
        parser.parse(page_);
        // The one line of a scraped page's refresh.
        if (parser.limitReached())
            LogFile::instance()->log(
                "Channel '%s': %d headline(s) from its page, only the first %d are taken", channel.get_name(),
                count_, maxItems);
        else
            LogFile::instance()->log("Channel '%s': %d headline(s) from its page", channel.get_name(),
                                     count_);
        return count_;
    } catch (...) {
        LogFile::instance()->logError("[%ld] Exception in FeedParserQel::parse() parsing '%s'",
                                      static_cast<long>(gettid()), channel.get_name());
        return 0;
    }
}

void FeedParserQel::onHeadline(const Headline &headline)
{
    const std::time_t current = now();
    // Scraped pages carry no dates, so each headline sets the channel's date to now.
    channel_->set_published(current);
    items_->emplace_back(channel_->get_cid(), headline.title(), headline.subtitle(), headline.link(),
                         current);
    ++count_;
}
