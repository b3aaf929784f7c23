#include "foundation/xml_parser.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <mutex>

namespace {

// Every external resource a document names (an external DTD subset, an external entity, an XInclude)
// would be loaded through this hook; it refuses them all, so no document can read a local file or
// reach the network, whatever options a parse was given.
xmlParserInputPtr refuseExternalEntity(const char *, const char *, xmlParserCtxtPtr)
{
    return nullptr;
}

bool fitsInt(std::string_view bytes)
{
    return bytes.size() <= static_cast<std::size_t>(INT_MAX);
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
    xmlFreeParserCtxt(ctxt);
}

XmlDocument parseXmlMemory(std::string_view bytes, const std::string &url, const std::string &encoding)
{
    initXmlParser();
    if (bytes.empty() || !fitsInt(bytes))
        return nullptr;
    return XmlDocument(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), orNull(url),
                                     orNull(encoding), xmlParseOptions()));
}

XmlDocument parseXmlFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return nullptr;
    return parseXmlMemory(bytes, path.string());
}

XmlDocument parseHtmlMemory(std::string_view bytes, const std::string &url, const std::string &encoding)
{
    initXmlParser();
    if (bytes.empty() || !fitsInt(bytes))
        return nullptr;
    return XmlDocument(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), orNull(url),
                                      orNull(encoding), htmlParseOptions()));
}

XmlParserContext createXmlSaxContext(std::string_view bytes, const xmlSAXHandler *sax, void *userData)
{
    initXmlParser();
    if (bytes.empty() || !fitsInt(bytes))
        return nullptr;
    XmlParserContext ctxt(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (!ctxt)
        return nullptr;
    installSax(ctxt.get(), sax, userData);
    xmlCtxtUseOptions(ctxt.get(), xmlParseOptions());
    return ctxt;
}

XmlParserContext createHtmlSaxContext(std::string_view bytes, const std::string &encoding,
                                      const xmlSAXHandler *sax, void *userData)
{
    initXmlParser();
    if (bytes.empty() || !fitsInt(bytes))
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

XmlTextReader::XmlTextReader(std::string bytes, const std::string &url) : bytes_(std::move(bytes))
{
    initXmlParser();
    if (!fitsInt(bytes_))
        return;
    reader_ = xmlReaderForMemory(bytes_.data(), static_cast<int>(bytes_.size()), orNull(url), nullptr,
                                 xmlParseOptions());
}

XmlTextReader::~XmlTextReader()
{
    if (reader_ != nullptr)
        xmlFreeTextReader(reader_);
}
