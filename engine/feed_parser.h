#pragma once
#include "foundation/xml_parser.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_item.h"
#include "platform/clock.h"

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _xmlXPathContext;
struct _xmlNode;
typedef struct _xmlNode xmlNode;

// A downloaded channel document turned into channel fields and headline items. The parsers write into the
// channel record and append items; storing them is the caller's business.
class MFeedParser {
public:
    virtual ~MFeedParser() = default;
    // Fills the channel's feed fields and appends one item per entry; returns the number appended.
    virtual int parse(ZdbChannel &channel, ZdbItems &items) = 0;
};

// Base of the parsers: owns the parsed document (none for the page scraper) and the clock that says
// "now" for missing dates.
class FeedParserBase : public MFeedParser {
protected:
    FeedParserBase(XmlDocument document, const zandrel::platform::Clock &clock)
        : document_(std::move(document)), clock_(clock)
    {
    }

    xmlDoc *document() const { return document_.get(); }
    std::time_t now() const { return clock_.now(); }

    // The text of the first node the expression selects; nothing when it selects none.
    std::optional<std::string> text(_xmlXPathContext *context, const char *expression) const;
    // An attribute of the first node the expression selects.
    static std::optional<std::string> attribute(_xmlXPathContext *context, const char *expression,
                                                const char *name);
    // Every node the expression selects, in document order.
    static std::vector<xmlNode *> nodes(_xmlXPathContext *context, const char *expression);
    // The whole text content of each direct child element by local name (compared exactly); a later
    // child of the same name replaces an earlier one.
    static std::map<std::string, std::string> childContents(const xmlNode *element);

    const zandrel::platform::Clock &clock() const { return clock_; }

private:
    XmlDocument document_;
    const zandrel::platform::Clock &clock_;
};

// The parser for a downloaded body: by the document's root element ("rss", "RDF", "feed"), or the page
// scraper for a channel of type 3 whose body no XML parser takes; none otherwise. The body is read through
// the safe XML entry point, so a document can never fetch or read anything it names.
std::unique_ptr<MFeedParser>
createFeedParser(const std::string &body, const ZdbChannel &channel,
                 const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());

// The XML parser for a parsed document, which it takes over; none (the document left with the caller)
// when the root is none of the three.
std::unique_ptr<MFeedParser>
createXmlFeedParser(XmlDocument &document,
                    const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());

// Whether the root element's local name is exactly "rss", "RDF" or "feed"; false without a root.
bool isRssDocument(const xmlDoc *document);
bool isRdfDocument(const xmlDoc *document);
bool isAtomDocument(const xmlDoc *document);
