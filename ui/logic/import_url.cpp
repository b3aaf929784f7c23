/*
 * Turns typed or handed-over text into the address the import fetches. Blanks are trimmed, a
 * leading "feed:" or "rss:" wrapper is unwrapped, and the result is judged by checkedUrl with the
 * web schemes. importableUrl and isImportableUrl both go through that one path, so the check and
 * the fetched address cannot disagree.
 */
#include "ui/logic/import_url.h"

#include "foundation/url_utils.h"

#include <array>
#include <cctype>

namespace {

// Only the text is lowered, so the prefix must be given in lower case, as "feed:" and "rss:" are;
// text shorter than the prefix fails before any index is read.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    // Only these four blanks are trimmed; any other whitespace stays and is left for checkedUrl to
    // judge.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string normaliseFeedUrl(std::string_view text)
{
    const std::string_view trimmed = trimBlanks(text);
    static constexpr std::array<std::string_view, 2> wrappers{"feed:", "rss:"};
    for (std::string_view wrapper : wrappers) {
        if (!startsWithNoCase(trimmed, wrapper))
            continue;
        const std::string_view rest = trimmed.substr(wrapper.size());
        // "feed://host/x": the wrapper stands for the scheme itself.
        if (rest.starts_with("//"))
            return "http:" + std::string(rest);
        // "feed:http://host/x", "feed:https://host/x": the wrapped address as it is.
        return std::string(rest);
    }
    // Without a wrapper the trimmed text goes on unchanged.
    return std::string(trimmed);
}

std::optional<std::string> importableUrl(std::string_view text)
{
    // What the import takes is exactly what the shared allow-list takes.
    return checkedUrl(normaliseFeedUrl(text), UrlSchemes::Web);
}

bool isImportableUrl(std::string_view text)
{
    return importableUrl(text).has_value();
}
