#include "engine/headline_parser.h"

#include "foundation/log_file.h"
#include "foundation/string_utils.h"
#include "foundation/url_utils.h"
#include "foundation/ustring.h"
#include "foundation/xml_parser.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

LogFile &log()
{
    return *LogFile::instance();
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string asString(const xmlChar *text)
{
    return text ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

// The text after position at (an "=") with its leading white space skipped; empty when at is npos.
std::string textAfter(const std::string &value, std::size_t at)
{
    if (at == std::string::npos)
        return {};
    const auto start = value.find_first_not_of(" \t\r\n", at + 1);
    return start == std::string::npos ? std::string() : value.substr(start);
}

// Whether a rule of this kind may match in this state.
bool mayMatch(HeadlineParser::State state, ParsedefRuleKind kind)
{
    switch (state) {
    case HeadlineParser::BeforeList:
        return kind == ParsedefRuleKind::Start;
    case HeadlineParser::BetweenHeadlines:
        return kind != ParsedefRuleKind::Start;
    case HeadlineParser::Skipping:
        return kind == ParsedefRuleKind::End || kind == ParsedefRuleKind::Start ||
               kind == ParsedefRuleKind::SkipTo;
    default:
        return true;
    }
}

// Owner of one iconv descriptor.
class Converter {
public:
    Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (isOpen())
            iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool isOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // The whole text converted, or nothing when the conversion reports an error.
    std::optional<std::string> convert(std::string_view text)
    {
        std::string out;
        char buffer[1024];
        char *in = const_cast<char *>(text.data());
        std::size_t inLeft = text.size();
        for (;;) {
            char *outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr);
            if (rc != static_cast<std::size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno != E2BIG)
                return std::nullopt;
        }
        return out;
    }

private:
    iconv_t cd_;
};

} // namespace

// libxml2's SAX handlers. libxml2 is C: nothing may be thrown through it, so every handler catches,
// logs, and stops the parse.
struct HeadlineSax {
    template <typename F> static void guarded(void *user, F &&f)
    {
        auto *parser = static_cast<HeadlineParser *>(user);
        try {
            f(*parser);
        } catch (const std::exception &e) {
            stop(parser, e.what());
        } catch (...) {
            stop(parser, "unknown exception");
        }
    }

    static void stop(HeadlineParser *parser, const char *what) noexcept
    {
        if (parser->parseContext_)
            xmlStopParser(parser->parseContext_);
        try {
            log().logError("Exception in HeadlineParser, parse stopped: %s", what);
        } catch (...) {
        }
    }

    static void startElement(void *user, const xmlChar *name, const xmlChar **atts)
    {
        guarded(user, [&](HeadlineParser &parser) {
            HeadlineParser::Attributes attributes;
            for (const xmlChar **a = atts; a && a[0]; a += 2)
                attributes.emplace_back(asString(a[0]),
                                        a[1] ? std::optional<std::string>(asString(a[1])) : std::nullopt);
            parser.startElement(asString(name), attributes);
        });
    }

    static void endElement(void *user, const xmlChar *name)
    {
        guarded(user, [&](HeadlineParser &parser) { parser.endElement(asString(name)); });
    }

    static void characters(void *user, const xmlChar *text, int length)
    {
        guarded(user, [&](HeadlineParser &parser) {
            parser.characters(
                std::string_view(reinterpret_cast<const char *>(text), static_cast<std::size_t>(length)));
        });
    }

    // The three handlers and nothing else: no other handler means no tree is built and nothing printed.
    static xmlSAXHandler handlers()
    {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.startElement = &HeadlineSax::startElement;
        sax.endElement = &HeadlineSax::endElement;
        sax.characters = &HeadlineSax::characters;
        sax.initialized = 1; // SAX1: element names and attributes arrive as written
        return sax;
    }
};

namespace {

// A character reference's code as UTF-8; one that names no character gives U+FFFD.
void appendReferenced(std::string &out, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    appendUtf8(out, static_cast<char32_t>(code));
}

// The reference at text[at] ("&#65;", "&#x41;", "&amp;", ...) as UTF-8, with its length; nothing when
// text[at] starts no complete reference of those kinds.
std::optional<std::pair<std::string, std::size_t>> reference(std::string_view text, std::size_t at,
                                                             bool keepAmp)
{
    static const std::pair<std::string_view, char> predefined[] = {
        {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''},
    };
    const std::string_view rest = text.substr(at + 1);
    if (rest.starts_with('#')) {
        const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
        std::size_t i = hex ? 2 : 1;
        unsigned long code = 0;
        const std::size_t digits = i;
        for (; i < rest.size() && (hex ? std::isxdigit(static_cast<unsigned char>(rest[i]))
                                       : std::isdigit(static_cast<unsigned char>(rest[i])));
             ++i) {
            const unsigned char d = static_cast<unsigned char>(rest[i]);
            code = std::min<unsigned long>(
                code * (hex ? 16 : 10) + (std::isdigit(d) ? d - '0' : std::tolower(d) - 'a' + 10), 0x110000);
        }
        if (i == digits || i >= rest.size() || rest[i] != ';')
            return std::nullopt;
        std::string out;
        appendReferenced(out, code);
        return std::make_pair(out, i + 2);
    }
    for (const auto &[name, c] : predefined)
        if (rest.starts_with(name) && !(keepAmp && c == '&'))
            return std::make_pair(std::string(1, c), name.size() + 1);
    return std::nullopt;
}

// Character references and the five predefined entities replaced; every other "&" (a bare one, an
// unknown entity) is kept as it stands, so that text already decoded by the reader ("Q&A") survives a
// second decoding. With keepAmp, "&amp;" stays too.
std::string decodeReferences(std::string_view text, bool keepAmp = false)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t amp = text.find('&', at);
        out.append(text.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
        if (amp == std::string_view::npos)
            break;
        if (const auto ref = reference(text, amp, keepAmp)) {
            out += ref->first;
            at = amp + ref->second;
        } else {
            out += '&';
            at = amp + 1;
        }
    }
    return out;
}

} // namespace

HeadlineParser::HeadlineParser(Callback callback) : callback_(std::move(callback))
{
}

HeadlineParser::~HeadlineParser() = default;

int HeadlineParser::loadFile(const std::string &path)
{
    const int rc = ParsedefLoader::loadFile(path);
    if (rc == 0 && !url().empty())
        baseUrl_ = url();
    return rc;
}

void HeadlineParser::reset()
{
    state_ = BeforeList;
    wildcardSubheadPending_ = false;
    markerTag_.clear();
    buffer_.clear();
    pendingText_.clear();
    current_.reset();
    pendingSingular_.clear();
    rules_ = ruleSet();
    hasSubhead_ = rules_.has(ParsedefRuleKind::Subhead);
    hasLink_ = rules_.has(ParsedefRuleKind::Link);
    hasSkipto_ = rules_.has(ParsedefRuleKind::SkipTo);
}

int HeadlineParser::parse(const std::string &text)
{
    if (text.empty())
        return -1;
    const auto first = text.find('<');
    if (first == std::string::npos)
        return 0;
    std::string page = text.substr(first);
    if (page.rfind("<rss ", 0) == 0)
        page.insert(0, "<?xml version=\"1.0\"?>");

    reset();
    delivered_ = 0;
    limitReached_ = false;
    xmlMode_ = page.find("<?xml") != std::string::npos || page.find("<?XML") != std::string::npos;
    const int rc = xmlMode_ ? parseXml(page) : parseHtml(page);
    flushText();
    parseContext_ = nullptr;
    current_.reset();
    return rc;
}

int HeadlineParser::parseXml(const std::string &page)
{
    // References in the whole page are replaced first, so that markup sent escaped (the HTML inside an
    // RSS description) is matched as markup. "&amp;" stays: decoded, every "&" of a link's query would
    // break the document.
    const std::string decoded = decodeReferences(page, true);

    const xmlSAXHandler sax = HeadlineSax::handlers();
    const XmlParserContext context = createXmlSaxContext(decoded, &sax, this);
    if (!context)
        return -1;
    parseContext_ = context.get();
    xmlParseDocument(context.get());
    const bool wellFormed = context->wellFormed != 0;
    parseContext_ = nullptr;
    return wellFormed || limitReached_ ? 0 : -1;
}

int HeadlineParser::parseHtml(const std::string &page)
{
    const xmlSAXHandler sax = HeadlineSax::handlers();
    const XmlParserContext context = createHtmlSaxContext(page, charset(), &sax, this);
    if (!context)
        return 0;
    parseContext_ = context.get();
    htmlParseDocument(context.get());
    parseContext_ = nullptr;
    return 0;
}

std::string HeadlineParser::textCharset() const
{
    std::string target = charset();
    if (target.empty() && xmlMode_ && parseContext_) {
        if (parseContext_->input && parseContext_->input->encoding)
            target = asString(parseContext_->input->encoding);
        else if (parseContext_->encoding)
            target = asString(parseContext_->encoding);
    }
    return target.empty() ? "ISO-8859-1" : target;
}

// The chunk (UTF-8 from libxml2) as the page's charset can show it: characters that charset lacks are
// transliterated (or become "?"), as they would in the page's own 8-bit text; the result is UTF-8 again
// with its white space collapsed. A chunk that cannot be converted gives empty text.
std::string HeadlineParser::convertText(std::string_view utf8) const
{
    const std::string target = textCharset();
    Converter converter((target + "//TRANSLIT").c_str(), "UTF-8");
    if (!converter.isOpen())
        return {};
    const auto bytes = converter.convert(utf8);
    std::string text;
    if (!bytes || !UString::convert(*bytes, text, target))
        return {};
    return collapseWhitespace(text);
}

bool HeadlineParser::attributePatternMatches(const ParsedefAttributePattern &pattern,
                                             const Attributes &attributes) const
{
    for (const auto &[name, value] : attributes) {
        if (name.empty())
            break;
        if (!pattern.name.starts_with('*') && !equalsIgnoringCase(pattern.name, name))
            continue;
        if (!pattern.value || !value || pattern.value->starts_with('*'))
            return true;
        const std::string wanted = lowerCase(*pattern.value);
        const std::string actual = lowerCase(*value);
        bool matched = false;
        switch (rules_.match) {
        case ParsedefValueMatch::Wildcard:
            matched = matchWildcard(wanted, actual);
            break;
        case ParsedefValueMatch::Substring:
            matched = actual.find(wanted) != std::string::npos;
            break;
        case ParsedefValueMatch::Equal:
            matched = actual == wanted;
            break;
        }
        if (matched)
            return true;
    }
    return false;
}

// An element pattern matches an element of its name when it has no attribute patterns, when one of them
// is named "*...", or when its last attribute pattern matches: a pattern's earlier attributes narrow
// nothing once its last one fits.
bool HeadlineParser::elementPatternMatches(const ParsedefPattern &pattern, const std::string &name,
                                           const Attributes &attributes) const
{
    if (pattern.text != name)
        return false;
    if (pattern.attributes.empty())
        return true;
    if (std::any_of(pattern.attributes.begin(), pattern.attributes.end(),
                    [](const ParsedefAttributePattern &a) { return a.name.starts_with('*'); }))
        return true;
    return attributePatternMatches(pattern.attributes.back(), attributes);
}

void HeadlineParser::matchRules(const std::string &elementName, const Attributes *attributes,
                                const std::string *text)
{
    for (const ParsedefRule &rule : rules_.rules) {
        if (!mayMatch(state_, rule.kind))
            continue;
        for (const ParsedefPattern &pattern : rule.patterns) {
            bool matched = false;
            if (text) {
                if (!pattern.isText)
                    continue;
                if (rule.kind == ParsedefRuleKind::Subhead && pattern.text.starts_with('*')) {
                    matched = state_ == InHeadline && markerTag_.empty() && hasVisibleText(*text);
                    if (matched)
                        wildcardSubheadPending_ = true;
                } else {
                    matched = text->find(pattern.text) != std::string::npos;
                }
            } else {
                if (pattern.isText || !elementPatternMatches(pattern, elementName, *attributes))
                    continue;
                matched = true;
                markerTag_ = elementName;
            }
            if (matched) {
                state_ =
                    rule.kind == ParsedefRuleKind::SkipTo ? BetweenHeadlines : static_cast<State>(rule.kind);
                break;
            }
        }
    }
}

void HeadlineParser::characters(std::string_view utf8)
{
    pendingText_.append(utf8);
}

// libxml2 hands one text node over in several chunks, split wherever a reference stood ("AT", "&", "T");
// they are taken together as one text event when the next element starts or ends.
void HeadlineParser::flushText()
{
    if (pendingText_.empty())
        return;
    const std::string chunk = std::move(pendingText_);
    pendingText_.clear();
    const State before = state_;
    const std::string text = convertText(chunk);
    matchRules("_text_meta_tag_", nullptr, &text);
    if (text.empty())
        return;
    if (state_ == BeforeList) {
        current_.reset();
    } else if (state_ == InHeadline || state_ == InSubhead || state_ == InLink) {
        if (state_ != before)
            buffer_.clear();
        if (buffer_.empty()) {
            buffer_ = text;
        } else {
            const unsigned char first = text.front();
            if (buffer_.back() != ' ' && first < 0x80 && !std::isspace(first))
                buffer_ += ' ';
            buffer_ += text;
        }
    }
}

void HeadlineParser::startElement(const std::string &name, const Attributes &attributes)
{
    flushText();
    const State before = state_;
    if (!pendingSingular_.empty()) {
        // A singular element never closes itself: the start of the next element closes the marked one.
        pendingSingular_.clear();
        markerTag_ = name;
        endElement(name);
    } else if (equalsIgnoringCase(name, "br")) {
        pendingSingular_ = name;
    }

    matchRules(name, &attributes, nullptr);

    if (state_ != before) {
        if (wildcardSubheadPending_ && !buffer_.empty()) {
            emit(Part::Subtitle, decodeReferences(buffer_));
            if (hasSkipto_)
                current_.reset();
        }
        wildcardSubheadPending_ = false;
        buffer_.clear();
    }
    handleMetaAndAnchor(name, attributes);
}

void HeadlineParser::handleMetaAndAnchor(const std::string &name, const Attributes &attributes)
{
    const bool isMeta = equalsIgnoringCase(name, "meta");
    const bool isAnchor = equalsIgnoringCase(name, "a");
    bool refreshArmed = false;
    for (const auto &[attrName, attrValue] : attributes) {
        if (attrName.empty() || !attrValue)
            break;
        const std::string &value = *attrValue;
        if (isMeta) {
            const bool wasArmed = refreshArmed;
            refreshArmed = equalsIgnoringCase(attrName, "http-equiv") && equalsIgnoringCase(value, "refresh");
            const auto equals = value.find('=');
            if (wasArmed && equalsIgnoringCase(attrName, "content") && std::atoi(value.c_str()) < 21 &&
                equals != std::string::npos) {
                const std::string target = textAfter(value, equals);
                if (!target.starts_with('/')) {
                    // The new base is resolved like any link; a refused address leaves the base alone.
                    if (auto resolved = resolveUrl(baseUrl_, target))
                        baseUrl_ = *resolved;
                    return;
                }
                if (!url().empty()) {
                    if (auto resolved = resolveUrl(url(), target))
                        baseUrl_ = *resolved;
                    return;
                }
            }
        } else if (isAnchor && equalsIgnoringCase(attrName, "href")) {
            if (state_ == InLink || (state_ == InHeadline && !hasLink_))
                emit(Part::Link, value);
        }
    }
}

void HeadlineParser::endElement(const std::string &name)
{
    flushText();
    if (!pendingSingular_.empty() && name == pendingSingular_) {
        return;
    }
    if (name != markerTag_)
        return;

    switch (state_) {
    case InHeadline: {
        const bool completed = emit(Part::Title, decodeReferences(buffer_));
        if (!hasSubhead_) {
            emit(Part::Subtitle, std::string());
            if (hasSkipto_) {
                state_ = Skipping;
                current_.reset();
            }
        }
        buffer_.clear();
        if (completed && state_ != Skipping) {
            state_ = BetweenHeadlines;
        }
        break;
    }
    case InSubhead:
        if (!buffer_.empty()) {
            const bool completed = emit(Part::Subtitle, buffer_);
            buffer_.clear();
            if (hasSkipto_) {
                state_ = Skipping;
                current_.reset();
            }
            if (completed && state_ != Skipping) {
                state_ = BetweenHeadlines;
            }
        }
        break;
    case InLink:
        if (!buffer_.empty()) {
            const bool completed = emit(Part::Link, buffer_);
            buffer_.clear();
            if (completed) {
                state_ = BetweenHeadlines;
            }
        }
        break;
    default:
        break;
    }
    markerTag_.clear();
}

bool HeadlineParser::emit(Part part, const std::string &text)
{
    const std::string decoded = decodeReferences(text);
    if (!current_)
        current_.emplace();
    switch (part) {
    case Part::Title:
        if (current_->flags() & Headline::TitleSet)
            return false;
        current_->setTitle(decoded);
        if (!hasSubhead_)
            current_->setSubtitle(std::nullopt);
        break;
    case Part::Subtitle:
        if (!decoded.empty())
            current_->setSubtitle(decoded);
        break;
    case Part::Link:
        if (rules_.firstLinkOnly && (current_->flags() & Headline::LinkSet))
            break;
        // Links go through the one URL resolver, which gives nothing for a scheme outside the allow-list
        // (javascript:, file:, ...). Such a link still counts as the headline's link, an empty one, so
        // the headline is dropped when complete instead of taking the next headline's link.
        if (auto link = resolveUrl(baseUrl_, text))
            current_->setLink(*link);
        else if (hasVisibleText(text))
            current_->setLink(std::string());
        break;
    }
    if (!current_->isComplete())
        return false;
    const bool deliver = !limitReached_ && !current_->title().empty() && !current_->link().empty();
    if (deliver) {
        callback_(*current_);
        if (++delivered_ >= maxHeadlines_) {
            // Enough from this page: the rest is not read at all.
            limitReached_ = true;
            if (parseContext_ != nullptr)
                xmlStopParser(parseContext_);
        }
    }
    current_.reset();
    return deliver;
}
