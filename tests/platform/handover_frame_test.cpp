/*
 * Tests encodeHandover and decodeHandover, which carry a UTF-16 argument and an activation token
 * in one frame. rawFrame builds the layout the cases rely on: four magic bytes, a little-endian
 * 16-bit version, two zero bytes, little-endian 32-bit byte counts for the text and the token,
 * then UTF-16LE text and a NUL-terminated token. That gives a 16-byte header. The table of broken
 * frames checks that each fault is reported with its own status. The last test checks that a
 * header alone is enough to learn the size of the whole frame.
 */
#include "platform/handover_frame.h"

#include <gtest/gtest.h>

namespace zandrel::platform {
namespace {

// The lowest byte comes first, so 6 becomes the bytes 06 00 00 00.
std::string le32(std::uint32_t value)
{
    std::string out;
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// A frame put together by hand, so that the cases below can break one field at a time.
std::string rawFrame(std::string_view magic, std::uint16_t version, std::string_view text,
                     std::string_view token, std::uint32_t textBytes, std::uint32_t tokenBytes)
{
    std::string frame(magic);
    frame.push_back(static_cast<char>(version & 0xFF));
    frame.push_back(static_cast<char>(version >> 8));
    frame.append(2, '\0');
    // The counts are passed apart from the bytes, so a case can claim a length that the following
    // bytes do not match.
    frame += le32(textBytes);
    frame += le32(tokenBytes);
    frame.append(text);
    frame.append(token);
    return frame;
}

// "ab" in UTF-16LE with its terminator.
const std::string kAb("a\0b\0\0\0", 6);

TEST(HandoverFrame, RoundTripsArgumentAndToken)
{
    // The argument holds non-ASCII characters and a character outside the BMP, written as a
    // surrogate pair, so every UTF-16 unit must survive unchanged.
    Handover sent{u"feed:https://example.org/r\u00e9sum\u00e9?a=1&b=\U0001F600", "startup_id-123_TIME456"};
    HandoverDecodeResult got = decodeHandover(encodeHandover(sent));
    ASSERT_EQ(got.status, HandoverDecodeStatus::Ok);
    EXPECT_EQ(got.handover.argument, sent.argument);
    EXPECT_EQ(got.handover.activationToken, sent.activationToken);

    // Even an empty handover decodes Ok. A zero text length is refused below, so the encoder must
    // still write at least the text terminator.
    HandoverDecodeResult empty = decodeHandover(encodeHandover({}));
    ASSERT_EQ(empty.status, HandoverDecodeStatus::Ok);
    EXPECT_TRUE(empty.handover.argument.empty());
    EXPECT_TRUE(empty.handover.activationToken.empty());
}

TEST(HandoverFrame, EncoderCutsOverlongTextAndDropsBadTokens)
{
    // The cap counts bytes and each unit is two bytes, so this text is twice the cap.
    std::u16string huge(kHandoverMaxTextBytes, u'x');
    huge[kHandoverMaxTextBytes / 2 - 2] = u'\xD83D'; // a high surrogate right at the cut
    HandoverDecodeResult got = decodeHandover(encodeHandover({huge, "bad token\n"}));
    ASSERT_EQ(got.status, HandoverDecodeStatus::Ok);
    // The kept text ends just before the planted high surrogate, so the cut never leaves half a
    // pair in the frame.
    EXPECT_EQ(got.handover.argument, std::u16string(kHandoverMaxTextBytes / 2 - 2, u'x'));
    // A token with a space and a line break is dropped by the encoder instead of failing the whole
    // encode.
    EXPECT_TRUE(got.handover.activationToken.empty());
}

TEST(HandoverFrame, RefusesBrokenFrames)
{
    struct Case {
        const char *what;
        std::string bytes;
        HandoverDecodeStatus status;
    };
    // Text is 6 bytes ("ab" plus its terminator) and the token is 4 bytes ("tok" plus NUL), so the
    // frame is 16 + 6 + 4 = 26 bytes. The cuts below leave 10 and 21 bytes.
    std::string good = rawFrame("ZHO3", 1, kAb, std::string("tok\0", 4), 6, 4);
    // "length near 4 GiB" must give TooLong rather than Incomplete, so the caps are checked before
    // any wait for more bytes. A zero text length counts as OddLength because the text must hold
    // at least its terminator.
    const Case cases[] = {
        {"good frame", good, HandoverDecodeStatus::Ok},
        {"header cut short", good.substr(0, 10), HandoverDecodeStatus::Incomplete},
        {"text cut short", good.substr(0, good.size() - 5), HandoverDecodeStatus::Incomplete},
        {"empty", "", HandoverDecodeStatus::Incomplete},
        {"other magic", rawFrame("HTTP", 1, kAb, "", 6, 0), HandoverDecodeStatus::BadMagic},
        {"wrong version", rawFrame("ZHO3", 2, kAb, "", 6, 0), HandoverDecodeStatus::BadVersion},
        {"text over the cap", rawFrame("ZHO3", 1, "", "", kHandoverMaxTextBytes + 2, 0),
         HandoverDecodeStatus::TooLong},
        {"token over the cap", rawFrame("ZHO3", 1, kAb, "", 6, kHandoverMaxTokenBytes + 1),
         HandoverDecodeStatus::TooLong},
        {"length near 4 GiB", rawFrame("ZHO3", 1, "", "", 0xFFFFFFFE, 0), HandoverDecodeStatus::TooLong},
        {"odd length", rawFrame("ZHO3", 1, std::string("a\0\0", 3), "", 3, 0),
         HandoverDecodeStatus::OddLength},
        {"no text at all", rawFrame("ZHO3", 1, "", "", 0, 0), HandoverDecodeStatus::OddLength},
        {"missing terminator", rawFrame("ZHO3", 1, std::string("a\0b\0", 4), "", 4, 0),
         HandoverDecodeStatus::MissingTerminator},
        {"token without terminator", rawFrame("ZHO3", 1, kAb, "tok", 6, 3),
         HandoverDecodeStatus::MissingTerminator},
        {"token with a line break", rawFrame("ZHO3", 1, kAb, std::string("t\nk\0", 4), 6, 4),
         HandoverDecodeStatus::BadToken},
        {"bytes after the frame", good + "x", HandoverDecodeStatus::TrailingBytes},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeHandover(c.bytes).status, c.status) << c.what;
}

TEST(HandoverFrame, TextEndsAtItsFirstNulAndKeepsLoneSurrogatesForTheReceiverToRepair)
{
    // This is "a", NUL, "b", NUL in UTF-16LE. Decoding stops at the first NUL unit, so "b" is
    // dropped without any error.
    std::string text("a\0\0\0b\0\0\0", 8);
    HandoverDecodeResult nul = decodeHandover(rawFrame("ZHO3", 1, text, "", 8, 0));
    ASSERT_EQ(nul.status, HandoverDecodeStatus::Ok);
    EXPECT_EQ(nul.handover.argument, u"a");

    // The bytes 00 D8 form the unit 0xD800, a high surrogate with no low half, followed by the
    // terminator.
    std::string lone("\x00\xD8\0\0", 4);
    HandoverDecodeResult surrogate = decodeHandover(rawFrame("ZHO3", 1, lone, "", 4, 0));
    ASSERT_EQ(surrogate.status, HandoverDecodeStatus::Ok);
    EXPECT_EQ(surrogate.handover.argument, std::u16string(1, u'\xD800'));
}

TEST(HandoverFrame, IncompleteHeaderTellsTheFrameSize)
{
    std::string good = encodeHandover({u"ab", ""});
    // Given only the header, the decoder reads its counts and reports the full frame size, so a
    // reader knows how many bytes to wait for.
    HandoverDecodeResult partial = decodeHandover(std::string_view(good).substr(0, kHandoverHeaderSize));
    EXPECT_EQ(partial.status, HandoverDecodeStatus::Incomplete);
    EXPECT_EQ(partial.frameSize, good.size());
}

} // namespace
} // namespace zandrel::platform
