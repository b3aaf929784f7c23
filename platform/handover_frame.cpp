/*
 * Encodes and decodes a hand-over frame: a magic tag, a version, a zero field, then the text and
 * token byte counts, all little-endian. After the header comes the argument as little-endian
 * UTF-16 ending in a zero unit, then an optional token of printable ASCII ending in a zero byte.
 * encodeHandover shortens an argument that is too long and drops a token that is not valid.
 * decodeHandover checks a buffer step by step, returns the first problem it finds as a status, and
 * sets frameSize once the header is readable. describeHandoverStatus turns a status into text for
 * the log.
 */
#include "platform/handover_frame.h"

#include <algorithm>

namespace zandrel::platform {

namespace {

constexpr std::string_view kMagic = "ZHO3";

void putLe16(std::string &out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void putLe32(std::string &out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint32_t getLe(std::string_view bytes, std::size_t offset, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    return value;
}

bool isTokenByte(char c)
{
    return c > 0x20 && c < 0x7F;
}

bool isValidToken(std::string_view token)
{
    // The size check counts the terminating zero byte; allowed bytes are printable ASCII, without
    // the space.
    return token.size() + 1 <= kHandoverMaxTokenBytes && std::all_of(token.begin(), token.end(), isTokenByte);
}

std::u16string readArgument(std::string_view bytes)
{
    std::u16string text;
    // A trailing odd byte is ignored, and the first zero unit ends the text, so an embedded zero
    // cuts the argument short.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(getLe(bytes, i, 2));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

} // namespace

std::string encodeHandover(const Handover &handover)
{
    std::u16string_view text = handover.argument;
    // One unit is kept back for the terminator.
    std::size_t maxUnits = kHandoverMaxTextBytes / 2 - 1;
    if (text.size() > maxUnits) {
        text = text.substr(0, maxUnits);
        // Never end on the first half of a surrogate pair.
        if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
            text.remove_suffix(1);
    }
    std::string_view token;
    // A token that is not valid is left out, and the frame is still sent without it.
    if (isValidToken(handover.activationToken))
        token = handover.activationToken;
    // For example, "ab" gives (2 + 1) * 2 = 6 text bytes, and a token "xy" gives 3 token bytes.
    std::uint32_t textBytes = static_cast<std::uint32_t>((text.size() + 1) * 2);
    std::uint32_t tokenBytes = token.empty() ? 0 : static_cast<std::uint32_t>(token.size() + 1);

    std::string frame(kMagic);
    putLe16(frame, kHandoverVersion);
    // The decoder reads this field but never checks it.
    putLe16(frame, 0);
    putLe32(frame, textBytes);
    putLe32(frame, tokenBytes);
    for (char16_t unit : text)
        putLe16(frame, unit);
    putLe16(frame, 0);
    if (tokenBytes != 0) {
        frame.append(token);
        frame.push_back('\0');
    }
    return frame;
}

HandoverDecodeResult decodeHandover(std::string_view bytes)
{
    HandoverDecodeResult result;
    // The magic is tested only once four bytes have come in; a shorter buffer goes on to the
    // length check.
    if (bytes.size() >= kMagic.size() && bytes.substr(0, kMagic.size()) != kMagic) {
        result.status = HandoverDecodeStatus::BadMagic;
        return result;
    }
    // Returning without setting a status leaves the result's default, telling the caller to wait
    // for more bytes.
    if (bytes.size() < kHandoverHeaderSize)
        return result;
    if (getLe(bytes, 4, 2) != kHandoverVersion) {
        result.status = HandoverDecodeStatus::BadVersion;
        return result;
    }
    std::size_t textBytes = getLe(bytes, 8, 4);
    std::size_t tokenBytes = getLe(bytes, 12, 4);
    // The limits are checked before frameSize is computed, so the sum stays within known bounds.
    if (textBytes > kHandoverMaxTextBytes || tokenBytes > kHandoverMaxTokenBytes) {
        result.status = HandoverDecodeStatus::TooLong;
        return result;
    }
    // The text must at least hold its two-byte terminator and must be a whole number of units.
    if (textBytes < 2 || textBytes % 2 != 0) {
        result.status = HandoverDecodeStatus::OddLength;
        return result;
    }
    result.frameSize = kHandoverHeaderSize + textBytes + tokenBytes;
    // frameSize is already set here, so the caller knows how many bytes the whole frame needs.
    if (bytes.size() < result.frameSize)
        return result;
    // The buffer must hold exactly one frame.
    if (bytes.size() > result.frameSize) {
        result.status = HandoverDecodeStatus::TrailingBytes;
        return result;
    }
    std::string_view text = bytes.substr(kHandoverHeaderSize, textBytes);
    std::string_view token = bytes.substr(kHandoverHeaderSize + textBytes, tokenBytes);
    if (getLe(text, textBytes - 2, 2) != 0 || (tokenBytes != 0 && token.back() != '\0')) {
        result.status = HandoverDecodeStatus::MissingTerminator;
        return result;
    }
    if (tokenBytes != 0) {
        token.remove_suffix(1);
        if (!std::all_of(token.begin(), token.end(), isTokenByte)) {
            result.status = HandoverDecodeStatus::BadToken;
            return result;
        }
    }
    result.handover.argument = readArgument(text);
    result.handover.activationToken = std::string(token);
    result.status = HandoverDecodeStatus::Ok;
    return result;
}

const char *describeHandoverStatus(HandoverDecodeStatus status)
{
    switch (status) {
    case HandoverDecodeStatus::Ok:
        return "ok";
    case HandoverDecodeStatus::Incomplete:
        return "incomplete frame";
    case HandoverDecodeStatus::BadMagic:
        return "not a hand-over frame";
    case HandoverDecodeStatus::BadVersion:
        return "unknown frame version";
    case HandoverDecodeStatus::TooLong:
        return "frame over its size limit";
    case HandoverDecodeStatus::OddLength:
        return "argument of odd length";
    case HandoverDecodeStatus::MissingTerminator:
        return "text without its terminator";
    case HandoverDecodeStatus::BadToken:
        return "activation token with bad characters";
    case HandoverDecodeStatus::TrailingBytes:
        return "bytes after the frame";
    }
    return "unknown";
}

} // namespace zandrel::platform
