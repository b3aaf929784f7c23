#pragma once
// Text conversions. All text inside the program is UTF-8 in std::string; std::wstring (UTF-32 on Linux)
// appears only at the edge of the window toolkit, and std::u16string only where a format fixes UTF-16
// bytes. Text that comes from outside is made valid UTF-8 where it enters: every ill-formed sequence
// becomes U+FFFD, nothing is cut off or dropped. All functions are free of state and thread-safe.
#include <cstddef>
#include <string>
#include <string_view>

// --- UTF-8 checks and repair ---------------------------------------------------------------------

// True when the bytes are well-formed UTF-8 (no overlong forms, no encoded surrogates, nothing above
// U+10FFFF, no truncated sequence).
bool isValidUtf8(std::string_view bytes);

// The bytes as valid UTF-8: each maximal ill-formed subsequence (an overlong form, a stray continuation
// byte, an encoded surrogate, a truncated sequence) is replaced by U+FFFD; all well-formed text is kept.
std::string makeValidUtf8(std::string_view bytes);
// The same in place; returns false when something had to be replaced.
bool sanitizeUtf8(std::string &text);

// Appends a Unicode scalar value (no surrogate, at most U+10FFFF) as UTF-8.
void appendUtf8(std::string &out, char32_t c);

// Number of characters (code points) in valid UTF-8; each ill-formed subsequence counts as one.
std::size_t utf8Length(std::string_view text);

// The first maxChars characters of the text, never splitting one. The result is valid UTF-8 even when
// the input is not.
std::string truncateUtf8(std::string_view text, std::size_t maxChars);

// --- UTF-8 <-> wide text (std::wstring, for the window toolkit) ------------------------------------

// Converts the whole text; ill-formed UTF-8 gives U+FFFD. The output is cleared first, then filled.
// Returns false when something had to be replaced (the output is still complete and usable).
bool utf8ToWide(std::string_view utf8, std::wstring &out);
std::wstring utf8ToWide(std::string_view utf8);

// Converts the whole text; a value that is no Unicode scalar (a lone surrogate, above U+10FFFF) gives
// U+FFFD. A high surrogate directly followed by a low one (UTF-16 in a wstring) is joined into one
// character. The output is cleared first. Returns false when something had to be replaced.
bool wideToUtf8(std::wstring_view wide, std::string &out);
std::string wideToUtf8(std::wstring_view wide);

// A copy of NUL-terminated wide text; empty for null.
std::wstring toWideString(const wchar_t *text);

// --- "ANSI" text ----------------------------------------------------------------------------------
// Narrow interfaces and INI files use the ANSI code page on other systems; here that is UTF-8, so these
// only convert from wide text or repair ill-formed bytes. They never throw for bad input.

std::string toAnsiString(std::wstring_view wide);
std::string toAnsiString(std::string_view utf8);
std::string fromAnsiString(std::string_view ansi);

// --- UTF-16 for formats that fix UTF-16 bytes ------------------------------------------------------

std::u16string utf8ToUtf16(std::string_view utf8);
// Lone surrogates give U+FFFD; returns false when something had to be replaced.
bool utf16ToUtf8(std::u16string_view utf16, std::string &out);
std::string utf16ToUtf8(std::u16string_view utf16);

// UTF-16 little-endian bytes, whatever the machine's byte order. No byte-order mark is written or
// expected; an odd trailing byte reads as U+FFFD.
std::string toUtf16LeBytes(std::u16string_view utf16);
std::u16string fromUtf16LeBytes(std::string_view bytes);
std::string utf8ToUtf16LeBytes(std::string_view utf8);
std::string utf16LeBytesToUtf8(std::string_view bytes);

// --- Named character sets ----------------------------------------------------------------------------

namespace UString {

// Converts bytes in the named character set (an iconv name such as "windows-1251", "ISO-8859-1",
// "UTF-8") into valid UTF-8 in out. A byte sequence that is invalid in that character set becomes U+FFFD
// and the conversion goes on after it. Returns false, and leaves out as it was, only when the name is
// unknown (or empty, or carries iconv "//" modifiers).
bool convert(std::string_view text, std::string &out, std::string_view charset);

// True when a converter for the name can be had.
bool isKnownCharset(std::string_view charset);

} // namespace UString

// --- Markup ---------------------------------------------------------------------------------------------

// Replaces the text by its content without markup tags: a run of tags between two pieces of text becomes
// one blank, tags at the start or end leave nothing. A stray ">" drops text until as many "<" balance it.
void stripMarkupTags(std::string &text);
