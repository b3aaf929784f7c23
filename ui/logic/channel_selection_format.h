#pragma once
// The data that copies, pastes and drags of channels carry under the private clipboard format
// "ZandrelChannelSelection": UTF-16 little-endian text ending with one NUL character, holding the number
// of channel ids in decimal followed, for each id in ascending order, by one blank and the id in decimal
// (for the ids 5 and 12: "2 5 12"). Only ids travel; the receiver adds the channels to a folder.

#include "model/db/zdb_ids.h"

#include <string>
#include <string_view>

inline constexpr const char *kChannelSelectionFormat = "ZandrelChannelSelection";

// The text for the ids: "0" for none.
std::string channelSelectionText(const channel_ids_t &ids);

// The bytes of the format: the text as UTF-16 little-endian plus the terminating NUL,
// (characters + 1) x 2 bytes.
std::string channelSelectionBytes(const channel_ids_t &ids);

// Reads the bytes of the format into ids (cleared first). The text ends at the first NUL or at the end
// of the bytes; it is read as blank-separated decimal numbers: a count, then up to that many signed
// 64-bit ids. A text shorter than its count, or a token that is not a number, ends the reading: only ids
// actually read are kept (duplicates collapse).
void readChannelSelection(std::string_view bytes, channel_ids_t &ids);
