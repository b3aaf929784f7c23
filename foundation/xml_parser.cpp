#include "foundation/xml_parser.h"

#include "foundation/file_reader.h"
#include "foundation/log_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <mutex>
#include <unordered_map>

namespace {

// Internal entities may expand a document to this many bytes, or to kEntityRatio times its own size when
// that is more; beyond, the parse is refused (one entity of a few kilobytes named a million times is a
// gigabyte of text, and every reader of the document would pay for it).
constexpr std::size_t kEntityFloorBytes = std::size_t{4} << 20;
constexpr std::size_t kEntityRatio = 5;
// Entities nested deeper than this are treated as unbounded.
constexpr int kEntityMaxDepth = 16;
// libxml2 2.9 compares each attribute of an element with every earlier one, so an element with n
// attributes costs n * n steps. The sum of n * n over a document's elements is held under this bound,
// about a second of work at worst; ordinary documents stay orders of magnitude below it.
constexpr std::uint64_t kAttributeWorkLimit = std::uint64_t{1} << 26;

std::size_t saturatingAdd(std::size_t a, std::size_t b)
{
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

// What one parse may spend on entity expansion, and what it has spent. libxml2 asks the SAX handler
// getEntity for every reference it meets, in text and in attribute values, so counting there sees each
// expansion before anything is built from it.
struct EntityBudget {
    xmlParserCtxt *ctxt = nullptr;
    getEntitySAXFunc lookup = nullptr; // the handler this one stands in front of
    std::size_t limit = 0;
    std::size_t used = 0;
    bool exceeded = false;
    std::unordered_map<const xmlEntity *, std::size_t> expanded; // expanded size of each entity seen
};

// The budgets of the parses in progress, by the user data libxml2 passes to the SAX handlers. Never
// destroyed: a worker may still be parsing while the process exits.
struct Budgets {
    std::mutex mutex;
    std::unordered_map<const void *, std::unique_ptr<EntityBudget>> byUserData;
};

Budgets &budgets()
{
    static Budgets *const all = new Budgets;
    return *all;
}

EntityBudget *findBudget(const void *userData)
{
    Budgets &all = budgets();
    std::lock_guard lock(all.mutex);
    const auto it = all.byUserData.find(userData);
    return it == all.byUserData.end() ? nullptr : it->second.get();
}

void dropBudget(const void *userData)
{
    Budgets &all = budgets();
    std::lock_guard lock(all.mutex);
    all.byUserData.erase(userData);
}

bool isNameByte(unsigned char c)
{
    return c >= 0x80 || std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The size of an internal entity's text with every entity it names expanded in turn.
std::size_t expandedSize(EntityBudget &budget, const xmlEntity *entity, int depth)
{
    if (entity == nullptr || entity->content == nullptr)
        return 0;
    if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY)
        return 1;
    if (depth > kEntityMaxDepth)
        return SIZE_MAX;
    if (const auto it = budget.expanded.find(entity); it != budget.expanded.end())
        return it->second;
    const std::string_view text(reinterpret_cast<const char *>(entity->content));
    std::size_t size = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        if (amp == std::string_view::npos) {
            size = saturatingAdd(size, text.size() - at);
            break;
        }
        size = saturatingAdd(size, amp - at);
        std::size_t end = amp + 1;
        while (end < text.size() && isNameByte(static_cast<unsigned char>(text[end])))
            ++end;
        if (end == amp + 1 || end >= text.size() || text[end] != ';') {
            size = saturatingAdd(size, 1); // a character reference or a stray "&"
            at = amp + 1;
            continue;
        }
        const std::string name(text.substr(amp + 1, end - amp - 1));
        const xmlChar *xname = reinterpret_cast<const xmlChar *>(name.c_str());
        const xmlEntity *inner = xmlGetPredefinedEntity(xname);
        if (inner == nullptr && budget.ctxt->myDoc != nullptr)
            inner = xmlGetDocEntity(budget.ctxt->myDoc, xname);
        size = saturatingAdd(size, inner != nullptr ? expandedSize(budget, inner, depth + 1) : end + 1 - amp);
        at = end + 1;
    }
    budget.expanded[entity] = size;
    return size;
}

void refuseExpansion(EntityBudget &budget)
{
    budget.exceeded = true;
    budget.ctxt->wellFormed = 0;
    xmlStopParser(budget.ctxt);
}

// Called by libxml2 (C): nothing may be thrown out of it.
xmlEntityPtr countingGetEntity(void *userData, const xmlChar *name) noexcept
{
    EntityBudget *budget = findBudget(userData);
    if (budget == nullptr || budget->exceeded)
        return nullptr;
    xmlEntityPtr entity = budget->lookup != nullptr ? budget->lookup(userData, name) : nullptr;
    if (entity == nullptr || entity->etype == XML_INTERNAL_PREDEFINED_ENTITY)
        return entity;
    try {
        budget->used = saturatingAdd(budget->used, expandedSize(*budget, entity, 0));
    } catch (...) {
        budget->used = SIZE_MAX; // no memory to measure it: refused like an expansion too large
    }
    if (budget->used > budget->limit) {
        refuseExpansion(*budget);
        return nullptr;
    }
    return entity;
}

// Puts the entity budget in front of the context's getEntity handler.
void guardEntities(xmlParserCtxt *ctxt, std::size_t inputSize)
{
    if (ctxt->sax == nullptr || ctxt->sax->getEntity == nullptr)
        return; // a handler set that resolves no entity expands none
    auto budget = std::make_unique<EntityBudget>();
    budget->ctxt = ctxt;
    budget->lookup = ctxt->sax->getEntity;
    budget->limit = std::max(kEntityFloorBytes,
                             inputSize > SIZE_MAX / kEntityRatio ? SIZE_MAX : inputSize * kEntityRatio);
    ctxt->sax->getEntity = countingGetEntity;
    Budgets &all = budgets();
    std::lock_guard lock(all.mutex);
    all.byUserData[ctxt->userData] = std::move(budget);
}

bool entitiesExceeded(const xmlParserCtxt *ctxt)
{
    const EntityBudget *budget = findBudget(ctxt->userData);
    return budget != nullptr && budget->exceeded;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where the HTML raw-text element (script, style) that ends at "from" is closed: just past its end tag,
// found without regard to case; npos when it is not closed.
std::size_t pastRawText(std::string_view bytes, std::size_t from, std::string_view name)
{
    for (std::size_t at = bytes.find("</", from); at != std::string_view::npos;
         at = bytes.find("</", at + 2)) {
        if (at + 2 + name.size() > bytes.size())
            return std::string_view::npos;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = (bytes[at + 2 + k] | 0x20) == name[k];
        if (same)
            return at + 2 + name.size();
    }
    return std::string_view::npos;
}

// The sum over the document's start tags of the square of their attribute count, read from the bytes
// alone in one pass. NUL bytes are passed over, so text in UTF-16 is counted like ASCII. Comments,
// CDATA sections, processing instructions and declarations are skipped; quoted values are passed over;
// a "<" that cannot open a tag is text. In HTML the content of script and style elements is raw text.
std::uint64_t attributeWork(std::string_view bytes, bool html)
{
    std::uint64_t work = 0;
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    const auto skipPast = [&](std::string_view end) {
        const std::size_t found = bytes.find(end, i);
        i = found == std::string_view::npos ? n : found + end.size();
    };
    while (i < n) {
        const std::size_t lt = bytes.find('<', i);
        if (lt == std::string_view::npos)
            break;
        i = lt + 1;
        if (bytes.substr(lt, 4) == "<!--") {
            skipPast("-->");
            continue;
        }
        if (bytes.substr(lt, 9) == "<![CDATA[") {
            skipPast("]]>");
            continue;
        }
        std::size_t first = i;
        while (first < n && bytes[first] == '\0')
            ++first;
        if (first >= n)
            break;
        const char opener = bytes[first];
        if (!isAsciiLetter(opener) && opener != '!' && opener != '?' && opener != '/')
            continue; // "a < b" in text
        const bool declaration = opener == '!' || opener == '?' || opener == '/';
        char nameBytes[8];
        std::size_t nameLength = 0;
        std::uint64_t count = 0;
        char last = 'n'; // the last significant byte: ' ' whitespace, '=' or 'n' any other
        char quote = 0;
        bool inName = !declaration;
        for (i = first; i < n; ++i) {
            const char c = bytes[i];
            if (c == '\0')
                continue;
            if (quote != 0) {
                if (c == quote) {
                    quote = 0;
                    last = 'n';
                }
                continue;
            }
            if (c == '>')
                break;
            if (inName && (isAsciiLetter(c) || (c >= '0' && c <= '9'))) {
                if (nameLength < sizeof nameBytes)
                    nameBytes[nameLength++] = static_cast<char>(c | 0x20);
                continue;
            }
            inName = false;
            if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                if (last != '=')
                    last = ' ';
            } else if (c == '=') {
                last = '=';
            } else if (c == '<' && !declaration) {
                break; // an unclosed tag: the next one begins here
            } else {
                if (last == ' ')
                    ++count;
                last = 'n';
            }
        }
        if (!declaration)
            work += count * count;
        if (work > kAttributeWorkLimit)
            return work;
        const std::string_view name(nameBytes, nameLength);
        if (html && !declaration && (name == "script" || name == "style") && i < n) {
            if (const std::size_t end = pastRawText(bytes, i, name); end != std::string_view::npos)
                i = end;
        }
    }
    return work;
}

// Whether a document may be handed to libxml2 at all; logs why not.
bool acceptable(std::string_view bytes, bool html = false)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    if (attributeWork(bytes, html) > kAttributeWorkLimit) {
        if (LogFile *log = LogFile::instance())
            log->logError("XML document refused: too many attributes on its elements");
        return false;
    }
    return true;
}

void logEntityRefusal()
{
    if (LogFile *log = LogFile::instance())
        log->logError("XML document refused: its entities expand beyond the allowed size");
}

// libxml2 reports some errors (encoding conversions, I/O) whatever the parse options say. They go to the
// diagnostic log, one line per thread and second at most, never to the standard error stream. Their
// messages quote the document (an encoding's name, an element's), so the line gives the error's numbers
// only: no text of a page reaches the log.
void logLibxmlError(void *, xmlErrorPtr error) noexcept
{
    if (error == nullptr)
        return;
    thread_local std::time_t lastLogged = 0;
    const std::time_t now = std::time(nullptr);
    if (now == lastLogged)
        return;
    lastLogged = now;
    try {
        if (LogFile *log = LogFile::instance())
            log->log("libxml2: error %d of domain %d at line %d", error->code, error->domain, error->line);
    } catch (...) {
        // Called from C: a message that cannot be logged is dropped.
    }
}

void ignoreGenericError(void *, const char *, ...)
{
}

// Every external resource a document names (an external DTD subset, an external entity, an XInclude)
// would be loaded through this hook; it refuses them all, so no document can read a local file or
// reach the network, whatever options a parse was given.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

const char *orNull(const std::string &s)
{
    return s.empty() ? nullptr : s.c_str();
}

void installSax(xmlParserCtxt *ctxt, const xmlSAXHandler *sax, void *userData)
{
    if (sax != nullptr && ctxt->sax != nullptr) {
        std::memcpy(ctxt->sax, sax, sizeof(xmlSAXHandler));
        if (userData != nullptr)
            ctxt->userData = userData;
    }
}

} // namespace

void initXmlParser()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
        // Error handlers are per thread in libxml2: set for this thread and as the default of threads
        // that first use libxml2 later (the pool's workers).
        xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
        xmlThrDefSetGenericErrorFunc(nullptr, ignoreGenericError);
        xmlSetStructuredErrorFunc(nullptr, logLibxmlError);
        xmlThrDefSetStructuredErrorFunc(nullptr, logLibxmlError);
        // Pages that call themselves "ASCII" are read as windows-1252, as browsers do. The alias table
        // is shared by every thread, so it is filled here, before any worker parses.
        xmlAddEncodingAlias("windows-1252", "ASCII");
    });
}

int xmlParseOptions()
{
    return XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
}

int htmlParseOptions()
{
    return HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
}

void XmlDocFree::operator()(xmlDoc *doc) const noexcept
{
    xmlFreeDoc(doc);
}

void XmlParserContextFree::operator()(xmlParserCtxt *ctxt) const noexcept
{
    if (ctxt == nullptr)
        return;
    dropBudget(ctxt->userData);
    // A parse that stopped early (an entity budget, a handler's failure) or a SAX parse that builds no
    // tree of its own may leave what libxml2 built meanwhile (the entities' DTD, nodes) in myDoc.
    if (ctxt->myDoc != nullptr) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    xmlFreeParserCtxt(ctxt);
}

XmlDocument parseXmlMemory(std::string_view bytes, const std::string &url, const std::string &encoding,
                           bool *wellFormed)
{
    if (wellFormed != nullptr)
        *wellFormed = false;
    initXmlParser();
    if (!acceptable(bytes))
        return nullptr;
    XmlParserContext ctxt(xmlNewParserCtxt());
    if (!ctxt)
        return nullptr;
    guardEntities(ctxt.get(), bytes.size());
    XmlDocument doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), orNull(url),
                                      orNull(encoding), xmlParseOptions()));
    if (entitiesExceeded(ctxt.get())) {
        logEntityRefusal();
        return nullptr;
    }
    if (wellFormed != nullptr)
        *wellFormed = doc && ctxt->wellFormed != 0;
    return doc;
}

XmlDocument parseXmlFile(const std::filesystem::path &path)
{
    const FileReader file(path.string(), kMaxDocumentBytes);
    if (!file.isValid())
        return nullptr;
    return parseXmlMemory(file.contents(), path.string());
}

XmlDocument parseHtmlMemory(std::string_view bytes, const std::string &url, const std::string &encoding)
{
    initXmlParser();
    if (!acceptable(bytes, true))
        return nullptr;
    return XmlDocument(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), orNull(url),
                                      orNull(encoding), htmlParseOptions()));
}

XmlParserContext createXmlSaxContext(std::string_view bytes, const xmlSAXHandler *sax, void *userData)
{
    initXmlParser();
    if (!acceptable(bytes))
        return nullptr;
    XmlParserContext ctxt(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt)
        return nullptr;
    installSax(ctxt.get(), sax, userData);
    xmlCtxtUseOptions(ctxt.get(), xmlParseOptions());
    guardEntities(ctxt.get(), bytes.size());
    return ctxt;
}

XmlParserContext createHtmlSaxContext(std::string_view bytes, const std::string &encoding,
                                      const xmlSAXHandler *sax, void *userData)
{
    initXmlParser();
    if (!acceptable(bytes, true))
        return nullptr;
    XmlParserContext ctxt(htmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt)
        return nullptr;
    if (!encoding.empty()) {
        if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str())) {
            xmlSwitchToEncoding(ctxt.get(), handler);
            if (ctxt->input != nullptr) {
                xmlFree(const_cast<xmlChar *>(ctxt->input->encoding));
                ctxt->input->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>(encoding.c_str()));
            }
        }
    }
    installSax(ctxt.get(), sax, userData);
    htmlCtxtUseOptions(ctxt.get(), htmlParseOptions());
    return ctxt;
}

namespace {

// The first start tag ends the parse: its local name is kept in the context's private pointer.
void takeRootName(void *ctx, const xmlChar *localname, const xmlChar *, const xmlChar *, int,
                  const xmlChar **, int, int, const xmlChar **)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    try {
        *static_cast<std::string *>(ctxt->_private) = reinterpret_cast<const char *>(localname);
    } catch (...) {
        // Called from C: a name that cannot be kept is no name.
    }
    xmlStopParser(ctxt);
}

} // namespace

std::string xmlRootName(std::string_view bytes)
{
    xmlSAXHandler sax;
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = takeRootName;
    XmlParserContext ctxt = createXmlSaxContext(bytes, &sax);
    if (!ctxt)
        return {};
    std::string name;
    ctxt->_private = &name;
    xmlParseDocument(ctxt.get());
    ctxt->_private = nullptr;
    if (ctxt->myDoc != nullptr) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    return name;
}

XmlTextReader::XmlTextReader(std::string bytes, const std::string &url) : bytes_(std::move(bytes))
{
    initXmlParser();
    // The reader cannot be given the entity budget, so the document is first read whole under it.
    if (!parseXmlMemory(bytes_, url))
        return;
    reader_ = xmlReaderForMemory(bytes_.data(), static_cast<int>(bytes_.size()), orNull(url), nullptr,
                                 xmlParseOptions());
}

XmlTextReader::~XmlTextReader()
{
    if (reader_ != nullptr)
        xmlFreeTextReader(reader_);
}
