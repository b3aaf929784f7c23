#pragma once
#include "foundation/xml_parser.h"
#include "model/db/zdb_channel.h"
#include "model/db/zdb_item.h"
#include "platform/clock.h"

#include <array>
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _xmlNode;
typedef struct _xmlNode xmlNode;

// A downloaded channel document turned into channel fields and headline items. The parsers write into the
// channel record and append items; storing them is the caller's business.
class MFeedParser {
public:
    // Items taken from one document at most (the first, in document order): a feed of a million tiny
    // items must not cost a job gigabytes. Real feeds carry tens to a few hundred.
    static constexpr int maxItems = 5000;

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

    // Whether a node is an element of this local name (any namespace; compared exactly).
    static bool isElement(const xmlNode *node, const char *localName);
    // The first direct child element of this local name; null when none.
    static const xmlNode *firstChild(const xmlNode *parent, const char *localName);
    // The direct child elements of these local names, in the names' order: the first child of each name
    // (firstChildren) or the last (lastChildren); null for a name with none, or without a parent.
    template <std::size_t N>
    static std::array<const xmlNode *, N> firstChildren(const xmlNode *parent, const char *const (&names)[N])
    {
        std::array<const xmlNode *, N> found{};
        findChildren(parent, names, found.data(), N, false);
        return found;
    }
    template <std::size_t N>
    static std::array<const xmlNode *, N> lastChildren(const xmlNode *parent, const char *const (&names)[N])
    {
        std::array<const xmlNode *, N> found{};
        findChildren(parent, names, found.data(), N, true);
        return found;
    }
    // The whole text content of an element (the text of every descendant, entities replaced), as valid
    // UTF-8. Content of type "xhtml" (text inside an XHTML div) loses the white space its markup wraps it in.
    static std::string content(const xmlNode *element);
    // The text content of a channel field: nothing when the element is missing or empty, so that the
    // field keeps its old value.
    static std::optional<std::string> fieldText(const xmlNode *element);
    // Sets the channel's name, description and site address from these fields' text; a missing or empty
    // field keeps the old value.
    static void setChannelTexts(ZdbChannel &channel, const xmlNode *title, const xmlNode *description,
                                const xmlNode *link);
    // An item's date text as a time: the fallback when the text is empty or no date of that form.
    static std::time_t rfc822TimeOr(const std::string &text, std::time_t fallback);
    static std::time_t iso8601TimeOr(const std::string &text, std::time_t fallback);
    // An attribute's value as valid UTF-8; nothing when the element or attribute is missing.
    static std::optional<std::string> attribute(const xmlNode *element, const char *name);
    // Every element of this local name in the subtree under root, in document order; the subtree of a
    // found element is not searched further.
    static std::vector<const xmlNode *> descendants(const xmlNode *root, const char *localName);

    // Whether one more item may be taken from the document: at most maxItems are, the first in document
    // order; the first refusal is logged.
    bool mayTakeItem(const ZdbChannel &channel, int taken);

    const zandrel::platform::Clock &clock() const { return clock_; }

private:
    static void findChildren(const xmlNode *parent, const char *const *names, const xmlNode **found,
                             std::size_t count, bool keepLast);

    XmlDocument document_;
    const zandrel::platform::Clock &clock_;
    bool capLogged_ = false;
};

// The parser for a downloaded body: by the document's root element ("rss", "RDF", "feed"), or the page
// scraper for a channel of type 3 whose body no XML parser takes; none otherwise. The body is read through
// the safe XML entry point, so a document can never fetch or read anything it names. A document with
// markup errors is still parsed as far as it goes; wellFormed, when given, tells whether the XML read had
// none (a scraped page, read as HTML, counts as well formed).
std::unique_ptr<MFeedParser>
createFeedParser(const std::string &body, const ZdbChannel &channel,
                 const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance(),
                 bool *wellFormed = nullptr);

// The XML parser for a parsed document, which it takes over; none (the document left with the caller)
// when the root is none of the three.
std::unique_ptr<MFeedParser>
createXmlFeedParser(XmlDocument &document,
                    const zandrel::platform::Clock &clock = zandrel::platform::SystemClock::instance());

// Whether the root element's local name is exactly "rss", "RDF" or "feed"; false without a root.
bool isRssDocument(const xmlDoc *document);
bool isRdfDocument(const xmlDoc *document);
bool isAtomDocument(const xmlDoc *document);
