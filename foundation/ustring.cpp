/*
 * Converts text between UTF-8, wide (UTF-32) strings, UTF-16 and named character sets, replacing
 * every ill-formed piece of input with U+FFFD. One decoder, decodeUtf8, drives validation, repair,
 * counting, truncation and the conversions to wide and UTF-16 text, and appendUtf8 writes code
 * points back. UString::convert passes other character sets to iconv through a class that owns the
 * descriptor, steps over invalid input by the encoding's unit size and flushes any shift state at
 * the end. stripMarkupTags stands apart: it tracks angle-bracket depth with a counter. No state is
 * shared between calls.
 */
#include "foundation/ustring.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

// utf8ToWide stores each decoded code point straight into a wchar_t, which needs 32 bits to hold
// values above U+FFFF.
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// One decoded character; when wellFormed is false, codePoint is always kReplacement.
struct Decoded {
    char32_t codePoint;
    bool wellFormed;
};

// Decodes one character at p (p < end) after the table of well-formed UTF-8 byte sequences. A
// well-formed sequence is consumed whole; otherwise the maximal subpart that could still have begun a
// well-formed sequence is consumed (at least one byte) and reported as one replacement character. So an
// overlong C0 80 gives two replacements and a truncated E2 82 at the end gives one.
Decoded decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char lead = *p++;
    if (lead < 0x80)
        return {lead, true};

    // low and high bound the next continuation byte; only the first one is narrowed by the lead
    // byte, and the loop resets them to 80..BF after it.
    int continuations = 0;
    unsigned char low = 0x80, high = 0xBF;
    char32_t value = 0;
    // C0 and C1 are never valid leads, because they could only encode overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0F;
        // Worked example: E2 82 AC gives value 2, then (2 << 6) | 0x02 = 0x82, then (0x82 << 6) |
        // 0x2C = 0x20AC, the euro sign.
        if (lead == 0xE0)
            low = 0xA0; // below: overlong
        else if (lead == 0xED)
            high = 0x9F; // above: encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // below: overlong
        else if (lead == 0xF4)
            high = 0x8F; // above: beyond U+10FFFF
    } else {
        // A stray continuation byte (80..BF) or a byte F5..FF consumes exactly one byte.
        return {kReplacement, false};
    }

    for (int i = 0; i < continuations; ++i) {
        // The offending byte is left unconsumed, so the next call can decode it as the start of a
        // new sequence; this is what yields the maximal subpart.
        if (p == end || *p < low || *p > high)
            return {kReplacement, false};
        value = (value << 6) | (*p & 0x3F);
        ++p;
        low = 0x80;
        high = 0xBF;
    }
    return {value, true};
}

// Excludes surrogates and anything past U+10FFFF; only wideToUtf8 uses this, because the decoder
// already cannot produce such values.
bool isScalarValue(char32_t c)
{
    return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

// Calls f(codePoint) for each character of the UTF-8 text; returns false when any ill-formed
// subsequence was met (and passed to f as U+FFFD).
template <typename F> bool forEachCodePoint(std::string_view utf8, F f)
{
    auto p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto end = p + utf8.size();
    bool clean = true;
    while (p < end) {
        const Decoded d = decodeUtf8(p, end);
        // clean only ever changes from true to false, yet every character, good or bad, still
        // reaches f.
        clean = clean && d.wellFormed;
        f(d.codePoint);
    }
    return clean;
}

// Example: U+1F600 minus 0x10000 is 0xF600, which gives 0xD800 | 0x3D = D83D and 0xDC00 | 0x200 =
// DE00.
void appendUtf16(std::u16string &out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// Owns one iconv conversion descriptor.
class IconvConverter {
public:
    // iconv_open takes the target name first; a failed open leaves (iconv_t)-1, which valid()
    // checks and the destructor refuses to close.
    IconvConverter(const std::string &to, const std::string &from) : cd_(iconv_open(to.c_str(), from.c_str()))
    {
    }
    ~IconvConverter()
    {
        if (valid())
            iconv_close(cd_);
    }
    IconvConverter(const IconvConverter &) = delete;
    IconvConverter &operator=(const IconvConverter &) = delete;

    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool startsWithIgnoreCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && equalsIgnoreCase(s.substr(0, prefix.size()), prefix);
}

// A name as a page or a feed declares it: no empty name (iconv would take the locale's character set),
// no "//TRANSLIT" or "//IGNORE" modifiers, nothing but printable ASCII.
bool isPlainCharsetName(std::string_view name)
{
    // Rejecting "/" excludes iconv suffixes such as "//TRANSLIT"; the bound of 64 and the
    // printable check keep out names that no declaration could carry.
    if (name.empty() || name.size() > 64 || name.find('/') != std::string_view::npos)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Bytes to skip over an invalid sequence, so that text in a two- or four-byte encoding stays aligned.
std::size_t unitSize(std::string_view charset)
{
    // Matches by prefix, so "UTF-16LE" and "UCS-2BE" also count as two-byte encodings.
    if (startsWithIgnoreCase(charset, "UTF-16") || startsWithIgnoreCase(charset, "UTF16") ||
        startsWithIgnoreCase(charset, "UCS-2") || startsWithIgnoreCase(charset, "UCS2"))
        return 2;
    if (startsWithIgnoreCase(charset, "UTF-32") || startsWithIgnoreCase(charset, "UTF32") ||
        startsWithIgnoreCase(charset, "UCS-4") || startsWithIgnoreCase(charset, "UCS4"))
        return 4;
    return 1;
}

} // namespace

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes)
{
    auto p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time: most text from feeds is ASCII.
        if (end - p >= 8) {
            // memcpy avoids an unaligned read; the mask tests the top bit of all eight bytes at
            // once.
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Only sequences that start with a non-ASCII byte reach the full decoder, which advances p
        // past what it reads.
        if (!decodeUtf8(p, end).wellFormed)
            return false;
    }
    return true;
}

std::string makeValidUtf8(std::string_view bytes)
{
    // The common valid case costs one scan and a copy, with no decoding.
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Replacements can make the output longer: one stray byte becomes three bytes of U+FFFD.
    out.reserve(bytes.size() + 8);
    forEachCodePoint(bytes, [&out](char32_t c) { appendUtf8(out, c); });
    return out;
}

bool sanitizeUtf8(std::string &text)
{
    if (isValidUtf8(text))
        return true;
    text = makeValidUtf8(text);
    return false;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    forEachCodePoint(text, [&count](char32_t) { ++count; });
    return count;
}

std::string truncateUtf8(std::string_view text, std::size_t maxChars)
{
    auto p = reinterpret_cast<const unsigned char *>(text.data());
    const auto begin = p;
    const auto end = p + text.size();
    bool clean = true;
    // Each ill-formed subsequence counts as one character here, matching utf8Length.
    for (std::size_t n = 0; n < maxChars && p < end; ++n)
        clean = decodeUtf8(p, end).wellFormed && clean;
    const std::string_view head = text.substr(0, static_cast<std::size_t>(p - begin));
    // Example: "a\xC3" with maxChars 2 keeps both bytes as its head, finds the truncated sequence
    // and returns "a" followed by U+FFFD.
    return clean ? std::string(head) : makeValidUtf8(head);
}

bool utf8ToWide(std::string_view utf8, std::wstring &out)
{
    out.clear();
    out.reserve(utf8.size());
    // The output is complete even when the function returns false.
    return forEachCodePoint(utf8, [&out](char32_t c) { out += static_cast<wchar_t>(c); });
}

std::wstring utf8ToWide(std::string_view utf8)
{
    std::wstring out;
    utf8ToWide(utf8, out);
    return out;
}

bool wideToUtf8(std::wstring_view wide, std::string &out)
{
    out.clear();
    out.reserve(wide.size());
    bool clean = true;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        auto c = static_cast<char32_t>(wide[i]);
        // A pair is joined only when the low surrogate directly follows the high one; otherwise
        // each half fails isScalarValue below and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            const auto next = static_cast<char32_t>(wide[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                c = (((c & 0x3FF) << 10) | (next & 0x3FF)) + 0x10000;
                ++i;
            }
        }
        if (!isScalarValue(c)) {
            c = kReplacement;
            clean = false;
        }
        appendUtf8(out, c);
    }
    return clean;
}

std::string wideToUtf8(std::wstring_view wide)
{
    std::string out;
    wideToUtf8(wide, out);
    return out;
}

std::wstring toWideString(const wchar_t *text)
{
    // A null pointer gives an empty string, not a crash.
    return text ? std::wstring(text) : std::wstring();
}

std::string toAnsiString(std::wstring_view wide)
{
    return wideToUtf8(wide);
}

std::string toAnsiString(std::string_view utf8)
{
    return makeValidUtf8(utf8);
}

std::string fromAnsiString(std::string_view ansi)
{
    return makeValidUtf8(ansi);
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&out](char32_t c) { appendUtf16(out, c); });
    return out;
}

bool utf16ToUtf8(std::u16string_view utf16, std::string &out)
{
    out.clear();
    out.reserve(utf16.size());
    bool clean = true;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // A high surrogate without a following low one, or a low surrogate on its own, becomes
        // U+FFFD; a high surrogate followed by a low one consumes both units.
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool pair =
                c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF;
            if (pair) {
                c = (((c & 0x3FF) << 10) | (utf16[i + 1] & 0x3FF)) + 0x10000;
                ++i;
            } else {
                c = kReplacement;
                clean = false;
            }
        }
        appendUtf8(out, c);
    }
    return clean;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    utf16ToUtf8(utf16, out);
    return out;
}

std::string toUtf16LeBytes(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size() * 2);
    for (char16_t u : utf16) {
        // The low byte comes first, whatever byte order the machine uses.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::u16string fromUtf16LeBytes(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<char16_t>(lo | (hi << 8));
    }
    // Only one byte can be left over; it becomes a single U+FFFD unit.
    if (i < bytes.size())
        out += static_cast<char16_t>(kReplacement);
    return out;
}

std::string utf8ToUtf16LeBytes(std::string_view utf8)
{
    return toUtf16LeBytes(utf8ToUtf16(utf8));
}

std::string utf16LeBytesToUtf8(std::string_view bytes)
{
    return utf16ToUtf8(fromUtf16LeBytes(bytes));
}

namespace UString {

bool isKnownCharset(std::string_view charset)
{
    if (!isPlainCharsetName(charset))
        return false;
    // Opens a converter for a real test and releases it at once; the name check first keeps an
    // empty name from meaning the locale's character set.
    return IconvConverter("UTF-8", std::string(charset)).valid();
}

bool convert(std::string_view text, std::string &out, std::string_view charset)
{
    if (!isPlainCharsetName(charset))
        return false;
    // UTF-8 input needs no iconv: repairing it gives the same result and cannot fail.
    if (equalsIgnoreCase(charset, "UTF-8") || equalsIgnoreCase(charset, "UTF8")) {
        out = makeValidUtf8(text);
        return true;
    }

    IconvConverter converter("UTF-8", std::string(charset));
    if (!converter.valid())
        return false;

    // The number of bytes to skip after EILSEQ, so that two- and four-byte encodings keep their
    // alignment.
    const std::size_t skip = unitSize(charset);
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    char buffer[4096];
    auto *in = const_cast<char *>(text.data()); // iconv's interface is not const-correct; it only reads
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
        char *o = buffer;
        std::size_t oLeft = sizeof buffer;
        // errno is saved straight after the call, before append can change it; whatever iconv
        // produced before stopping is kept in every case.
        const std::size_t rc = iconv(converter.get(), &in, &inLeft, &o, &oLeft);
        const int error = errno;
        result.append(buffer, static_cast<std::size_t>(o - buffer));
        // Success means all input was converted.
        if (rc != static_cast<std::size_t>(-1))
            break;
        // E2BIG only means the buffer is full; the loop drains it and carries on from where iconv
        // stopped.
        if (error == E2BIG)
            continue;
        // An invalid sequence (EILSEQ) is replaced and passed over; a sequence cut off by the end of the
        // text (EINVAL) is replaced and ends the text.
        result += kReplacementUtf8;
        if (error != EILSEQ)
            break;
        // min keeps the skip within the remaining input when fewer bytes than one unit are left.
        const std::size_t n = std::min(skip, inLeft);
        in += n;
        inLeft -= n;
    }
    // Return a stateful encoding to its initial shift state.
    char *o = buffer;
    std::size_t oLeft = sizeof buffer;
    // Null input asks iconv to write the bytes that return a stateful encoding to its initial
    // state; this runs after the conversion loop ends for any reason.
    iconv(converter.get(), nullptr, nullptr, &o, &oLeft);
    result.append(buffer, static_cast<std::size_t>(o - buffer));

    out = std::move(result);
    return true;
}

} // namespace UString

void stripMarkupTags(std::string &text)
{
    // depth counts open "<" not yet closed; afterTag records that a tag came since the last text
    // byte.
    int depth = 0;
    bool afterTag = false;
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '<') {
            ++depth;
            afterTag = true;
        } else if (c == '>') {
            // depth can go below zero, and then text is dropped until enough "<" bring it back to
            // zero.
            --depth;
        } else if (depth == 0) {
            // One blank at most stands for a run of tags, and none is added at the start or after
            // a blank already there; example "a<b>c" gives "a c".
            if (afterTag && !result.empty() && result.back() != ' ')
                result += ' ';
            afterTag = false;
            result += c;
        }
    }
    text = std::move(result);
}
