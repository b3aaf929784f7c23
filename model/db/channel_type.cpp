/*
 * Maps stored channel type codes to a display name and string-table id, and charset values to an
 * index in the encoding table. Every code passes through toChannelType first, so an out-of-range
 * code reads the last row.
 */
#include "model/db/channel_type.h"

#include "foundation/string_utils.h"

#include <algorithm>
#include <cctype>

namespace {

struct TypeName {
    int string_id;
    const char *text;
};

// Indexed by the ChannelType value, so the rows must stay in enum order: code 2 (Atom) reads row
// 2, id 161.
constexpr std::array<TypeName, 5> type_names{{
    {128, "RSS"},
    {160, "RDF"},
    {161, "Atom"},
    {197, "QEL"},
    {131, "???"},
}};

} // namespace

ChannelType toChannelType(int code)
{
    if (code < 0 || code > static_cast<int>(ChannelType::Unknown)) {
        return ChannelType::Unknown;
    }
    return static_cast<ChannelType>(code);
}

int getChannelTypeStringId(int code)
{
    return type_names[static_cast<std::size_t>(toChannelType(code))].string_id;
}

std::string getChannelTypeName(int code)
{
    return type_names[static_cast<std::size_t>(toChannelType(code))].text;
}

std::size_t findEncodingIndex(std::string_view charset)
{
    for (std::size_t i = 0; i < channel_text_encodings.size(); ++i) {
        if (equalsIgnoringCase(charset, channel_text_encodings[i].name)) {
            return i;
        }
    }
    return 0;
}
