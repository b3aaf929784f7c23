/*
 * Encodes bytes to base64 three at a time, ending full lines with CR LF. Decodes by gathering four
 * alphabet values per group and turning them into up to three bytes through appendGroup. The
 * decoder keeps a count of the input consumed, so a caller can resume after the last whole group
 * or after the closing "=".
 */
#include "foundation/base64.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 72;

// The value of an alphabet character, or -1 for a character that decoding skips.
int sextet(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '.')
        return 0;
    return -1;
}

// Reassembles the 24 bits of four values into three bytes and appends the first `bytes` of them;
// in a short group, the zeroed values supply the missing low bits.
void appendGroup(const std::array<int, 4> &q, std::size_t bytes, std::string &out)
{
    const unsigned char b[3] = {
        static_cast<unsigned char>(q[0] * 4 + q[1] / 16),
        static_cast<unsigned char>((q[1] & 15) * 16 + q[2] / 4),
        static_cast<unsigned char>((q[2] & 3) * 64 + q[3]),
    };
    out.append(reinterpret_cast<const char *>(b), bytes);
}

} // namespace

void base64Encode(const void *bytes, std::size_t count, std::string &out)
{
    const auto *in = static_cast<const unsigned char *>(bytes);
    // Four characters per started group, plus a CR LF for every 54 input bytes, which is one
    // 72-character line.
    out.reserve(out.size() + (count + 2) / 3 * 4 + count / 54 * 2);
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < count; i += 3) {
        if (onLine >= kLineLength) {
            out += "\r\n";
            onLine = 0;
        }
        // n is the byte count of this group, 1 to 3; missing bytes count as zero and their
        // characters become "=". Example: "Ma" gives 0x4D6100 and encodes as "TWE=".
        const std::size_t n = count - i < 3 ? count - i : 3;
        const std::uint32_t group = (in[i] << 16) | (n > 1 ? in[i + 1] << 8 : 0) | (n > 2 ? in[i + 2] : 0);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[group & 63] : '=';
        onLine += 4;
    }
}

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    base64Encode(bytes.data(), bytes.size(), out);
    return out;
}

int base64Decode(const char *text, std::size_t *length, std::string &out)
{
    if (text == nullptr || length == nullptr)
        return kBase64NullArgument;
    out.clear();
    const std::size_t available = *length;
    std::size_t consumed = 0;
    int status = kBase64NoEnd;
    std::array<int, 4> group{};
    std::size_t filled = 0;

    for (std::size_t i = 0; i < available; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            // An "=" before any value of a group ends the loop with NoEnd and consumes nothing
            // further.
            if (filled == 0)
                break;
            // One or two values give one byte, three give two. A single value lacks the low two bits of
            // its byte; they are taken as zero.
            const std::size_t bytes = filled == 3 ? 2 : 1;
            for (std::size_t k = filled; k < 4; ++k)
                group[k] = 0;
            appendGroup(group, bytes, out);
            consumed = i + 1;
            status = kBase64Ended;
            break;
        }
        const int value = sextet(c);
        if (value < 0) {
            // A skipped character between groups counts as consumed; inside a group it does not,
            // so consumed stays at the end of the last whole group.
            if (filled == 0)
                consumed = i + 1;
            continue;
        }
        group[filled++] = value;
        if (filled == 4) {
            appendGroup(group, 3, out);
            filled = 0;
            consumed = i + 1;
        }
    }
    *length = consumed;
    return status;
}

int base64Decode(std::string_view text, std::string &out)
{
    std::size_t length = text.size();
    // An empty view may carry a null data pointer, which the other overload rejects; an empty
    // literal makes it decode to nothing with NoEnd.
    return base64Decode(text.empty() ? "" : text.data(), &length, out);
}
