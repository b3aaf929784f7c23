/*
 * Makes feed text fit one view line: repairs its UTF-8, turns control bytes into blanks, trims
 * blanks, then cuts it to a character count.
 */
#include "ui/logic/display_text.h"

#include "foundation/ustring.h"

std::string displayText(std::string_view text, std::size_t maxChars)
{
    std::string valid = makeValidUtf8(text);
    for (char &c : valid) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    }
    const auto first = valid.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    valid = valid.substr(first, valid.find_last_not_of(' ') - first + 1);
    if (maxChars == 0)
        return {};
    if (utf8Length(valid) <= maxChars)
        return valid;
    // The ellipsis uses one of the maxChars: with maxChars 5, a 7-character text keeps 4
    // characters plus the ellipsis.
    return truncateUtf8(valid, maxChars - 1) + "\xE2\x80\xA6";
}
