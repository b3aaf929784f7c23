#pragma once
#include "engine/headline.h"
#include "model/parsedef_loader.h"

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlParserCtxt;

// Turns a web page into headlines by the rules of a PARSEDEF. libxml2 reads the page in SAX mode (the
// HTML reader, or the XML reader for pages that declare themselves XML); every element start and text
// chunk is matched against the rules, a small state machine tracks where in the headline list the page
// is, and complete headlines (title, subtitle, link) go to the callback. One parser serves one page.
//
// The parser writes nothing to the diagnostic log on its way through a page (whoever refreshes the channel
// logs its outcome in one line); no text of the page (titles, summaries) is ever logged.
class HeadlineParser : public ParsedefLoader {
public:
    using Callback = std::function<void(const Headline &)>;

    enum State {
        BeforeList = 0,
        BetweenHeadlines = 1,
        AfterSubheadEnd = 2,
        InHeadline = 3,
        InSubhead = 4,
        InLink = 5,
        Skipping = 6,
    };

    explicit HeadlineParser(Callback callback);
    ~HeadlineParser() override;

    // Loads the definition file; its "url" attribute, when set, becomes the base URL.
    int loadFile(const std::string &path) override;
    // Links are resolved against this address.
    void setBaseUrl(const std::string &url) { baseUrl_ = url; }
    const std::string &baseUrl() const { return baseUrl_; }

    // Scrapes the page. 0, or -1 when there is no text, an XML page is not well-formed or the XML reader
    // cannot be set up. Headlines are delivered through the callback during the call.
    int parse(const std::string &page);

    // At most this many headlines are delivered from one page (the first); reading stops there.
    void setMaxHeadlines(int count) { maxHeadlines_ = count; }
    // Whether the last parse stopped at that number.
    bool limitReached() const { return limitReached_; }

    // An element's attributes in document order; a value is absent for an attribute without one.
    using Attributes = std::vector<std::pair<std::string, std::optional<std::string>>>;

    // The SAX events; libxml2's handlers call them, tests may too.
    void startElement(const std::string &name, const Attributes &attributes);
    void endElement(const std::string &name);
    void characters(std::string_view utf8);

private:
    friend struct HeadlineSax;
    enum class Part { Title, Subtitle, Link };

    void reset();
    void flushText();
    int parseXml(const std::string &page);
    int parseHtml(const std::string &page);
    void matchRules(const std::string &elementName, const Attributes *attributes, const std::string *text);
    bool elementPatternMatches(const ParsedefPattern &pattern, const std::string &name,
                               const Attributes &attributes) const;
    bool attributePatternMatches(const ParsedefAttributePattern &pattern, const Attributes &attributes) const;
    void handleMetaAndAnchor(const std::string &name, const Attributes &attributes);
    bool emit(Part part, const std::string &text);
    std::string convertText(std::string_view utf8) const;
    std::string textCharset() const;

    Callback callback_;
    State state_ = BeforeList;
    bool wildcardSubheadPending_ = false;
    std::string baseUrl_;
    std::string markerTag_;
    std::string buffer_;
    std::string pendingText_;
    std::optional<Headline> current_;
    std::string pendingSingular_;
    ParsedefRuleSet rules_;
    bool hasSubhead_ = false;
    bool hasLink_ = false;
    bool hasSkipto_ = false;
    bool xmlMode_ = false;
    int maxHeadlines_ = INT_MAX;
    int delivered_ = 0;
    bool limitReached_ = false;
    // The reading context during a parse, stopped when a handler fails.
    _xmlParserCtxt *parseContext_ = nullptr;
};
