#pragma once
// Reading of the older XML library files ("ZandrelLibrary.xml", "ZandrelContent.xml",
// "ZandrelHistory.xml"). Every object of the older model reads its own element from a forward-only text
// reader: its attributes first, then its children. Only reading exists; nothing writes these files.
//
// Element and attribute names and all text are UTF-8 as the reader delivers them. Text kept as display
// text (names, titles, descriptions) is made valid UTF-8 where it is read.

#include <cstdint>
#include <exception>
#include <string>

struct _xmlTextReader;
typedef struct _xmlTextReader xmlTextReader;

// A read of the text reader failed (a damaged or truncated document); code is the reader's negative
// result.
class XmlException : public std::exception {
public:
    explicit XmlException(int code);
    int code() const { return code_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int code_;
    std::string what_;
};

// The document does not have the expected shape, or a library file cannot be opened.
class XmlPersistException : public std::exception {
public:
    // code 0: the reader does not stand on the expected element (text: that element's name);
    // code 1: the document ended while a node was looked for (text empty);
    // code 3: a library file cannot be opened (text: its path).
    static constexpr int wrongElement = 0;
    static constexpr int unexpectedEnd = 1;
    static constexpr int cannotOpen = 3;

    XmlPersistException(int code, std::string text);
    int code() const { return code_; }
    const std::string &text() const { return text_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    int code_;
    std::string text_;
    std::string what_;
};

// Node types of the text reader that the older model looks at.
inline constexpr int xmlNodeElement = 1;
inline constexpr int xmlNodeText = 3;
inline constexpr int xmlNodeCdata = 4;
inline constexpr int xmlNodeEndElement = 15;

// Base of every object that reads itself from an element of the older files.
class IXmlPersist {
public:
    virtual ~IXmlPersist() = default;

    // The object's element name ("Channel", "FeedCache", ...).
    virtual const char *elementName() const = 0;
    // checkElement, then readAttributes, then readChildren.
    virtual void read(xmlTextReader *reader);
    virtual void readAttributes(xmlTextReader *reader);
    virtual void readChildren(xmlTextReader *reader);
    // Reads a whole document whose first node must be this object's element (nothing may come before
    // it, not even a comment).
    virtual void load(xmlTextReader *reader);

    // Returns when the reader stands on the start of this object's element; otherwise throws
    // XmlPersistException code 0 with the element name.
    void checkElement(xmlTextReader *reader) const;
    bool isElement(xmlTextReader *reader) const;
    bool isEndElement(xmlTextReader *reader) const;
};

// One read: 1 a node was read, 0 the document ended. A failed read throws XmlException.
int readNode(xmlTextReader *reader);
// The node's type, its name ("" when it has none), and whether it is an element written as <x/>.
int nodeType(xmlTextReader *reader);
std::string nodeName(xmlTextReader *reader);
// The value of a text or CDATA node; empty for other nodes.
std::string nodeValue(xmlTextReader *reader);
bool isEmptyElement(xmlTextReader *reader);
// True when the reader stands on the start of an element with that name.
bool isStartElementNamed(xmlTextReader *reader, const char *name);
bool isEndElementNamed(xmlTextReader *reader, const char *name);

// Reads until the reader stands on a node of the type (the current node is never considered). A failed
// read throws XmlException, the end of the document XmlPersistException code 1.
void advanceTo(xmlTextReader *reader, int type);
void advanceToElement(xmlTextReader *reader);

// The first plain text node before the end tag of the named element (empty when there is none). CDATA
// sections and blanks are passed over.
void readText(xmlTextReader *reader, const char *elementName, std::string &out);
// The text of the next element, which must have the name (else XmlPersistException code 0). An empty
// element (<x/>) leaves out as it was.
void readTextElement(xmlTextReader *reader, const char *elementName, std::string &out);
// The same for display text, made valid UTF-8.
void readWideText(xmlTextReader *reader, const char *elementName, std::string &out);
void readWideTextElement(xmlTextReader *reader, const char *elementName, std::string &out);

// Attribute readers: the default for a missing or empty attribute, otherwise the value parsed as a
// decimal number the way strtol does (leading blanks and a sign allowed, parsing stops at the first
// non-digit, no digits give 0, values beyond the range saturate at its ends). They never fail.
void readIntAttribute(xmlTextReader *reader, const char *name, std::int32_t &out, std::int32_t defaultValue);
void readInt64Attribute(xmlTextReader *reader, const char *name, std::int64_t &out,
                        std::int64_t defaultValue);
// A number other than 0 is true; a word reads as 0, so false.
void readBoolAttribute(xmlTextReader *reader, const char *name, bool &out, bool defaultValue);
// The bytes as given; empty when missing.
void readStringAttribute(xmlTextReader *reader, const char *name, std::string &out);
// Display text, made valid UTF-8; empty when missing.
void readWideStringAttribute(xmlTextReader *reader, const char *name, std::string &out);

// A decimal number as the attribute readers parse it, saturated to the 32-bit range.
std::int32_t parseInt32(const char *text);
