/*
 * Reads values out of a parsed libxml2 document by XPath. A context is made for the document with
 * its namespace prefixes registered, then each query evaluates an expression and keeps only the
 * first node it selects. Text comes from the node's children and attributes from the element's
 * properties. Every value passes through makeValidUtf8 before it reaches the caller's string.
 * libxml2 objects sit in unique_ptr wrappers, so each result and each copied string is freed on
 * every return path.
 */
#include "foundation/xpath.h"

#include "foundation/ustring.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

const xmlChar *xml(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

struct XPathObjectFree {
    void operator()(xmlXPathObject *object) const noexcept { xmlXPathFreeObject(object); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectFree>;

struct XmlCharFree {
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

// The first node the expression selects, kept alive with its result object.
struct FirstNode {
    XPathObject result;
    xmlNode *node = nullptr;
};

// A result that is not a node set (a number, a string) or an empty set leaves node null. The node
// points into the document, while result owns the set that listed it.
FirstNode selectFirst(xmlXPathContext *ctxt, const char *expression)
{
    FirstNode first;
    if (ctxt == nullptr || expression == nullptr)
        return first;
    first.result.reset(xmlXPathEvalExpression(xml(expression), ctxt));
    const xmlXPathObject *r = first.result.get();
    if (r != nullptr && r->type == XPATH_NODESET && r->nodesetval != nullptr && r->nodesetval->nodeNr > 0)
        first.node = r->nodesetval->nodeTab[0];
    return first;
}

void store(const xmlChar *text, std::string &out)
{
    out = makeValidUtf8(reinterpret_cast<const char *>(text));
}

} // namespace

void XPathContextFree::operator()(xmlXPathContext *ctxt) const noexcept
{
    xmlXPathFreeContext(ctxt);
}

XPathContext createXPathContext(xmlDoc *doc, std::initializer_list<XPathNamespace> namespaces)
{
    if (doc == nullptr)
        return nullptr;
    XPathContext ctxt(xmlXPathNewContext(doc));
    if (!ctxt)
        return nullptr;
    for (const auto &ns : namespaces) {
        // One failed registration discards the whole context; the unique_ptr frees it.
        if (!registerXPathNamespace(ctxt.get(), ns.prefix, ns.uri))
            return nullptr;
    }
    return ctxt;
}

bool registerXPathNamespace(xmlXPathContext *ctxt, const char *prefix, const char *uri)
{
    if (ctxt == nullptr || prefix == nullptr || uri == nullptr)
        return false;
    return xmlXPathRegisterNs(ctxt, xml(prefix), xml(uri)) == 0;
}

bool getXPathText(xmlDoc *doc, xmlXPathContext *ctxt, const char *expression, std::string &out)
{
    // On any false return, out keeps the value it held before.
    const FirstNode first = selectFirst(ctxt, expression);
    if (first.node == nullptr)
        return false;
    // The 1 makes libxml2 replace entity references with their text; XmlText frees the returned
    // copy.
    const XmlText text(xmlNodeListGetString(doc, first.node->children, 1));
    if (!text)
        return false;
    store(text.get(), out);
    return true;
}

bool getXPathAttribute(xmlXPathContext *ctxt, const char *expression, const char *name, std::string &out)
{
    const FirstNode first = selectFirst(ctxt, expression);
    if (first.node == nullptr || name == nullptr || first.node->type != XML_ELEMENT_NODE)
        return false;
    // Only the attribute's first child is read, straight from the tree and without a copy.
    const xmlAttr *attr = xmlHasProp(first.node, xml(name));
    if (attr == nullptr || attr->children == nullptr || attr->children->content == nullptr)
        return false;
    store(attr->children->content, out);
    return true;
}

bool getNodeProperty(const xmlNode *node, const char *name, std::string &out)
{
    if (node == nullptr || name == nullptr)
        return false;
    const XmlText value(xmlGetProp(node, xml(name)));
    if (!value)
        return false;
    store(value.get(), out);
    return true;
}
