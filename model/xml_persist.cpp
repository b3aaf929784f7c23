/*
 * Provides pull-style reading for the older model: thin wrappers over libxml's text reader that
 * turn read failures and shape mismatches into exceptions, plus attribute readers that never fail.
 * An IXmlPersist object is read with load on a fresh reader, or with read on a reader already
 * standing on its element. read checks the element, then calls the overridable readAttributes and
 * readChildren, whose base versions read nothing. The text helpers move the reader forward and
 * rely on the caller knowing which element comes next, so calls must follow the document's order.
 */
#include "model/xml_persist.h"

#include "foundation/ustring.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <libxml/xmlreader.h>
#include <memory>

namespace {

struct XmlCharFree {
    // Releases strings the reader hands over as owned copies, such as the results of
    // xmlTextReaderGetAttribute.
    void operator()(xmlChar *text) const noexcept { xmlFree(text); }
};
using XmlText = std::unique_ptr<xmlChar, XmlCharFree>;

const char *asChars(const xmlChar *text)
{
    return reinterpret_cast<const char *>(text);
}

// The attribute's value, or nothing for a missing or empty attribute.
bool attributeText(xmlTextReader *reader, const char *name, std::string &value)
{
    XmlText text(xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar *>(name)));
    // An empty attribute is treated like a missing one. On false, value is left untouched, so
    // callers clear or preset it first.
    if (!text || *text == 0)
        return false;
    value = asChars(text.get());
    return true;
}

std::string persistMessage(int code, const std::string &text)
{
    switch (code) {
    case XmlPersistException::wrongElement:
        return "Unexpected content in the library file: element \"" + text + "\" expected";
    case XmlPersistException::unexpectedEnd:
        return "The library file ends too early";
    case XmlPersistException::cannotOpen:
        return "Cannot open the library file \"" + text + "\"";
    default:
        // Codes without their own wording, such as 2, still give a message carrying the code and
        // the text.
        return "Library file error " + std::to_string(code) + ": " + text;
    }
}

} // namespace

XmlException::XmlException(int code)
    : code_(code), what_("The library file is damaged (XML reader error " + std::to_string(code) + ")")
{
}

XmlPersistException::XmlPersistException(int code, std::string text)
    : code_(code), text_(std::move(text)), what_(persistMessage(code_, text_))
{
}

void IXmlPersist::read(xmlTextReader *reader)
{
    // checkElement runs first, so a subclass never reads attributes from the wrong element.
    checkElement(reader);
    readAttributes(reader);
    readChildren(reader);
}

void IXmlPersist::readAttributes(xmlTextReader *)
{
}

void IXmlPersist::readChildren(xmlTextReader *)
{
}

void IXmlPersist::load(xmlTextReader *reader)
{
    // A document with no node at all is reported as the wrong element, not as an early end.
    if (readNode(reader) == 0)
        throw XmlPersistException(XmlPersistException::wrongElement, elementName());
    checkElement(reader);
    read(reader);
}

void IXmlPersist::checkElement(xmlTextReader *reader) const
{
    if (!isStartElementNamed(reader, elementName()))
        throw XmlPersistException(XmlPersistException::wrongElement, elementName());
}

bool IXmlPersist::isElement(xmlTextReader *reader) const
{
    return isStartElementNamed(reader, elementName());
}

bool IXmlPersist::isEndElement(xmlTextReader *reader) const
{
    return isEndElementNamed(reader, elementName());
}

int readNode(xmlTextReader *reader)
{
    const int result = xmlTextReaderRead(reader);
    // Negative results are the reader's errors. 0 (end of document) and 1 pass through to callers.
    if (result < 0)
        throw XmlException(result);
    return result;
}

int nodeType(xmlTextReader *reader)
{
    return xmlTextReaderNodeType(reader);
}

std::string nodeName(xmlTextReader *reader)
{
    const xmlChar *name = xmlTextReaderConstName(reader);
    return name == nullptr ? std::string() : std::string(asChars(name));
}

std::string nodeValue(xmlTextReader *reader)
{
    const xmlChar *value = xmlTextReaderConstValue(reader);
    return value == nullptr ? std::string() : std::string(asChars(value));
}

bool isEmptyElement(xmlTextReader *reader)
{
    return xmlTextReaderIsEmptyElement(reader) == 1;
}

bool isStartElementNamed(xmlTextReader *reader, const char *name)
{
    const xmlChar *current = xmlTextReaderConstName(reader);
    // Names compare exactly, case included.
    return nodeType(reader) == xmlNodeElement && current != nullptr &&
           std::strcmp(asChars(current), name) == 0;
}

bool isEndElementNamed(xmlTextReader *reader, const char *name)
{
    const xmlChar *current = xmlTextReaderConstName(reader);
    return nodeType(reader) == xmlNodeEndElement && current != nullptr &&
           std::strcmp(asChars(current), name) == 0;
}

void advanceTo(xmlTextReader *reader, int type)
{
    // The do-while reads before it tests, so a reader already on a node of the wanted type still
    // moves on to the next one.
    do {
        if (readNode(reader) == 0)
            throw XmlPersistException(XmlPersistException::unexpectedEnd, {});
    } while (nodeType(reader) != type);
}

void advanceToElement(xmlTextReader *reader)
{
    advanceTo(reader, xmlNodeElement);
}

void readText(xmlTextReader *reader, const char *elementName, std::string &out)
{
    out.clear();
    for (;;) {
        if (readNode(reader) == 0)
            throw XmlPersistException(XmlPersistException::unexpectedEnd, {});
        // An end tag with the name stops the search with out left empty. Any other node type,
        // including CDATA and whitespace, is skipped.
        if (isEndElementNamed(reader, elementName))
            return;
        if (nodeType(reader) == xmlNodeText) {
            const xmlChar *value = xmlTextReaderConstValue(reader);
            if (value != nullptr)
                out = asChars(value);
            return;
        }
    }
}

void readTextElement(xmlTextReader *reader, const char *elementName, std::string &out)
{
    advanceToElement(reader);
    const xmlChar *name = xmlTextReaderConstName(reader);
    // A nameless node returns without reading, leaving out as it was.
    if (name == nullptr)
        return;
    if (std::strcmp(asChars(name), elementName) != 0)
        throw XmlPersistException(XmlPersistException::wrongElement, elementName);
    // <x/> has no end tag to wait for, so readText is not called and out keeps its previous value.
    if (isEmptyElement(reader))
        return;
    readText(reader, elementName, out);
}

void readWideText(xmlTextReader *reader, const char *elementName, std::string &out)
{
    readText(reader, elementName, out);
    sanitizeUtf8(out);
}

void readWideTextElement(xmlTextReader *reader, const char *elementName, std::string &out)
{
    readTextElement(reader, elementName, out);
    sanitizeUtf8(out);
}

std::int32_t parseInt32(const char *text)
{
    // long is 64 bits here: parse wide, then saturate to the 32-bit range the older files were written in.
    const long long value = std::strtoll(text, nullptr, 10);
    // strtoll itself saturates at the long long range, and these checks narrow further:
    // "3000000000" gives INT32_MAX, and "abc" gives 0.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

void readIntAttribute(xmlTextReader *reader, const char *name, std::int32_t &out, std::int32_t defaultValue)
{
    out = defaultValue;
    std::string text;
    if (attributeText(reader, name, text))
        out = parseInt32(text.c_str());
}

void readInt64Attribute(xmlTextReader *reader, const char *name, std::int64_t &out, std::int64_t defaultValue)
{
    out = defaultValue;
    std::string text;
    if (attributeText(reader, name, text))
        out = std::strtoll(text.c_str(), nullptr, 10); // saturates at the ends of the range
}

void readBoolAttribute(xmlTextReader *reader, const char *name, bool &out, bool defaultValue)
{
    std::int32_t value = 0;
    // The default passes through the integer reader as 1 or 0, so a missing attribute yields
    // exactly defaultValue.
    readIntAttribute(reader, name, value, defaultValue ? 1 : 0);
    out = value != 0;
}

void readStringAttribute(xmlTextReader *reader, const char *name, std::string &out)
{
    // Cleared first because attributeText leaves out untouched when the attribute is missing or
    // empty.
    out.clear();
    attributeText(reader, name, out);
}

void readWideStringAttribute(xmlTextReader *reader, const char *name, std::string &out)
{
    readStringAttribute(reader, name, out);
    sanitizeUtf8(out);
}
