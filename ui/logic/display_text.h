#pragma once
// Text from feeds and channel files (titles, descriptions, folder names) as the views show it: valid
// UTF-8 on one line, cut to a sane length without splitting a character.
#include <cstddef>
#include <string>
#include <string_view>

// Longest text a view line shows, in characters; a feed can send megabytes of title.
inline constexpr std::size_t kMaxDisplayChars = 512;

// The text made valid UTF-8, with control characters (line breaks, tabs) turned into blanks and
// surrounding blanks dropped, cut to maxChars characters; a cut text ends in an ellipsis.
std::string displayText(std::string_view text, std::size_t maxChars = kMaxDisplayChars);
