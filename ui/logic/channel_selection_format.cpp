/*
 * Writes a channel selection as text, the count followed by each id and all separated by blanks
 * (ids 7 and 12 give "2 7 12"). It encodes that text as UTF-16LE bytes with a two-byte terminator,
 * and reads such bytes back into ids.
 */
#include "ui/logic/channel_selection_format.h"

#include "foundation/ustring.h"

#include <charconv>
#include <cstdint>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next blank-separated token of text from pos, or empty at the end.
std::string_view nextToken(std::string_view text, std::size_t &pos)
{
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
}

template <class T> bool parseWhole(std::string_view token, T &value)
{
    // A leading '+' is refused here. The end check below refuses any trailing characters.
    if (token.empty() || (token.front() == '+'))
        return false;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    return error == std::errc() && end == token.data() + token.size();
}

} // namespace

std::string channelSelectionText(const channel_ids_t &ids)
{
    std::string text = std::to_string(ids.size());
    for (channel_id_t id : ids) {
        text += ' ';
        text += std::to_string(id);
    }
    return text;
}

std::string channelSelectionBytes(const channel_ids_t &ids)
{
    std::string bytes = utf8ToUtf16LeBytes(channelSelectionText(ids));
    // The two zero bytes form one UTF-16 null after the text.
    bytes.append(2, '\0');
    return bytes;
}

void readChannelSelection(std::string_view bytes, channel_ids_t &ids)
{
    ids.clear();
    std::u16string utf16 = fromUtf16LeBytes(bytes);
    // Everything from the first null on is dropped, so the terminator and any bytes after it are
    // ignored.
    utf16 = utf16.substr(0, utf16.find(u'\0'));
    const std::string text = utf16ToUtf8(utf16);

    std::size_t pos = 0;
    std::uint64_t count = 0;
    // A missing or malformed count leaves ids empty.
    if (!parseWhole(nextToken(text, pos), count))
        return;
    for (std::uint64_t i = 0; i < count; ++i) {
        channel_id_t id = 0;
        // Reading stops at the first token that is missing or not a whole number, and the ids read
        // before it are kept: "3 7 x 9" yields only 7.
        if (!parseWhole(nextToken(text, pos), id))
            return;
        ids.insert(id);
    }
}
