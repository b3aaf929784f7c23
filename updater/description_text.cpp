/*
 * Walks the bytes once, copying each valid UTF-8 sequence whole and turning each CR LF pair into a
 * single LF. A byte that does not start a valid sequence becomes U+FFFD, and scanning resumes at
 * the next byte.
 */
#include "updater/description_text.h"

#include <cstdint>

namespace updater {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at the start of text, or 0 when it is not valid.
std::size_t validSequenceLength(std::string_view text)
{
    // Needs a non-empty text; descriptionText calls it only while bytes remain.
    const auto lead = static_cast<std::uint8_t>(text[0]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below the minimum 0x80), surrogates and values
    // above U+10FFFF.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::string descriptionText(std::string_view bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1A'));
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        if (bytes.starts_with("\r\n")) {
            text.push_back('\n');
            bytes.remove_prefix(2);
            continue;
        }
        // A sequence truncated at the end, such as E2 82, yields two replacement characters, one
        // for each byte.
        const std::size_t length = validSequenceLength(bytes);
        if (length == 0) {
            text.append(kReplacement);
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

} // namespace updater
