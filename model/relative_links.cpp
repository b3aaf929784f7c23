#include "model/relative_links.h"

#include "foundation/string_utils.h"
#include "foundation/url_utils.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The start of an attribute value as a browser reads it for its scheme: character references decoded
// (numeric ones and the few named ones that spell URL syntax), tabs and line breaks dropped, leading
// controls and blanks skipped. Only the part up to the first ":", "/", "?" or "#" matters, so decoding
// stops there.
std::string schemeCandidate(std::string_view value, char &terminator)
{
    static const std::pair<std::string_view, char> named[] = {
        {"colon;", ':'}, {"Tab;", '\t'}, {"NewLine;", '\n'}, {"sol;", '/'},
        {"quest;", '?'}, {"num;", '#'},  {"amp;", '&'},
    };
    std::string out;
    terminator = '\0';
    for (std::size_t i = 0; i < value.size();) {
        char c = value[i++];
        if (c == '&') {
            if (i < value.size() && value[i] == '#') {
                const bool hex = i + 1 < value.size() && (value[i + 1] == 'x' || value[i + 1] == 'X');
                std::size_t j = i + (hex ? 2 : 1);
                unsigned long code = 0;
                const std::size_t digitsStart = j;
                while (j < value.size() && (hex ? std::isxdigit(static_cast<unsigned char>(value[j]))
                                                : std::isdigit(static_cast<unsigned char>(value[j])))) {
                    const unsigned char d = static_cast<unsigned char>(value[j]);
                    const unsigned digit = std::isdigit(d) ? d - '0' : std::tolower(d) - 'a' + 10;
                    code = std::min<unsigned long>(code * (hex ? 16 : 10) + digit, 0x110000);
                    ++j;
                }
                if (j > digitsStart) {
                    if (j < value.size() && value[j] == ';')
                        ++j;
                    i = j;
                    c = code < 0x80 ? static_cast<char>(code) : '\x80';
                }
            } else {
                for (const auto &[name, replacement] : named) {
                    if (value.substr(i, name.size()) == name) {
                        i += name.size();
                        c = replacement;
                        break;
                    }
                }
            }
        }
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (out.empty() && static_cast<unsigned char>(c) <= ' ')
            continue;
        if (c == ':' || c == '/' || c == '?' || c == '#') {
            terminator = c;
            break;
        }
        out += c;
    }
    return out;
}

enum class ValueKind { Relative, Kept, Refused };

// Whether the shared allow-list (web addresses and mailto) takes a scheme: asked with the smallest
// address of that scheme, so that the list stays the one in the URL helpers.
bool isAllowedScheme(const std::string &scheme)
{
    return isAllowedUrl(scheme + "://host/", UrlSchemes::WebAndMail);
}

ValueKind classify(std::string_view value)
{
    char terminator = '\0';
    const std::string candidate = schemeCandidate(value, terminator);
    if (terminator != ':')
        return ValueKind::Relative;
    // A reference the scan could not decode may hide any scheme.
    if (candidate.find('&') != std::string::npos)
        return ValueKind::Refused;
    const std::string scheme = urlScheme(candidate + ":");
    if (scheme.empty())
        return ValueKind::Relative; // "1:2", ":x": a path, not a scheme
    return isAllowedScheme(scheme) ? ValueKind::Kept : ValueKind::Refused;
}

// A resolved address written back into an attribute value: the characters that could end the value or the
// tag are percent-encoded.
std::string attributeSafe(const std::string &url)
{
    std::string out;
    for (char c : url) {
        switch (c) {
        case '"':
            out += "%22";
            break;
        case '\'':
            out += "%27";
            break;
        case '<':
            out += "%3C";
            break;
        case '>':
            out += "%3E";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The replacement of one href or src value: the value itself when it stays, nothing when the attribute
// is to go.
std::optional<std::string> fixValue(std::string_view value, const std::string &root)
{
    switch (classify(value)) {
    case ValueKind::Kept:
        return std::string(value);
    case ValueKind::Refused:
        return std::nullopt;
    case ValueKind::Relative:
        break;
    }
    if (std::all_of(value.begin(), value.end(), [](char c) { return isSpace(c); }))
        return std::string(value);
    // Without a result (a root that is no web address, a value the resolver cannot read) the value stays
    // as it is: still relative, so it names nothing outside the headline page.
    const auto resolved = resolveUrl(root, value);
    return resolved ? attributeSafe(*resolved) : std::string(value);
}

class LinkFixer {
public:
    LinkFixer(std::string_view html, std::string root) : html_(html), root_(std::move(root)) {}

    std::string run()
    {
        std::size_t pos = 0;
        while ((pos = html_.find('<', pos)) != std::string_view::npos) {
            if (html_.substr(pos, 4) == "<!--") {
                const auto end = html_.find("-->", pos + 4);
                pos = end == std::string_view::npos ? html_.size() : end + 3;
            } else if (pos + 1 < html_.size() && std::isalpha(static_cast<unsigned char>(html_[pos + 1]))) {
                pos = tag(pos + 1);
            } else {
                ++pos;
            }
        }
        out_.append(html_.substr(copied_));
        return std::move(out_);
    }

private:
    // Walks one start tag from its name; returns the position after it.
    std::size_t tag(std::size_t i)
    {
        while (i < html_.size() && !isSpace(html_[i]) && html_[i] != '>' && html_[i] != '/')
            ++i;
        for (;;) {
            while (i < html_.size() && (isSpace(html_[i]) || html_[i] == '/'))
                ++i;
            if (i >= html_.size())
                return i;
            if (html_[i] == '>')
                return i + 1;
            const std::size_t nameStart = i;
            while (i < html_.size() && !isSpace(html_[i]) && html_[i] != '=' && html_[i] != '>' &&
                   html_[i] != '/')
                ++i;
            const std::string_view name = html_.substr(nameStart, i - nameStart);
            std::size_t j = i;
            while (j < html_.size() && isSpace(html_[j]))
                ++j;
            if (j >= html_.size() || html_[j] != '=')
                continue;
            ++j;
            while (j < html_.size() && isSpace(html_[j]))
                ++j;
            std::size_t valueStart = j;
            std::size_t valueEnd = 0;
            std::size_t attributeEnd = 0;
            if (j < html_.size() && (html_[j] == '"' || html_[j] == '\'')) {
                valueStart = j + 1;
                valueEnd = html_.find(html_[j], valueStart);
                if (valueEnd == std::string_view::npos)
                    return html_.size(); // an unterminated value: the rest is left alone
                attributeEnd = valueEnd + 1;
            } else {
                valueEnd = valueStart;
                while (valueEnd < html_.size() && !isSpace(html_[valueEnd]) && html_[valueEnd] != '>')
                    ++valueEnd;
                attributeEnd = valueEnd;
            }
            if (equalsIgnoringCase(name, "href") || equalsIgnoringCase(name, "src"))
                replace(nameStart, valueStart, valueEnd, attributeEnd);
            i = attributeEnd;
        }
    }

    void replace(std::size_t nameStart, std::size_t valueStart, std::size_t valueEnd,
                 std::size_t attributeEnd)
    {
        const std::string_view value = html_.substr(valueStart, valueEnd - valueStart);
        const auto fixed = fixValue(value, root_);
        if (!fixed) {
            out_.append(html_.substr(copied_, nameStart - copied_));
            copied_ = attributeEnd;
        } else if (*fixed != value) {
            out_.append(html_.substr(copied_, valueStart - copied_));
            out_ += *fixed;
            copied_ = valueEnd;
        }
    }

    std::string_view html_;
    std::string root_;
    std::string out_;
    std::size_t copied_ = 0;
};

} // namespace

std::string fixRelativeLinks(std::string_view html, std::string_view itemUrl)
{
    if (itemUrl.find("://") == std::string_view::npos)
        return std::string(html);
    return LinkFixer(html, siteRootWithSlash(itemUrl)).run();
}
