/*
 * Rebuilds feed HTML from an allow-list. sanitizeHtml wraps the text in an html/body document,
 * replaces NUL bytes, parses it with libxml2, and lets Writer walk the tree and append a new page
 * to a single output string. For each element, Writer either drops it with its content, unwraps it
 * keeping its content, or writes it with the attributes that findAllowedAttr and checkedValue
 * accept. Every text and value passes through appendEscaped on the way out. When parsing fails,
 * the whole input is returned escaped as plain text.
 */
#include "foundation/html_sanitizer.h"

#include "foundation/url_utils.h"
#include "foundation/ustring.h"
#include "foundation/xml_parser.h"

#include <algorithm>
#include <array>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <optional>

namespace {

// Deeper nesting than this is no real feed's markup; what lies below is dropped rather than walked.
constexpr int kMaxDepth = 100;

// Each kind selects one branch of checkedValue, which decides how a value is checked or rewritten.
enum class Attr {
    Text,    // any text (title, alt)
    Number,  // digits, optionally followed by "%" (width, colspan)
    Align,   // left, right, center, justify
    VAlign,  // top, middle, bottom, baseline
    Link,    // http, https or mailto address
    Picture, // http or https address
};

struct AllowedAttr {
    std::string_view element; // "*" for every allowed element
    std::string_view name;
    Attr kind;
};

// Entries are scanned in order and the first match wins; "title" is allowed on every element
// through "*". Element and attribute names here must be lowercase, because lookups compare
// exactly.
constexpr auto kAllowedAttrs = std::to_array<AllowedAttr>({
    {"*", "title", Attr::Text},
    {"a", "href", Attr::Link},
    {"img", "src", Attr::Picture},
    {"img", "alt", Attr::Text},
    {"img", "width", Attr::Number},
    {"img", "height", Attr::Number},
    {"table", "border", Attr::Number},
    {"table", "cellpadding", Attr::Number},
    {"table", "cellspacing", Attr::Number},
    {"table", "width", Attr::Number},
    {"td", "colspan", Attr::Number},
    {"td", "rowspan", Attr::Number},
    {"td", "align", Attr::Align},
    {"td", "valign", Attr::VAlign},
    {"td", "width", Attr::Number},
    {"th", "colspan", Attr::Number},
    {"th", "rowspan", Attr::Number},
    {"th", "align", Attr::Align},
    {"th", "valign", Attr::VAlign},
    {"th", "width", Attr::Number},
    {"tr", "align", Attr::Align},
    {"tr", "valign", Attr::VAlign},
    {"col", "span", Attr::Number},
    {"col", "width", Attr::Number},
    {"colgroup", "span", Attr::Number},
    {"ol", "start", Attr::Number},
    {"p", "align", Attr::Align},
    {"div", "align", Attr::Align},
});

// Only these elements are written with their tags. Any other element that is not dropped with its
// content is unwrapped: its children are written without it.
constexpr auto kAllowedElements = std::to_array<std::string_view>({
    // text
    "p",
    "br",
    "hr",
    "div",
    "span",
    "b",
    "i",
    "u",
    "s",
    "em",
    "strong",
    "small",
    "big",
    "sub",
    "sup",
    "strike",
    "del",
    "ins",
    "abbr",
    "acronym",
    "cite",
    "q",
    "blockquote",
    "pre",
    "code",
    "kbd",
    "samp",
    "tt",
    "var",
    "h1",
    "h2",
    "h3",
    "h4",
    "h5",
    "h6",
    "center",
    "address",
    // links and images
    "a",
    "img",
    // lists
    "ul",
    "ol",
    "li",
    "dl",
    "dt",
    "dd",
    // tables
    "table",
    "caption",
    "thead",
    "tbody",
    "tfoot",
    "tr",
    "td",
    "th",
    "col",
    "colgroup",
});

// These are written as an opening tag only; their children, if the parser gave any, are not
// written.
constexpr auto kVoidElements = std::to_array<std::string_view>({"br", "hr", "img", "col"});

// Elements whose content is code, another document or a control: dropped whole.
constexpr auto kDroppedWithContent = std::to_array<std::string_view>({
    "script",   "style", "iframe",    "frame",  "frameset", "object",   "embed",    "applet",
    "param",    "form",  "input",     "button", "textarea", "select",   "option",   "optgroup",
    "meta",     "link",  "base",      "svg",    "math",     "template", "noscript", "noembed",
    "noframes", "title", "head",      "audio",  "video",    "source",   "track",    "canvas",
    "xml",      "xmp",   "plaintext", "dialog", "portal",   "map",      "area",
});

// The comparison is exact and case-sensitive, so callers pass names that are already lowercase.
template <std::size_t N> bool contains(const std::array<std::string_view, N> &list, std::string_view name)
{
    return std::ranges::find(list, name) != list.end();
}

std::string_view nameOf(const xmlChar *name)
{
    return name == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char *>(name));
}

// Only A to Z change, so bytes of multibyte UTF-8 characters pass through untouched.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f");
    return std::string(text.substr(first, last - first + 1));
}

// Allows 1 to 6 digits, optionally followed by one "%". For example, "100%" passes, while "%",
// "-5", "1.5" and "1234567" are refused.
bool isNumber(std::string_view value)
{
    if (!value.empty() && value.back() == '%')
        value.remove_suffix(1);
    return !value.empty() && value.size() <= 6 &&
           std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
}

// The program's own address for an image the page may show: http or https, on a public host or (for a
// local feed) on the feed's own host and port.
std::optional<std::string> pictureAddress(std::string_view raw, std::string_view base, ImageHosts hosts,
                                          const std::optional<std::string> &ownOrigin)
{
    // A refused or unresolvable address makes the caller drop the src attribute while the img
    // element itself stays.
    std::optional<std::string> address = resolveUrl(base, raw, UrlSchemes::Web);
    if (!address)
        return std::nullopt;
    // A public host is always accepted. A host that is not public is accepted only for a local
    // feed's text (ImageHosts::Any), and only when isAllowedPictureHost accepts it against the
    // feed's own origin.
    if (hasPublicHost(*address))
        return pageImageAddress(*address, ImageHosts::Public);
    if (hosts == ImageHosts::Any && isAllowedPictureHost(*address, ownOrigin))
        return pageImageAddress(*address, ImageHosts::Any);
    return std::nullopt;
}

// The value to write for an allowed attribute, or nothing when the value is refused.
std::optional<std::string> checkedValue(Attr kind, std::string_view raw, std::string_view base,
                                        ImageHosts hosts, const std::optional<std::string> &ownOrigin)
{
    switch (kind) {
    case Attr::Text:
        // Text is returned unchanged because appendEscaped escapes every value when it is written.
        return std::string(raw);
    case Attr::Number: {
        std::string value = trimmed(raw);
        return isNumber(value) ? std::optional(value) : std::nullopt;
    }
    case Attr::Align: {
        const std::string value = lowerAscii(trimmed(raw));
        if (value == "left" || value == "right" || value == "center" || value == "justify")
            return value;
        return std::nullopt;
    }
    case Attr::VAlign: {
        const std::string value = lowerAscii(trimmed(raw));
        if (value == "top" || value == "middle" || value == "bottom" || value == "baseline")
            return value;
        return std::nullopt;
    }
    case Attr::Link:
        return resolveUrl(base, raw, UrlSchemes::WebAndMail);
    case Attr::Picture:
        return pictureAddress(raw, base, hosts, ownOrigin);
    }
    // Reached only for a value outside the enumeration, and such an attribute is dropped.
    return std::nullopt;
}

// element and name must already be lowercase. The result points into the static table.
const AllowedAttr *findAllowedAttr(std::string_view element, std::string_view name)
{
    for (const AllowedAttr &allowed : kAllowedAttrs) {
        if ((allowed.element == element || allowed.element == "*") && allowed.name == name)
            return &allowed;
    }
    return nullptr;
}

// Works byte by byte. Bytes from 0x80 upward are copied as they are, so the output is valid UTF-8
// only when the input is.
void appendEscaped(std::string_view text, std::string &out)
{
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\t':
        case '\n':
        case '\r':
            out += c;
            break;
        default:
            // Other control characters have no place in a page; a NUL would even end it for a reader
            // that takes the page as a C string. They show as the replacement character.
            if ((static_cast<unsigned char>(c) < 0x20) || c == 0x7F)
                out += "\xEF\xBF\xBD";
            else
                out += c;
        }
    }
}

// Appends to the caller's string by reference. base_ is a view, so the string it points to must
// outlive the Writer.
class Writer {
public:
    Writer(std::string_view base, ImageHosts images, std::optional<std::string> ownOrigin, std::string &out)
        : base_(base), images_(images), ownOrigin_(std::move(ownOrigin)), out_(out)
    {
    }

    void children(const xmlNode *parent, int depth)
    {
        // Content nested deeper than the limit is dropped, but the enclosing element still writes
        // its closing tag, so the tags written stay balanced.
        if (depth > kMaxDepth)
            return;
        for (const xmlNode *node = parent->children; node != nullptr; node = node->next)
            this->node(node, depth);
    }

private:
    void node(const xmlNode *node, int depth)
    {
        switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            // libxml2 stores text nodes decoded, so "&lt;script&gt;" in the source arrives here as
            // "<script>" and must be escaped again.
            appendEscaped(nameOf(node->content), out_);
            break;
        case XML_ELEMENT_NODE:
            element(node, depth);
            break;
        default: // comments, processing instructions, entity declarations
            break;
        }
    }

    void element(const xmlNode *node, int depth)
    {
        const std::string name = lowerAscii(nameOf(node->name));
        // A dropped element's subtree is never walked, so nothing inside it can reach the output.
        if (contains(kDroppedWithContent, name))
            return;
        if (!contains(kAllowedElements, name)) {
            // The unwrapped element's content goes one level deeper, so wrappers count toward the
            // depth limit too.
            children(node, depth + 1);
            return;
        }
        out_ += '<';
        out_ += name;
        attributes(node, name);
        out_ += '>';
        // Void elements get no closing tag, and their children are skipped.
        if (contains(kVoidElements, name))
            return;
        children(node, depth + 1);
        out_ += "</";
        out_ += name;
        out_ += '>';
    }

    void attributes(const xmlNode *node, const std::string &element)
    {
        for (const xmlAttr *attr = node->properties; attr != nullptr; attr = attr->next) {
            const std::string name = lowerAscii(nameOf(attr->name));
            const AllowedAttr *allowed = findAllowedAttr(element, name);
            if (allowed == nullptr)
                continue;
            // With inLine set, entity references in the value are expanded. The string is
            // allocated by libxml2 and freed just below; a null result reads as an empty value
            // through nameOf.
            xmlChar *raw = xmlNodeListGetString(node->doc, attr->children, 1);
            const std::optional<std::string> value =
                checkedValue(allowed->kind, nameOf(raw), base_, images_, ownOrigin_);
            xmlFree(raw);
            // A refused value drops only this attribute; the element and its other attributes
            // stay.
            if (!value)
                continue;
            out_ += ' ';
            out_ += name;
            out_ += "=\"";
            appendEscaped(*value, out_);
            out_ += '"';
        }
    }

    std::string_view base_;
    ImageHosts images_;
    std::optional<std::string> ownOrigin_;
    std::string &out_;
};

} // namespace

std::string sanitizeHtml(std::string_view html, std::string_view base, ImageHosts images,
                         const std::optional<std::string> &ownOrigin)
{
    // Input that is empty or holds only white space gives an empty page, with no parse at all.
    if (html.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return {};
    // The explicit body keeps libxml2 from wrapping leading text in an implied paragraph.
    std::string document = "<html><body>" + makeValidUtf8(html) + "</body></html>";
    // libxml2 would end its reading at a NUL byte; the rest of the summary is kept.
    for (std::size_t nul = document.find('\0'); nul != std::string::npos; nul = document.find('\0', nul))
        document.replace(nul, 1, "\xEF\xBF\xBD");
    const XmlDocument doc = parseHtmlMemory(document, {}, "UTF-8");
    // When parsing fails, the whole input is shown as escaped text rather than dropped.
    if (!doc)
        return escapeHtml(html);
    std::string out;
    const xmlNode *root = xmlDocGetRootElement(doc.get());
    if (root == nullptr)
        return escapeHtml(html);
    // html and body are unwrapped like any element outside the list; head is dropped.
    Writer(base, images, ownOrigin, out).children(root, 0);
    return out;
}

std::string escapeHtml(std::string_view text)
{
    std::string out;
    // Reserves one eighth extra for character references; for example, 80 bytes reserve 90.
    out.reserve(text.size() + text.size() / 8);
    appendEscaped(makeValidUtf8(text), out);
    return out;
}
