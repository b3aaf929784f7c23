#include "tests/updater/szdd_encoder.h"
#include "updater/package.h"
#include "updater/szdd_decoder.h"
#include "updater/szdd_encoder.h"

#include <gtest/gtest.h>

#include <string>

namespace updater {
namespace {

using test::randomBytes;

// What the publisher packs, the updater expands to the same bytes: matches at every distance up to the
// whole window, runs that overlap their own output, data far longer than the window.
TEST(SzddEncoder, WhatItPacksTheUpdaterExpandsUnchanged)
{
    struct Case {
        const char *name;
        std::string data;
        bool shrinks;
    };
    std::string program = "\x7f"
                          "ELF";
    for (int i = 0; i < 20000; ++i)
        program += "section " + std::to_string(i % 17) + " of the program text; ";
    // The same 4096 bytes twice: each match reaches back exactly one window.
    const std::string block = randomBytes(4096, 11, 256);
    const Case cases[] = {
        {"empty", "", false},
        {"one byte", "x", false},
        {"a run overlapping its own output", std::string(100000, 'a'), true},
        {"repetitive text, a megabyte", program, true},
        {"binary noise", randomBytes(50000, 7, 256), false},
        {"few symbols, longer than the window", randomBytes(200000, 3, 4), true},
        {"a repeat exactly one window back", block + block, true},
        {"a repeat just over one window back", block + "x" + block, false},
    };
    for (const Case &c : cases) {
        const std::optional<std::string> packed = szddPack(c.data, 't');
        ASSERT_TRUE(packed) << c.name;
        ASSERT_TRUE(SzddDecoder::isSzdd(*packed)) << c.name;
        EXPECT_EQ((*packed)[9], 't') << c.name << ": the replaced character is in the header";
        const std::optional<std::string> expanded = SzddDecoder::expand(*packed);
        ASSERT_TRUE(expanded) << c.name;
        EXPECT_EQ(*expanded, c.data) << c.name;
        if (c.shrinks) {
            EXPECT_LT(packed->size(), c.data.size() * 3 / 4) << c.name;
        }
    }
}

// The published name makes the updater expand the download: it ends in "_" and differs from the name.
TEST(SzddEncoder, PackedNamesAreTheOnesTheUpdaterExpands)
{
    struct Case {
        const char *name;
        const char *packed;
    };
    for (const Case &c : {Case{"readme.txt", "readme.tx_"}, Case{"zandrel3", "zandrel_"},
                          Case{"sub/tool.so", "sub/tool.s_"}, Case{"odd_", "odd__"}, Case{"a", "_"}}) {
        EXPECT_EQ(packedName(c.name), c.packed) << c.name;
        const FileEntry entry(std::string(c.name) + "," + c.packed + ",1");
        EXPECT_EQ(entry.compression, CompressionLz) << c.name;
    }
    EXPECT_EQ(packedName(""), "");
}

} // namespace
} // namespace updater
