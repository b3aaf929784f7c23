#pragma once
// Channel type and status codes stored with each channel, and the table of channel text encodings.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// channels.type. Codes outside 0..4 read as Unknown.
enum class ChannelType : int {
    Rss = 0,     // RSS 0.9x / 2.0
    Rdf = 1,     // RDF (RSS 0.90 / 1.0)
    Atom = 2,    // Atom
    Qel = 3,     // a web page scraped through the channel's PARSEDEF
    Unknown = 4, // not recognised
};

// channels.status: the outcome of the channel's last update. "Updating" is a state of the views and is
// never stored.
enum class ChannelStatus : int {
    NotUpdated = 0,
    Failed = 2,
    UpToDate = 3,
};

// A stored type code as a ChannelType; any code outside the table is Unknown.
ChannelType toChannelType(int code);

// Id of the type's display name in the program's string table (128 "RSS", 160 "RDF", 161 "Atom",
// 197 "QEL", 131 "???").
int getChannelTypeStringId(int code);

// The type's display name ("RSS", "RDF", "Atom", "QEL", "???").
std::string getChannelTypeName(int code);

struct ChannelTextEncoding {
    const char *name;         // the channel's charset value ("" for the default)
    const char *display_name; // shown in the channel properties
    int gdi_charset;          // character set number of the Windows font tables, kept for the views
};

inline constexpr std::array<ChannelTextEncoding, 3> channel_text_encodings{{
    {"", "Default", 1},
    {"windows-1257", "Baltic (Windows-1257)", 186},
    {"windows-1251", "Cyrillic (Windows-1251)", 204},
}};

// Index of the first encoding whose name equals charset ignoring ASCII letter case; 0 when none does.
std::size_t findEncodingIndex(std::string_view charset);
