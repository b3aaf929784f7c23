#pragma once
// The frame in which a second start of the program hands its argument to the first over the instance
// socket. Both ends are the same user's processes, but a socket is outside input all the same: the frame
// carries a magic, a version and two lengths, both capped, and the text must end with its terminator.
//
//   bytes 0-3   "ZHO3"
//   bytes 4-5   version, little-endian (1)
//   bytes 6-7   zero
//   bytes 8-11  length in bytes of the argument: UTF-16LE text with its terminating NUL (even, at least 2)
//   bytes 12-15 length in bytes of the activation token: ASCII with its terminating NUL, or 0 for none
//   then the argument, then the token.
//
// The first instance answers a frame it took with the four bytes "ZOK3" and closes the connection; a frame
// it refuses gets no answer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zandrel::platform {

inline constexpr std::uint16_t kHandoverVersion = 1;
inline constexpr std::size_t kHandoverHeaderSize = 16;
// An argument is an address or a path: 8,192 UTF-16 units is far beyond either.
inline constexpr std::size_t kHandoverMaxTextBytes = 2 * (8192 + 1);
// Desktop startup and activation tokens are short ASCII strings.
inline constexpr std::size_t kHandoverMaxTokenBytes = 512;
inline constexpr std::string_view kHandoverAck = "ZOK3";

struct Handover {
    // The argument as UTF-16 code units, up to (not including) its first NUL.
    std::u16string argument;
    // The desktop's startup (X11) or activation (Wayland) token of the second start; empty when none.
    std::string activationToken;
};

enum class HandoverDecodeStatus {
    Ok,
    // Fewer bytes than the header or the lengths announce: read more, or the peer stopped early.
    Incomplete,
    BadMagic,
    BadVersion,
    // A length over its cap: refused without reading further.
    TooLong,
    // An argument of an odd number of bytes, or of fewer than two.
    OddLength,
    // The argument's last unit or the token's last byte is not NUL.
    MissingTerminator,
    // The token holds a byte outside printable ASCII.
    BadToken,
    // Bytes after the frame.
    TrailingBytes,
};

struct HandoverDecodeResult {
    HandoverDecodeStatus status = HandoverDecodeStatus::Incomplete;
    Handover handover;
    // For Incomplete after a valid header: how many bytes the whole frame has; 0 before the header.
    std::size_t frameSize = 0;
};

// Builds the frame. Text longer than the cap is cut (never past its buffer); a token that is too long or
// not printable ASCII is left out.
std::string encodeHandover(const Handover &handover);

// Reads a frame from the bytes received so far.
HandoverDecodeResult decodeHandover(std::string_view bytes);

// The status as a short text for the log.
const char *describeHandoverStatus(HandoverDecodeStatus status);

} // namespace zandrel::platform
