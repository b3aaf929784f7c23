#pragma once
// Base64 with the standard alphabet, as the headline page and the channel files carry it: encoded text is
// broken into lines of 72 characters joined by CR LF; decoding skips every character outside the alphabet
// (line breaks, blanks) and reads "." as the value 0.
#include <cstddef>
#include <string>
#include <string_view>

// Results of base64Decode.
constexpr int kBase64NullArgument = -3; // text or length was null
constexpr int kBase64NoEnd = -1;        // the input ran out, or "=" came at the start of a group
constexpr int kBase64Ended = 0;         // the data ended with "=" inside a group

// Appends the encoding of count bytes to out (never clears it). Before each group of four characters, a
// line that already holds 72 or more characters is ended with "\r\n"; no break comes first or last.
void base64Encode(const void *bytes, std::size_t count, std::string &out);
std::string base64Encode(std::string_view bytes);

// Decodes text; *length gives the bytes available and receives the bytes consumed (up to the end of the
// last complete group, or past the "=" that ended the data). out is cleared first. Values of a group left
// incomplete at the end of the input are not decoded. Returns one of the results above.
int base64Decode(const char *text, std::size_t *length, std::string &out);
// The whole text; returns the result of base64Decode.
int base64Decode(std::string_view text, std::string &out);
