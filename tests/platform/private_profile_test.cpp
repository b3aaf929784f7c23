/*
 * Exercises the private-profile functions against INI files in a temporary folder: lookups by
 * section and key, integer reads, listing, writing, deleting, text encodings, batched writes and
 * concurrent writers. Most tests write a file with writeFile, call the free functions with its
 * path, and check either the answer or the bytes that readFile returns. Several also ask a
 * ProfileDocument built with fromBytes the same questions, so the file functions and the in-memory
 * document are held to one behaviour. Writes are checked for what they keep (comments, unknown
 * keys, order, line ends, byte-order mark, file mode) and for refusing input that would not read
 * back.
 */
#include "platform/private_profile.h"

#include "tests/support/temp_home.h"

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace zandrel::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Lists the names in a folder, sorted so comparisons do not depend on directory order; used to
// prove that a write leaves no temporary file beside the profile.
std::vector<std::string> folderEntries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One file, many lookups: how names are matched and values are cut out of their lines.
TEST(PrivateProfile, LookupTable)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    // Each line feeds a case of the table below: a key before any section, space and tab padding,
    // empty and quoted values, an unmatched quote, several '=' signs, an inline ';', comment
    // lines, a line without '=', a key repeated in other case, a padded section name, and a second
    // section of the same name in other case.
    writeFile(ini, "Orphan=before any section\n"
                   "[Preferences]\n"
                   "FontSizeStr = medium \n"
                   "\tTabbed\t=\tvalue\t\n"
                   "Empty=\n"
                   "Quoted=\"  spaced  \"\n"
                   "Single='x'\n"
                   "HalfQuoted=\"x\n"
                   "Equals=a=b=c\n"
                   "Inline=text ; not a comment\n"
                   "; Commented=1\n"
                   "# Hashed=1\n"
                   "NoEqualsSign\n"
                   "Dup=first\n"
                   "dup=second\n"
                   "Unicode=caf\xC3\xA9 \xE2\x82\xAC\n"
                   "[ Spaced Section ]\n"
                   "Key=in spaced\n"
                   "[preferences]\n"
                   "Later=in duplicate section\n");
    // A case names a section and key and the value expected, or nullopt when the lookup must miss;
    // the second and third rows show that matching ignores case and surrounding spaces.
    struct Case {
        const char *section;
        const char *key;
        std::optional<std::string> expected;
    } cases[] = {
        {"Preferences", "FontSizeStr", "medium"},
        {"PREFERENCES", "fontsizestr", "medium"},
        {" Preferences ", " FontSizeStr ", "medium"},
        {"Preferences", "Tabbed", "value"},
        {"Preferences", "Empty", ""},
        {"Preferences", "Quoted", "  spaced  "},
        {"Preferences", "Single", "x"},
        {"Preferences", "HalfQuoted", "\"x"},
        {"Preferences", "Equals", "a=b=c"},
        {"Preferences", "Inline", "text ; not a comment"},
        {"Preferences", "; Commented", std::nullopt},
        {"Preferences", "Commented", std::nullopt},
        {"Preferences", "# Hashed", std::nullopt},
        {"Preferences", "NoEqualsSign", std::nullopt},
        {"Preferences", "Dup", "first"},
        {"Preferences", "Unicode", "caf\xC3\xA9 \xE2\x82\xAC"},
        {"Spaced Section", "key", "in spaced"},
        {"Preferences", "Later", std::nullopt}, // only the first section of a name counts
        {"Preferences", "Orphan", std::nullopt},
        {"", "Orphan", std::nullopt},
        {"Missing", "FontSizeStr", std::nullopt},
    };
    // The file read once into a document answers every lookup the same way.
    const ProfileDocument document = ProfileDocument::fromBytes(readFile(ini));
    // Each case is checked four ways, and the getString forms must fall back to "dflt" exactly
    // when the find forms report no value.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(findProfileString(c.section, c.key, ini), c.expected);
        EXPECT_EQ(getProfileString(c.section, c.key, "dflt", ini), c.expected.value_or("dflt"));
        EXPECT_EQ(document.find(c.section, c.key), c.expected);
        EXPECT_EQ(document.getString(c.section, c.key, "dflt"), c.expected.value_or("dflt"));
    }
    // hasSection matches like a lookup: case and the padding inside the brackets and around the
    // argument are ignored, so " spaced section" finds "[ Spaced Section ]".
    EXPECT_TRUE(document.hasSection(" spaced section"));
    EXPECT_FALSE(document.hasSection("Missing"));
    // A missing file and a path that names a folder both read as holding no keys, so the default
    // comes back rather than an error.
    EXPECT_EQ(getProfileString("Preferences", "FontSizeStr", "dflt", dir / "missing.ini"), "dflt");
    EXPECT_EQ(getProfileString("Preferences", "FontSizeStr", "dflt", dir.path()), "dflt") << "a folder";
}

// Integer reads take the leading decimal number after spaces, quotes and one sign, stop at the
// first non-digit and clamp to the int range; with no digit to start, the default comes back. So
// "12abc" gives 12, "3.9" gives 3, "0x10" gives 0 and "- 5" gives the default -1.
TEST(PrivateProfile, IntegerTable)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    struct Case {
        const char *value;
        int expected;
    } cases[] = {
        {"0", 0},
        {"300", 300},
        {"  42  ", 42},
        {"-17", -17},
        {"+5", 5},
        {"12abc", 12},
        {"7 8 9", 7},
        {"3.9", 3},
        {"007", 7},
        {"\"15\"", 15},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
        {"", -1},
        {"abc", -1},
        {"-", -1},
        {"- 5", -1},
        {"0x10", 0},
    };
    // All values share section S as K0, K1 and so on, so each is found again by its index; the
    // same text feeds both the file and the document.
    std::string text = "[S]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "K" + std::to_string(i) + "=" + cases[i].value + "\n";
    writeFile(ini, text);
    const ProfileDocument document = ProfileDocument::fromBytes(text);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(getProfileInt("S", "K" + std::to_string(i), -1, ini), cases[i].expected);
        EXPECT_EQ(document.getInt("S", "K" + std::to_string(i), -1), cases[i].expected);
    }
    // A missing key and a missing file both return the default given, here 255.
    EXPECT_EQ(getProfileInt("S", "Missing", 255, ini), 255);
    EXPECT_EQ(getProfileInt("Missing", "K0", 255, dir / "none.ini"), 255);
}

TEST(PrivateProfile, ListsSectionsAndKeysOnceInFileOrder)
{
    TempDir dir;
    auto ini = dir / "updater.ini";
    writeFile(ini, "[Root]\nNumPackages=2\nPackage1=Main\nPackage2=Help\n[Main]\nTitle=T\nnumfiles=0\n"
                   "NUMFILES=9\n[root]\nExtra=1\n[Help]\n");
    // Names that repeat in other case ("[root]", "NUMFILES") are listed once, with the spelling
    // and position of their first appearance.
    EXPECT_EQ(getProfileSectionNames(ini), (std::vector<std::string>{"Root", "Main", "Help"}));
    // Only the first section of a name counts, so Extra from the later "[root]" is not listed, and
    // the section argument matches in any case.
    EXPECT_EQ(getProfileKeys("ROOT", ini), (std::vector<std::string>{"NumPackages", "Package1", "Package2"}));
    EXPECT_EQ(getProfileKeys("Main", ini), (std::vector<std::string>{"Title", "numfiles"}));
    // Pairs come in file order and a repeated key keeps its first value, "0" rather than "9".
    EXPECT_EQ(getProfileSection("main", ini),
              (std::vector<std::pair<std::string, std::string>>{{"Title", "T"}, {"numfiles", "0"}}));
    // A section without keys and a missing section both give an empty list, as does a missing file
    // for the section names.
    EXPECT_TRUE(getProfileKeys("Help", ini).empty());
    EXPECT_TRUE(getProfileKeys("Missing", ini).empty());
    EXPECT_TRUE(getProfileSectionNames(dir / "none.ini").empty());
}

TEST(PrivateProfile, WriteKeepsUnknownKeysCommentsAndOrder)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini, "; comment\n[A]\nUnknown=keep\nKey=old\n\n[B]\nOther=1\n");
    // The match ignores case and the line keeps its spelling "Key"; only the value changes.
    ASSERT_TRUE(writeProfileString("a", "KEY", "new", ini));
    // A new key goes after the last key of its section, ahead of the blank line that sets off the
    // next section.
    ASSERT_TRUE(writeProfileString("A", "Added", "v", ini));
    // A new section is added at the end of the file, after a blank line.
    ASSERT_TRUE(writeProfileString("C", "K", "v", ini));
    ASSERT_TRUE(writeProfileInt("B", "Number", -12, ini));
    EXPECT_EQ(readFile(ini),
              "; comment\n[A]\nUnknown=keep\nKey=new\nAdded=v\n\n[B]\nOther=1\nNumber=-12\n\n[C]\nK=v\n");
    EXPECT_EQ(getProfileInt("b", "number", 0, ini), -12);
}

TEST(PrivateProfile, CreatesFileAndSection)
{
    TempDir dir;
    auto ini = dir / "new.ini";
    ASSERT_TRUE(writeProfileString("Schedule", "What", "1", ini));
    // A new file holds just the header and the line, with no blank line before them.
    EXPECT_EQ(readFile(ini), "[Schedule]\nWhat=1\n");
    struct stat info {};
    ASSERT_EQ(::stat(ini.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "a new file is the user's alone";
}

TEST(PrivateProfile, DeletesKeysAndSections)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    const std::string original = "[A]\nK=1\nk=dup\nOther=2\n[B]\nK=3\n[a]\nK=4\n";
    writeFile(ini, original);

    // Deleting a key or a section that is not there still reports success.
    ASSERT_TRUE(deleteProfileKey("A", "Missing", ini));
    ASSERT_TRUE(deleteProfileSection("Missing", ini));
    EXPECT_EQ(readFile(ini), original) << "deleting what is not there leaves the file alone";

    // A nullopt value deletes the key: both "K" and "k" go from the first [A], while K=4 under the
    // later "[a]" stays, since lookups never reach it.
    ASSERT_TRUE(writeProfileString("a", "K", std::nullopt, ini));
    EXPECT_EQ(findProfileString("A", "K", ini), std::nullopt) << "every copy of the key goes";
    EXPECT_EQ(readFile(ini), "[A]\nOther=2\n[B]\nK=3\n[a]\nK=4\n");

    // A nullopt key deletes the section with the value ignored, and here both "[A]" and "[a]" go
    // with all their lines.
    ASSERT_TRUE(writeProfileString("A", std::nullopt, "ignored", ini));
    EXPECT_EQ(readFile(ini), "[B]\nK=3\n") << "every section of the name goes";
    EXPECT_EQ(getProfileSectionNames(ini), std::vector<std::string>{"B"});

    // Deleting from a missing file also reports success.
    ASSERT_TRUE(deleteProfileKey("X", "Y", dir / "absent.ini"));
    EXPECT_FALSE(fs::exists(dir / "absent.ini")) << "deleting creates no file";
}

// If written, each case would give a line that reads back as something else or not at all: a line
// break or NUL in a value, '=', a leading ';' or '[' in a key, an empty or blank key, ']' or a
// line break in a section, or an empty section.
TEST(PrivateProfile, RefusesNamesAndValuesThatWouldNotReadBack)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini, "[A]\nK=1\n");
    struct Case {
        std::string section;
        std::string key;
        std::string value;
    } cases[] = {
        {"A", "K", "line\n[Injected]\nK=2"},
        {"A", "K", "cr\rhere"},
        {"A", "K", std::string("nul\0here", 8)},
        {"A", "K=1", "v"},
        {"A", "", "v"},
        {"A", "  ", "v"},
        {"A", ";K", "v"},
        {"A", "[K", "v"},
        {"A]", "K", "v"},
        {"", "K", "v"},
        {"A\nB", "K", "v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key);
        // errno is cleared first so that the check below proves this very call set EINVAL.
        errno = 0;
        EXPECT_FALSE(writeProfileString(c.section, c.key, c.value, ini));
        EXPECT_EQ(errno, EINVAL);
    }
    // Refused writes leave the file byte for byte as it was.
    EXPECT_EQ(readFile(ini), "[A]\nK=1\n");
}

TEST(PrivateProfile, RewriteIsAtomicAndLeavesNoTemporaryFile)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini, "[A]\nK=1\n");
    ::chmod(ini.c_str(), 0640);
    struct stat before {};
    ASSERT_EQ(::stat(ini.c_str(), &before), 0);
    // The file's mode was set to 0640 before this write, unlike the 0600 of a new file, so the
    // check below shows that the replacement takes on the old mode.
    ASSERT_TRUE(writeProfileString("A", "K", "2", ini));
    struct stat after {};
    ASSERT_EQ(::stat(ini.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "written to a new file and renamed over the old one";
    EXPECT_EQ(after.st_mode & 0777, 0640u) << "the file keeps its mode";
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"zandrel.ini"});

    // A missing parent folder makes the write fail, and the folder is not created.
    EXPECT_FALSE(writeProfileString("A", "K", "3", dir / "no-such-folder/zandrel.ini"));
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));

    // A folder we may not write to: the write fails and leaves nothing behind.
    if (::geteuid() != 0) {
        // Root ignores folder modes, so this part runs only for other users; the folder is
        // read-only (0500) during the write and is made writable again so TempDir can remove it.
        auto locked = dir / "locked";
        fs::create_directory(locked);
        writeFile(locked / "zandrel.ini", "[A]\nK=1\n");
        ::chmod(locked.c_str(), 0500);
        EXPECT_FALSE(writeProfileString("A", "K", "2", locked / "zandrel.ini"));
        ::chmod(locked.c_str(), 0700);
        EXPECT_EQ(readFile(locked / "zandrel.ini"), "[A]\nK=1\n");
    }
}

TEST(PrivateProfile, WritesThroughASymbolicLink)
{
    TempDir dir;
    writeFile(dir / "real.ini", "[A]\nK=1\n");
    fs::create_symlink("real.ini", dir / "link.ini");
    // The link is relative to its folder; the write changes the target's content and leaves the
    // link in place as a link.
    ASSERT_TRUE(writeProfileString("A", "K", "2", dir / "link.ini"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.ini"));
    EXPECT_EQ(readFile(dir / "real.ini"), "[A]\nK=2\n");
}

TEST(PrivateProfile, ReadsUtf16AndByteOrderMarks)
{
    TempDir dir;
    // [Root] / Title=Caf\u00e9 \U0001F600 as UTF-16 in both byte orders, with Windows line ends.
    std::u16string text = u"[Root]\r\nTitle=Caf\u00e9 \U0001F600\r\nNumPackages=3\r\n";
    // Each UTF-16 unit becomes two bytes after the mark for its byte order; a character that takes
    // two units is written as both.
    std::string little("\xFF\xFE", 2), big("\xFE\xFF", 2);
    for (char16_t unit : text) {
        little += static_cast<char>(unit & 0xFF);
        little += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit >> 8);
        big += static_cast<char>(unit & 0xFF);
    }
    writeFile(dir / "le.ini", little);
    writeFile(dir / "be.ini", big);
    writeFile(dir / "bom8.ini", "\xEF\xBB\xBF[Root]\nTitle=Caf\xC3\xA9 \xF0\x9F\x98\x80\n");
    // All three files give the same UTF-8 value and a single section name, so no mark stays in
    // front of the first header.
    for (const char *name : {"le.ini", "be.ini", "bom8.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(getProfileString("root", "title", "", dir / name), "Caf\xC3\xA9 \xF0\x9F\x98\x80");
        EXPECT_EQ(getProfileSectionNames(dir / name), std::vector<std::string>{"Root"});
        EXPECT_EQ(ProfileDocument::fromBytes(readFile(dir / name)).getString("root", "title", ""),
                  "Caf\xC3\xA9 \xF0\x9F\x98\x80");
    }
    // Integers are read from UTF-16 as well.
    EXPECT_EQ(getProfileInt("Root", "NumPackages", 0, dir / "le.ini"), 3);

    // Rewriting a UTF-16 file gives UTF-8 with everything kept; a UTF-8 mark and CRLF ends stay.
    ASSERT_TRUE(writeProfileInt("Root", "NumPackages", 4, dir / "le.ini"));
    EXPECT_EQ(readFile(dir / "le.ini"), "[Root]\r\nTitle=Caf\xC3\xA9 \xF0\x9F\x98\x80\r\nNumPackages=4\r\n");
    ASSERT_TRUE(writeProfileString("Root", "New", "1", dir / "bom8.ini"));
    EXPECT_EQ(readFile(dir / "bom8.ini"), "\xEF\xBB\xBF[Root]\nTitle=Caf\xC3\xA9 \xF0\x9F\x98\x80\nNew=1\n");
}

TEST(PrivateProfile, InvalidBytesBecomeReplacementCharacters)
{
    TempDir dir;
    auto ini = dir / "bad.ini";
    // A Latin-1 byte, a cut sequence, an overlong slash and an unpaired UTF-16 surrogate in UTF-8 form.
    writeFile(ini, "[S]\nA=caf\xE9\nB=\xE2\x82\nC=\xC0\xAF\nD=\xED\xA0\x80x\n");
    EXPECT_EQ(getProfileString("S", "A", "", ini), "caf\xEF\xBF\xBD");
    // A cut sequence becomes a single replacement character, while the overlong form and the
    // encoded surrogate are replaced byte by byte, two and three replacements.
    EXPECT_EQ(getProfileString("S", "B", "", ini), "\xEF\xBF\xBD");
    EXPECT_EQ(getProfileString("S", "C", "", ini), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(getProfileString("S", "D", "", ini), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx");

    std::string utf16("\xFF\xFE", 2);
    // A lone surrogate unit in UTF-16 becomes one replacement character, and the following 'z' is
    // kept.
    for (char16_t unit : std::u16string(u"[S]\nE=") + char16_t(0xD800) + u"z\n")
        utf16 += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    writeFile(dir / "bad16.ini", utf16);
    EXPECT_EQ(getProfileString("S", "E", "", dir / "bad16.ini"), "\xEF\xBF\xBDz");
}

TEST(PrivateProfile, BatchWritesOnceAndAppliesInOrder)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    writeFile(ini, "[Keep]\nX=1\n[Gone]\nY=2\n");
    // A batch gathers operations for one path and applies them together on commit, in call order,
    // with later ones over earlier ones.
    ProfileWriteBatch batch(ini);
    batch.write("Preferences", "A", "1");
    batch.writeInt("Preferences", "B", 2);
    batch.write("Preferences", "A", "3");
    batch.deleteSection("Gone");
    batch.deleteKey("Keep", "X");
    ASSERT_TRUE(batch.commit());
    // The second write of A wins, [Gone] goes whole, and deleting Keep's only key leaves its
    // header behind.
    EXPECT_EQ(readFile(ini), "[Keep]\n[Preferences]\nA=3\nB=2\n");

    // One invalid value makes commit return false, and none of the other writes reach the file.
    batch.write("Preferences", "A", "4");
    batch.write("Preferences", "Bad", "line\nbreak");
    EXPECT_FALSE(batch.commit());
    EXPECT_EQ(getProfileString("Preferences", "A", "", ini), "3") << "nothing of a refused batch is written";
}

// Threads writing different keys of one file at once lose none of them.
TEST(PrivateProfile, ConcurrentWritersLoseNoKey)
{
    TempDir dir;
    auto ini = dir / "zandrel.ini";
    // Each thread writes 25 keys into its own section and reads each one back at once; every write
    // replaces the whole file, so a lost update would show as a missing key.
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                EXPECT_TRUE(writeProfileInt("T" + std::to_string(t), "K" + std::to_string(k), k, ini));
                EXPECT_EQ(getProfileInt("T" + std::to_string(t), "K" + std::to_string(k), -1, ini), k);
            }
        });
    }
    for (auto &writer : writers)
        writer.join();
    // Each section ends with all of its keys, and no temporary file remains.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(getProfileKeys("T" + std::to_string(t), ini).size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"zandrel.ini"});
}

} // namespace
} // namespace zandrel::platform
