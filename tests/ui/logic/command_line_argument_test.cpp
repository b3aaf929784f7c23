/*
 * Tests how one command-line argument is classified as nothing, a feed address, an existing local
 * file, or a refusal, and how arguments the locale cannot decode are found. Feed and rss forms are
 * turned into http or https addresses. Relative paths resolve against the given working folder.
 * File URLs count only for an empty host or localhost and are percent-decoded. A refusal always
 * carries a non-empty reason text.
 */
#include "ui/logic/command_line_argument.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using Kind = CommandLineRequest::Kind;

TEST(CommandLineArgument, ClassifiesAddressesFilesAndRefusals)
{
    zandrel::test::TempDir dir;
    // The working folder passed below is dir/sub/.., and relative names are expected back as the
    // plain absolute path of the file in dir.
    zandrel::test::writeFile(dir / "feeds.opml", "<opml/>");
    zandrel::test::writeFile(dir / "with space.qelx", "<x/>");
    std::string existing = (dir / "feeds.opml").string();
    struct Case {
        std::string argument;
        Kind kind;
        std::string text; // for addresses and files
    };
    const Case cases[] = {
        {"", Kind::None, ""},
        {"feed:http://h/x.xml", Kind::Address, "http://h/x.xml"},
        {"feed:https://h/x.xml", Kind::Address, "https://h/x.xml"},
        {"feed://h/x.xml", Kind::Address, "http://h/x.xml"},
        {"rss:http://h/x", Kind::Address, "http://h/x"},
        {"rss://h/x", Kind::Address, "http://h/x"},
        {"https://h/a?b=feed://c", Kind::Address, "https://h/a?b=feed://c"},
        {"javascript:alert(1)", Kind::Refused, ""},
        {"feed:javascript:alert(1)", Kind::Refused, ""},
        {"mailto:a@b", Kind::Refused, ""},
        {existing, Kind::File, existing},
        {"feeds.opml", Kind::File, existing},
        {"./sub/../feeds.opml", Kind::File, existing},
        {"file://" + existing, Kind::File, existing},
        {"file://localhost" + existing, Kind::File, existing},
        {"file://" + (dir / "with%20space.qelx").string(), Kind::File, (dir / "with space.qelx").string()},
        {"file://elsewhere" + existing, Kind::Refused, ""},
        {"file://" + existing + "%00x", Kind::Refused, ""},
        {(dir / "missing.opml").string(), Kind::Refused, ""},
        {"missing.opml", Kind::Refused, ""},
        {dir.path().string(), Kind::Refused, ""},
        {"http://h/" + std::string(kMaxArgumentLength, 'a'), Kind::Refused, ""},
        {existing + "\n", Kind::Refused, ""},
        // Another scheme is never a path, whatever the text resolves to as one.
        {"feed:x/../feeds.opml", Kind::Refused, ""},
        {"feed:x/../../../../../../../../etc/passwd", Kind::Refused, ""},
        {"rss:" + existing, Kind::Refused, ""},
        {"ftp:feeds.opml", Kind::Refused, ""},
        {"./feed:x/../feeds.opml", Kind::File, existing},
    };
    for (const Case &c : cases) {
        CommandLineRequest request = classifyArgument(c.argument, dir.path() / "sub" / "..");
        // Messages are cut to 80 characters because one argument is longer than
        // kMaxArgumentLength.
        EXPECT_EQ(request.kind, c.kind) << c.argument.substr(0, 80);
        if (c.kind == Kind::Address || c.kind == Kind::File) {
            EXPECT_EQ(request.text, c.text) << c.argument.substr(0, 80);
        } else if (c.kind == Kind::Refused) {
            // Only the presence of a reason is checked for a refusal, not its wording.
            EXPECT_FALSE(request.text.empty()) << "a refusal says why: " << c.argument.substr(0, 80);
        }
    }
}

TEST(CommandLineArgument, WithoutAWorkingFolderOnlyAbsolutePathsCount)
{
    zandrel::test::TempDir dir;
    zandrel::test::writeFile(dir / "feeds.opml", "<opml/>");
    // With no working folder a relative name cannot be resolved, so it is refused even though the
    // file exists.
    EXPECT_EQ(classifyArgument("feeds.opml", std::nullopt).kind, Kind::Refused);
    EXPECT_EQ(classifyArgument((dir / "feeds.opml").string(), std::nullopt).kind, Kind::File);
}

} // namespace

// The toolkit drops an argument whose bytes are no text of the locale's character set; those are the
// ones found, shown with their bytes escaped.
TEST(UnreadableArguments, AreTheOnesTheLocalesCharacterSetCannotRead)
{
    // The test changes the process-wide character locale, so the current name is copied out first;
    // the pointer setlocale returns may be overwritten by later calls.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    const char *argv[] = {"zandrel3", "/tmp/plain.opml", "/tmp/caf\xC3\xA9.opml", "/tmp/\x81\x01.opml"};
    // In the "C" locale any byte above ASCII is unreadable, so both non-ASCII names are reported,
    // each such byte written as \x and two hex digits.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    EXPECT_EQ(unreadableArguments(4, argv),
              (std::vector<std::string>{"/tmp/caf\\xC3\\xA9.opml", "/tmp/\\x81\\x01.opml"}));
    // The C.UTF-8 locale may be absent, so this check runs only where it could be set.
    if (std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
        // UTF-8 reads the accented name; a lone continuation byte stays unreadable.
        EXPECT_EQ(unreadableArguments(4, argv), (std::vector<std::string>{"/tmp/\\x81\\x01.opml"}));
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    // With argc 1 no argument beyond the program name is passed, and the result is empty.
    EXPECT_TRUE(unreadableArguments(1, argv).empty());
}
