#pragma once
// The one place where XML and HTML documents are parsed. Every parse (feeds, pages, OPML, PARSEDEF,
// channel files, the older library files) goes through these functions, which make libxml2 safe for
// outside documents: no network access, no DTD loading, no substitution of external entities, errors
// not printed, and a process-wide external-entity loader that refuses every request, so that even a
// parse started elsewhere cannot read a local file or fetch a URL named in a document. libxml2's global
// defaults (entity substitution, DTD loading, blank handling) are never changed.
//
// Hostile documents are refused before they cost much: internal entities may expand a document to a few
// megabytes or a few times its own size, no more (a parse that goes beyond stops and gives no document);
// a document whose elements carry thousands of attributes is refused before libxml2 reads it (libxml2
// compares every attribute of an element with every other). Each refusal writes one line to the
// diagnostic log.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

struct _xmlDoc;
typedef struct _xmlDoc xmlDoc;
struct _xmlParserCtxt;
typedef struct _xmlParserCtxt xmlParserCtxt;
struct _xmlSAXHandler;
typedef struct _xmlSAXHandler xmlSAXHandler;
struct _xmlTextReader;
typedef struct _xmlTextReader xmlTextReader;

// Initialises libxml2 and makes its process-wide settings: the refusing external-entity loader, error
// handlers that keep libxml2's messages off the standard error stream (the log gets them), and the
// encoding alias that reads pages calling themselves "ASCII" as windows-1252. Called once at start-up,
// before any worker parses; it is idempotent and thread-safe, and every parse function below calls it too.
void initXmlParser();

// The options every XML parse uses: recover from errors, no network, no error output. Entities are
// never substituted at parse time (XML_PARSE_NOENT is not set) and no DTD is loaded; references to
// internal entities are still read by libxml2's text functions.
int xmlParseOptions();
// The options every HTML parse uses: recover, no network, no error or warning output.
int htmlParseOptions();

struct XmlDocFree {
    void operator()(xmlDoc *doc) const noexcept;
};
// An owned libxml2 document; null when parsing failed.
using XmlDocument = std::unique_ptr<xmlDoc, XmlDocFree>;

struct XmlParserContextFree {
    void operator()(xmlParserCtxt *ctxt) const noexcept;
};
// An owned libxml2 parser context (XML or HTML), freed with any document still in it.
using XmlParserContext = std::unique_ptr<xmlParserCtxt, XmlParserContextFree>;

// Parses XML bytes. url names the document in libxml2's messages and is the base of relative
// references; nothing is ever loaded from it. encoding overrides the document's declaration when not
// empty. Markup errors are passed over where the parser can (a tree is still made); wellFormed, when
// given, tells whether there were none.
XmlDocument parseXmlMemory(std::string_view bytes, const std::string &url = {},
                           const std::string &encoding = {}, bool *wellFormed = nullptr);

// Reads a file whole and parses it as XML bytes; null when it is no regular file, is larger than
// kMaxDocumentBytes (foundation/file_reader.h), or cannot be read or parsed.
XmlDocument parseXmlFile(const std::filesystem::path &path);

// Parses an HTML page (libxml2's HTML reader): the page address as url, encoding as parseXmlMemory.
XmlDocument parseHtmlMemory(std::string_view bytes, const std::string &url = {},
                            const std::string &encoding = {});

// A parser context over XML bytes with the safe options applied, for SAX parsing (xmlParseDocument) or
// for decoding entity references in text. When sax is given, its handlers replace the context's and
// receive userData, or the context itself when userData is null (as libxml2's own SAX2 handlers
// expect); an exception must never leave a handler (they are called from C). The bytes
// must outlive the context. A document left in ctxt->myDoc goes with the context; a caller that keeps it
// takes it out (and sets myDoc to null). A parse that exceeds the
// entity budget stops with ctxt->wellFormed 0. Null for a refused document.
XmlParserContext createXmlSaxContext(std::string_view bytes, const xmlSAXHandler *sax = nullptr,
                                     void *userData = nullptr);

// The same for HTML (htmlParseDocument), with an optional encoding for pages that do not declare theirs.
XmlParserContext createHtmlSaxContext(std::string_view bytes, const std::string &encoding = {},
                                      const xmlSAXHandler *sax = nullptr, void *userData = nullptr);

// The local name of an XML document's root element, parsed no further than its start tag (with the same
// safe options and entity budget); empty when the bytes hold no element or are refused.
std::string xmlRootName(std::string_view bytes);

// A forward-only text reader (xmlTextReaderRead and its companions) over a copy of XML bytes, with the
// safe options applied. Null reader() when the reader could not be made.
class XmlTextReader {
public:
    explicit XmlTextReader(std::string bytes, const std::string &url = {});
    ~XmlTextReader();
    XmlTextReader(const XmlTextReader &) = delete;
    XmlTextReader &operator=(const XmlTextReader &) = delete;

    xmlTextReader *reader() const { return reader_; }
    explicit operator bool() const { return reader_ != nullptr; }

private:
    std::string bytes_; // the reader reads from this buffer; it lives as long as the reader
    xmlTextReader *reader_ = nullptr;
};
