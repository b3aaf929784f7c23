/*
 * Holds the helpers shared by the feed parsers and picks the parser for a downloaded body.
 * createFeedParser parses the body as XML and passes the document to createXmlFeedParser, which
 * chooses the RSS, RDF or Atom parser by the root element's name and moves the document into it. A
 * channel of the scraping type goes to FeedParserQel instead when its start tag names none of
 * those roots, or when no XML parser takes its body. The FeedParserBase helpers find libxml2 nodes
 * by local name and turn text and attribute values into valid UTF-8. mayTakeItem keeps a flag in
 * each parser so that the item cap is logged only once per document.
 */
#include "engine/feed_parser.h"

#include "engine/feed_parser_atom.h"
#include "engine/feed_parser_qel.h"
#include "engine/feed_parser_rdf.h"
#include "engine/feed_parser_rss.h"
#include "foundation/feed_date.h"
#include "foundation/log_file.h"
#include "foundation/ustring.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// False for a null document or one without a root element; the comparison is exact, so a root
// named "Rss" or "rdf" does not match.
bool rootNameIs(const xmlDoc *document, const char *name)
{
    const xmlNode *root = document ? xmlDocGetRootElement(const_cast<xmlDoc *>(document)) : nullptr;
    return root && root->name && xmlStrcmp(root->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

// Only casts the literal to libxml2's xmlChar type; no copy is made.
const xmlChar *xml(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// Only these four ASCII white space characters count; any other byte, UTF-8 ones included, is kept
// by trimmed.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Strips white space from both ends: "  a b \n" gives "a b", and text that is all white space
// gives an empty string.
std::string trimmed(std::string text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isSpace(text[begin]))
        ++begin;
    std::size_t end = text.size();
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Date is built from the text, and its toTime gives -1 when the text is not a date of that form;
// an empty text and that -1 both give the fallback.
template <class Date> std::time_t timeOr(const std::string &text, std::time_t fallback)
{
    if (text.empty())
        return fallback;
    const std::time_t parsed = Date(text).toTime();
    return parsed != -1 ? parsed : fallback;
}

} // namespace

bool FeedParserBase::isElement(const xmlNode *node, const char *localName)
{
    // libxml2 keeps an element's prefix apart from its name, so the name is the local name.
    return node->type == XML_ELEMENT_NODE && node->name != nullptr &&
           std::strcmp(reinterpret_cast<const char *>(node->name), localName) == 0;
}

const xmlNode *FeedParserBase::firstChild(const xmlNode *parent, const char *localName)
{
    if (parent == nullptr)
        return nullptr;
    for (const xmlNode *child = parent->children; child; child = child->next)
        if (isElement(child, localName))
            return child;
    return nullptr;
}

// Makes one pass over the children and fills found[i] for names[i]. With keepLast every later
// match overwrites the slot, otherwise only the first is kept, so the slots must start null, as
// firstChildren and lastChildren ensure. The break stops a child from filling two slots. Example:
// children title, link, title with names {"title"} give the first title, or the second one with
// keepLast.
void FeedParserBase::findChildren(const xmlNode *parent, const char *const *names, const xmlNode **found,
                                  std::size_t count, bool keepLast)
{
    for (const xmlNode *child = parent ? parent->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        for (std::size_t i = 0; i < count; ++i) {
            if (isElement(child, names[i])) {
                if (keepLast || found[i] == nullptr)
                    found[i] = child;
                break;
            }
        }
    }
}

// Takes one of two paths: a lone text or CDATA child is read directly, and anything else goes
// through xmlNodeGetContent, which joins the text of every descendant. The type attribute is
// checked only on the second path.
std::string FeedParserBase::content(const xmlNode *element)
{
    if (element == nullptr)
        return {};
    const xmlNode *only = element->children;
    if (only != nullptr && only->next == nullptr &&
        (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
        // The common case, one text node: read in place, without libxml2 building a copy first.
        return makeValidUtf8(only->content ? reinterpret_cast<const char *>(only->content) : "");
    }
    xmlChar *text = xmlNodeGetContent(element);
    std::string out = makeValidUtf8(text ? reinterpret_cast<const char *>(text) : "");
    xmlFree(text);
    // An element without attributes has no type attribute, so the lookup is skipped.
    if (element->properties == nullptr)
        return out;
    if (xmlChar *type = xmlGetNoNsProp(element, xml("type"))) {
        const bool xhtml = xmlStrcmp(type, xml("xhtml")) == 0;
        xmlFree(type);
        if (xhtml)
            out = trimmed(std::move(out));
    }
    return out;
}

std::optional<std::string> FeedParserBase::fieldText(const xmlNode *element)
{
    if (element == nullptr)
        return std::nullopt;
    std::string text = content(element);
    if (text.empty())
        return std::nullopt;
    return text;
}

void FeedParserBase::setChannelTexts(ZdbChannel &channel, const xmlNode *title, const xmlNode *description,
                                     const xmlNode *link)
{
    if (auto text = fieldText(title))
        channel.set_name(*text);
    if (auto text = fieldText(description))
        channel.set_descr(*text);
    if (auto text = fieldText(link))
        channel.set_site_url(*text);
}

std::time_t FeedParserBase::rfc822TimeOr(const std::string &text, std::time_t fallback)
{
    return timeOr<Rfc822Date>(text, fallback);
}

std::time_t FeedParserBase::iso8601TimeOr(const std::string &text, std::time_t fallback)
{
    return timeOr<Iso8601Date>(text, fallback);
}

std::optional<std::string> FeedParserBase::attribute(const xmlNode *element, const char *name)
{
    if (element == nullptr)
        return std::nullopt;
    const xmlAttr *attr = xmlHasProp(element, xml(name));
    if (attr == nullptr)
        return std::nullopt;
    // Joins the attribute's child nodes with entities replaced. An attribute that is present but
    // empty gives an empty string, not nothing.
    xmlChar *value = xmlNodeListGetString(element->doc, attr->children, 1);
    std::string out = makeValidUtf8(value ? reinterpret_cast<const char *>(value) : "");
    xmlFree(value);
    return out;
}

std::vector<const xmlNode *> FeedParserBase::descendants(const xmlNode *root, const char *localName)
{
    std::vector<const xmlNode *> found;
    if (root == nullptr)
        return found;
    // An iterative walk in document order; libxml2 limits the depth of a document, the walk needs none.
    const xmlNode *node = root->children;
    // The walk ends when climbing brings node back to root; a root without children returns an
    // empty list at once.
    while (node != nullptr && node != root) {
        const bool match = isElement(node, localName);
        if (match)
            found.push_back(node);
        // A match's own children are not entered, so an element nested inside a matching one is
        // not listed.
        if (!match && node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling; reaching root means the whole
        // subtree has been visited.
        while (node != root && node->next == nullptr)
            node = node->parent;
        if (node != root)
            node = node->next;
    }
    return found;
}

bool FeedParserBase::mayTakeItem(const ZdbChannel &channel, int taken)
{
    // taken counts the items already appended: with maxItems 5000, calls with 0 to 4999 pass and
    // the call with 5000 refuses.
    if (taken < maxItems)
        return true;
    // capLogged_ belongs to this parser, so each document logs the cap at most once.
    if (!capLogged_) {
        capLogged_ = true;
        if (LogFile *log = LogFile::instance())
            log->log("Channel '%s': only the first %d items of its document are taken", channel.get_name(),
                     maxItems);
    }
    return false;
}

bool isRssDocument(const xmlDoc *document)
{
    return rootNameIs(document, "rss");
}

bool isRdfDocument(const xmlDoc *document)
{
    return rootNameIs(document, "RDF");
}

bool isAtomDocument(const xmlDoc *document)
{
    return rootNameIs(document, "feed");
}

std::unique_ptr<MFeedParser> createXmlFeedParser(XmlDocument &document, const zandrel::platform::Clock &clock)
{
    // The three root names differ, so at most one of these checks matches.
    if (isRssDocument(document.get()))
        return std::make_unique<FeedParserRss>(std::move(document), clock);
    if (isRdfDocument(document.get()))
        return std::make_unique<FeedParserRdf>(std::move(document), clock);
    if (isAtomDocument(document.get()))
        return std::make_unique<FeedParserAtom>(std::move(document), clock);
    return nullptr;
}

std::unique_ptr<MFeedParser> createFeedParser(const std::string &body, const ZdbChannel &channel,
                                              const zandrel::platform::Clock &clock, bool *wellFormed)
{
    bool xmlWellFormed = false;
    // wellFormed starts true, so every return other than an XML feed parser reports true,
    // including a scraped page and nullptr; only a returned XML parser sets it to the parse
    // result.
    if (wellFormed != nullptr)
        *wellFormed = true;
    const bool scraped = channel.get_type() == static_cast<int>(ChannelType::Qel);
    // A scraped channel's page is HTML: its root, read from the start tag alone, says so without a whole
    // parse of the page as XML that the page scraper would only follow with its own.
    if (scraped) {
        const std::string root = xmlRootName(body);
        // A scraped channel whose body names a feed root goes on to the XML parsers below, and
        // falls back to the scraper if none takes it.
        if (root != "rss" && root != "RDF" && root != "feed")
            return std::make_unique<FeedParserQel>(body, clock);
    }
    // When the root is no feed root, createXmlFeedParser leaves the document here, and it goes out
    // of scope at the end of this block.
    if (XmlDocument document = parseXmlMemory(body, {}, {}, &xmlWellFormed)) {
        if (auto parser = createXmlFeedParser(document, clock)) {
            if (wellFormed != nullptr)
                *wellFormed = xmlWellFormed;
            return parser;
        }
    }
    // Reached for a scraped channel when the XML parse failed or its root was not taken.
    if (scraped)
        return std::make_unique<FeedParserQel>(body, clock);
    return nullptr;
}
