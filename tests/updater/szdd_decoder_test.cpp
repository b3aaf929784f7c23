/*
 * Checks the SZDD expander against the test encoder. Each sample must round-trip both with matches
 * and as literals only. Data without a usable SZDD header must pass through unchanged. Truncated
 * or inconsistent packed data must yield no value, except that a declared length shorter than the
 * data cuts the output at that length.
 */
#include "tests/updater/szdd_encoder.h"
#include "updater/szdd_decoder.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

using test::randomBytes;

TEST(SzddDecoder, ExpandsWhatTheEncoderPacked)
{
    struct Case {
        const char *name;
        std::string data;
    };
    // The literal is split so that the hex escape ends after 7f; otherwise the following E, a hex
    // digit, would be read as part of the escape.
    std::string program = "\x7f"
                          "ELF";
    for (int i = 0; i < 300; ++i)
        program += "section " + std::to_string(i % 17) + " of the program text; ";
    const Case cases[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"leading blanks match the initial window", "        indented text"},
        {"a run overlapping its own output", std::string(1000, 'a')},
        {"repetitive text", program},
        {"binary noise", randomBytes(5000, 7, 256)},
        {"longer than the window, few symbols", randomBytes(20000, 3, 4)},
    };
    for (const auto &c : cases) {
        // Every sample is also packed as literals only, so the literal path is checked apart from
        // the match path.
        for (bool literalOnly : {false, true}) {
            const std::string packed = test::szddCompress(c.data, literalOnly);
            ASSERT_TRUE(SzddDecoder::isSzdd(packed)) << c.name;
            const auto expanded = SzddDecoder::expand(packed);
            ASSERT_TRUE(expanded.has_value()) << c.name << (literalOnly ? " (literals)" : "");
            EXPECT_EQ(*expanded, c.data) << c.name << (literalOnly ? " (literals)" : "");
        }
    }
    // The encoder really made matches, so the match path is what was tested.
    EXPECT_LT(test::szddCompress(program).size(), program.size() / 4);
}

TEST(SzddDecoder, PassesOtherDataThroughUnchanged)
{
    for (const std::string &data :
         {std::string(), std::string("plain text"), std::string("SZDD but no header"),
          std::string("SZDD\x88\xF0\x27\x33"
                      "B_\x01\0\0\0x",
                      15)})
        EXPECT_EQ(SzddDecoder::expand(data), data);
}

TEST(SzddDecoder, RefusesDamagedData)
{
    const std::string data = "some text that repeats, some text that repeats, some text that repeats";
    const std::string packed = test::szddCompress(data);
    struct Case {
        const char *name;
        std::string bytes;
    };
    std::string longer = packed;
    // The declared length starts at offset 10, little-endian. The data are 70 bytes, so 75 fits in
    // that first byte, and the higher bytes stay zero.
    longer[10] = char(data.size() + 5); // declares more than the data hold
    std::string cutMatch = packed;
    cutMatch.pop_back(); // the stream ends inside a match reference (the last token is a match)
    const Case cases[] = {
        {"cut short", packed.substr(0, packed.size() - 10)},
        {"declared length too long", longer},
        {"header only with a length", packed.substr(0, 14)},
        {"half a match reference", cutMatch},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(SzddDecoder::expand(c.bytes).has_value()) << c.name;
    // A declared length that is too short stops the output there.
    std::string shorter = packed;
    // 70 - 5 = 65: the expander stops after 65 bytes and returns them rather than failing.
    shorter[10] = char(data.size() - 5);
    EXPECT_EQ(SzddDecoder::expand(shorter), data.substr(0, data.size() - 5));
}

} // namespace
} // namespace updater
