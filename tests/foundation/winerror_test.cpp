/*
 * Checks winerror, an exception carrying an error code and a description. what() joins the
 * description and the system text for the code with ": " and leaves out whichever part is empty.
 * The constructors without a code take errno at construction.
 */
#include "foundation/winerror.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>
#include <exception>
#include <string>

namespace zandrel {
namespace {

struct WinerrorCase {
    const char *name;
    int code;
    std::string text;
    std::string expected;
};

// Keeps the case's name, not its bytes, in the test listing.
void PrintTo(const WinerrorCase &c, std::ostream *os)
{
    *os << c.name;
}

class WinerrorText : public testing::TestWithParam<WinerrorCase> {};

TEST_P(WinerrorText, JoinsDescriptionAndSystemText)
{
    const WinerrorCase &c = GetParam();
    const winerror error(c.code, c.text);
    EXPECT_EQ(error.what(), c.expected);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.text(), c.text);
}

// An unknown code contributes no system text, so what() is the description alone, or empty.
INSTANTIATE_TEST_SUITE_P(Codes, WinerrorText,
                         testing::Values(WinerrorCase{"DescriptionAndKnownCode", ENOENT, "Opening icon",
                                                      "Opening icon: No such file or directory"},
                                         WinerrorCase{"KnownCodeAlone", EACCES, "", "Permission denied"},
                                         WinerrorCase{"UnknownCodeAlone", 12345, "", ""},
                                         WinerrorCase{"UnknownCodeKeepsDescription", -7,
                                                      "Creating bitmap failed", "Creating bitmap failed"}),
                         [](const testing::TestParamInfo<WinerrorCase> &info) { return info.param.name; });

TEST(Winerror, FormsWithoutCodeTakeErrnoAtConstruction)
{
    errno = EBADF;
    const winerror plain;
    errno = ENOTDIR;
    const winerror described("Reading folder");
    errno = EEXIST;
    const winerror fromCText(static_cast<const char *>("Making folder"));
    // errno is changed between constructions and cleared at the end, so the checks prove each
    // object kept the value current when it was built, not when what() is read.
    errno = 0;

    EXPECT_EQ(plain.code(), EBADF);
    EXPECT_STREQ(plain.what(), "Bad file descriptor");
    EXPECT_EQ(described.code(), ENOTDIR);
    EXPECT_STREQ(described.what(), "Reading folder: Not a directory");
    EXPECT_STREQ(fromCText.what(), "Making folder: File exists");
}

TEST(Winerror, CopyKeepsItsOwnMessage)
{
    std::exception_ptr thrown;
    try {
        throw winerror(EIO, "Writing cache");
    } catch (...) {
        // current_exception may hold a copy of the thrown object, so the message must travel with
        // that copy.
        thrown = std::current_exception();
    }
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Writing cache: Input/output error");
    }
}

} // namespace
} // namespace zandrel
