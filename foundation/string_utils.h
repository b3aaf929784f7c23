#pragma once
#include <string>
#include <string_view>

// True when the whole text matches the whole pattern. "*" matches any run of characters, "?" any one,
// "[...]" one character of a set ("!" or "^" first inverts it; ranges such as a-z work in either direction;
// "\" makes the next character literal), "\" outside a set makes the next pattern character literal. Bytes
// compare one by one, case-sensitive, as signed 8-bit values. A malformed pattern ("[]", a set without its
// "]", a "\" at the end) matches nothing where the matcher reaches the fault. A NUL ends either text.
//
// Quirk kept from the matcher's original rules: when the text runs out, only a rest of exactly "*" still
// matches, so "a*" matches "a" but "a**" does not.
//
// Runs in time proportional to pattern length times text length at worst: on a mismatch only the last
// star is moved on, never an earlier one.
bool matchWildcard(std::string_view pattern, std::string_view text);

// The words of the text (separated by blanks, tabs, LFs and CRs) joined by single blanks; leading and
// trailing white space disappears.
std::string collapseWhitespace(std::string_view text);

// True when some character of the text is not blank: white space (tab, LF, VT, FF, CR, blank) and
// no-break spaces (the byte 0xA0 of older 8-bit text, or U+00A0 in UTF-8) do not count. False for empty text.
bool hasVisibleText(std::string_view text);

// True when the two texts are equal but for the case of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
