#include "engine/feed_parser.h"

#include "engine/feed_parser_atom.h"
#include "engine/feed_parser_qel.h"
#include "engine/feed_parser_rdf.h"
#include "engine/feed_parser_rss.h"
#include "foundation/ustring.h"
#include "foundation/xpath.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace {

bool rootNameIs(const xmlDoc *document, const char *name)
{
    const xmlNode *root = document ? xmlDocGetRootElement(const_cast<xmlDoc *>(document)) : nullptr;
    return root && root->name && xmlStrcmp(root->name, reinterpret_cast<const xmlChar *>(name)) == 0;
}

struct XPathObjectFree {
    void operator()(xmlXPathObject *object) const { xmlXPathFreeObject(object); }
};

} // namespace

std::optional<std::string> FeedParserBase::text(_xmlXPathContext *context, const char *expression) const
{
    std::string out;
    if (!getXPathText(document(), context, expression, out))
        return std::nullopt;
    return out;
}

std::optional<std::string> FeedParserBase::attribute(_xmlXPathContext *context, const char *expression,
                                                     const char *name)
{
    std::string out;
    if (!getXPathAttribute(context, expression, name, out))
        return std::nullopt;
    return out;
}

std::vector<xmlNode *> FeedParserBase::nodes(_xmlXPathContext *context, const char *expression)
{
    std::vector<xmlNode *> result;
    std::unique_ptr<xmlXPathObject, XPathObjectFree> object(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(expression), context));
    if (object && object->nodesetval) {
        for (int i = 0; i < object->nodesetval->nodeNr; ++i)
            result.push_back(object->nodesetval->nodeTab[i]);
    }
    return result;
}

std::map<std::string, std::string> FeedParserBase::childContents(const xmlNode *element)
{
    std::map<std::string, std::string> contents;
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !child->name)
            continue;
        xmlChar *content = xmlNodeGetContent(child);
        contents[reinterpret_cast<const char *>(child->name)] =
            makeValidUtf8(content ? reinterpret_cast<const char *>(content) : "");
        xmlFree(content);
    }
    return contents;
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
    if (isRssDocument(document.get()))
        return std::make_unique<FeedParserRss>(std::move(document), clock);
    if (isRdfDocument(document.get()))
        return std::make_unique<FeedParserRdf>(std::move(document), clock);
    if (isAtomDocument(document.get()))
        return std::make_unique<FeedParserAtom>(std::move(document), clock);
    return nullptr;
}

std::unique_ptr<MFeedParser> createFeedParser(const std::string &body, const ZdbChannel &channel,
                                              const zandrel::platform::Clock &clock)
{
    if (XmlDocument document = parseXmlMemory(body)) {
        if (auto parser = createXmlFeedParser(document, clock))
            return parser;
    }
    if (channel.get_type() == static_cast<int>(ChannelType::Qel))
        return std::make_unique<FeedParserQel>(body, clock);
    return nullptr;
}
