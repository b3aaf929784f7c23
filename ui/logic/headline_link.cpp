/*
 * Classifies an address the headline page tries to load by splitting it at colons and looking at
 * the first part. A goto link's address is decoded from Base64.
 */
#include "ui/logic/headline_link.h"

#include "foundation/base64.h"

#include <vector>

namespace {

std::vector<std::string_view> splitAtColons(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t from = 0;
    // Empty parts between colons are dropped, so "do::5" splits into "do" and "5".
    while (from <= text.size()) {
        const std::size_t colon = text.find(':', from);
        const std::size_t end = colon == std::string_view::npos ? text.size() : colon;
        if (end > from)
            tokens.push_back(text.substr(from, end - from));
        if (colon == std::string_view::npos)
            break;
        from = colon + 1;
    }
    return tokens;
}

} // namespace

HeadlineLink parseHeadlineLink(std::string_view url)
{
    HeadlineLink link;
    if (url == "about:blank")
        return link;
    const std::vector<std::string_view> tokens = splitAtColons(url);
    if (tokens.size() >= 3 && tokens[0] == "goto") {
        link.kind = HeadlineLink::Kind::Goto;
        link.idText = tokens[1];
        base64Decode(tokens[2], link.address);
    } else if (tokens.size() >= 2 && tokens[0] == "do") {
        if (tokens.size() > 3) {
            // Four or more parts, as in do:open:5:x, make the whole link do nothing.
            link.kind = HeadlineLink::Kind::DoIgnored;
        } else {
            link.kind = HeadlineLink::Kind::Do;
            link.command = tokens[1];
            link.idText = tokens.size() == 3 ? std::string(tokens[2]) : std::string();
        }
    } else if (tokens.size() >= 2) {
        link.kind = HeadlineLink::Kind::External;
        link.address = url;
    } else if (!url.empty() && url.front() == '#') {
        link.kind = HeadlineLink::Kind::Anchor;
        link.address = url.substr(1);
    } else {
        link.kind = HeadlineLink::Kind::Bare;
        link.address = url;
    }
    return link;
}
