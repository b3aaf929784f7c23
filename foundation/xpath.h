#pragma once
// Reading values out of a parsed XML document by XPath. The document and the context stay owned by the
// caller; the functions keep no state and may run on any thread (one context per thread). Text comes
// back as UTF-8, with entity references replaced, made valid where libxml2 let bad bytes through.
#include <initializer_list>
#include <memory>
#include <string>

struct _xmlDoc;
typedef struct _xmlDoc xmlDoc;
struct _xmlNode;
typedef struct _xmlNode xmlNode;
struct _xmlXPathContext;
typedef struct _xmlXPathContext xmlXPathContext;

struct XPathContextFree {
    void operator()(xmlXPathContext *ctxt) const noexcept;
};
// An owned XPath context.
using XPathContext = std::unique_ptr<xmlXPathContext, XPathContextFree>;

// A namespace prefix for XPath expressions and the namespace URI it stands for.
struct XPathNamespace {
    const char *prefix;
    const char *uri;
};

// A context on the document with the given namespaces registered; null without a document or when a
// namespace cannot be registered.
XPathContext createXPathContext(xmlDoc *doc, std::initializer_list<XPathNamespace> namespaces = {});

// Registers one more namespace on a context; false when libxml2 refuses it.
bool registerXPathNamespace(xmlXPathContext *ctxt, const char *prefix, const char *uri);

// The text of the first node the expression selects (the node's child list with entity references
// replaced). False, with out unchanged, when the expression is invalid, selects nothing, or the node
// has no children.
bool getXPathText(xmlDoc *doc, xmlXPathContext *ctxt, const char *expression, std::string &out);

// The value of an attribute of the first node the expression selects. False, with out unchanged, when
// nothing is selected, the attribute is absent, or it has no text.
bool getXPathAttribute(xmlXPathContext *ctxt, const char *expression, const char *name, std::string &out);

// The value of a node's attribute; false, with out unchanged, when the node does not have it.
bool getNodeProperty(const xmlNode *node, const char *name, std::string &out);
