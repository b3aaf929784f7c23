/*
 * Tests reading the catalogue in three layers. FileEntry parses one comma-separated file value,
 * using splitString. Package reads one package's section, found through the numbered Package key
 * of [Root], together with its numbered File and sub-package keys. The ini helpers read and write
 * single keys. Every fixture test writes updater.ini into a fresh temporary folder. The tests also
 * pin the errors for missing numbered keys, the length limit on values, saving in place and
 * fillEmptyFrom.
 */
#include "platform/private_profile.h"
#include "tests/support/temp_home.h"
#include "updater/catalogue_ini.h"
#include "updater/package.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

TEST(FileEntry, ParsesNameRemoteNameSizeAndCompression)
{
    struct Case {
        const char *value;
        const char *name;
        const char *remoteName;
        std::int32_t size;
        CompressionType compression;
    };
    // The remote name's ending chooses the compression, ignoring case: a trailing "_" gives Lz,
    // ".gz" gives Gzip, ".bz2" gives Bzip2, and anything else gives None. The size is read like
    // strtol: leading blanks and a sign are allowed, reading stops at the first non-digit, and
    // 99999999999 is clamped to INT32_MAX. Pieces after the third are ignored.
    const Case cases[] = {
        {"updater,updater_,100", "updater", "updater_", 100, CompressionLz},
        {"readme.txt", "readme.txt", "", 0, CompressionNone},
        {"a.dll,a.dll,5", "a.dll", "a.dll", 5, CompressionNone}, // remote name equal to the name
        {"a.dll,a.DLL.GZ,5", "a.dll", "a.DLL.GZ", 5, CompressionGzip},
        {"a.dll,a.dll.bz2,5", "a.dll", "a.dll.bz2", 5, CompressionBzip2},
        {"a.dll,a.dl", "a.dll", "a.dl", 0, CompressionNone},
        {"a.dll,a.dl_,", "a.dll", "a.dl_", 0, CompressionLz}, // trailing comma: two pieces
        {"a.dll,,100", "a.dll", "100", 0, CompressionNone},   // an empty piece is dropped
        {"a,a_,  -12", "a", "a_", -12, CompressionLz},        // blanks and a sign before the digits
        {"a,a_,12kb", "a", "a_", 12, CompressionLz},          // digits up to the first other character
        {"a,a_,99999999999", "a", "a_", INT32_MAX, CompressionLz},
        {"a,a_,1,extra", "a", "a_", 1, CompressionLz},
    };
    for (const auto &c : cases) {
        const FileEntry file(c.value);
        EXPECT_EQ(file.name, c.name) << c.value;
        EXPECT_EQ(file.remoteName, c.remoteName) << c.value;
        EXPECT_EQ(file.size, c.size) << c.value;
        EXPECT_EQ(file.compression, c.compression) << c.value;
    }
}

TEST(FileEntry, SplitStringCountsSeparatorsAndDropsEmptyPieces)
{
    struct Case {
        const char *text;
        std::size_t count;
        std::vector<std::string> pieces;
    };
    // The count is the number of separators plus one, or 0 when there is none. For ",a,,b," that
    // gives 4 commas, so 5, but only the non-empty pieces "a" and "b" are kept; "," gives 2 and no
    // pieces.
    const Case cases[] = {
        {"abc", 0, {}},
        {"a,b,c", 3, {"a", "b", "c"}},
        {",a,,b,", 5, {"a", "b"}},
        {",", 2, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> pieces;
        EXPECT_EQ(splitString(c.text, ',', pieces), c.count) << c.text;
        EXPECT_EQ(pieces, c.pieces) << c.text;
    }
}

class PackageCatalogue : public ::testing::Test {
protected:
    std::filesystem::path catalogue() const { return dir_ / "updater.ini"; }
    TempDir dir_;
};

TEST_F(PackageCatalogue, LoadsEveryKeyOfAPackage)
{
    writeFile(catalogue(), "[Root]\nNumPackages=1\nPackage1=Core\n"
                           "[Core]\nTitle=Zandrel\nLocation=bin\nRemoteLocation=core\nVersion=3, 2, 1\n"
                           "Description=The reader\nDescriptionFile=core.txt\nNumFiles=2\n"
                           "File1=zandrel3,zandrel3_,1000\nFileSignature1=c2ln\nFile2=readme.txt\n"
                           "NumPackages=1\nPackage1=Extras\n");
    const Package package(catalogue(), 1);
    EXPECT_EQ(package.section, "Core");
    EXPECT_EQ(package.title, "Zandrel");
    EXPECT_EQ(package.location, "bin");
    EXPECT_EQ(package.remoteLocation, "core");
    EXPECT_EQ(package.version, VersionNumber(3, 2, 1, 0));
    EXPECT_EQ(package.description, "The reader");
    EXPECT_EQ(package.descriptionFile, "core.txt");
    ASSERT_EQ(package.fileCount(), 2u);
    EXPECT_EQ(package.files[0].remoteName, "zandrel3_");
    EXPECT_EQ(package.files[0].signature, "c2ln");
    EXPECT_EQ(package.files[1].signature, "");
    EXPECT_EQ(package.totalSize(), 1000u);
    EXPECT_EQ(package.subPackages, std::vector<std::string>{"Extras"});
}

TEST_F(PackageCatalogue, MissingNumberedKeysThrowNamingTheKey)
{
    struct Case {
        const char *text;
        const char *key;
    };
    // The cases are: a missing Package1 in [Root]; File2 missing while NumFiles=2; File1 present
    // but empty, which counts as missing; and a section whose NumPackages has no Package1. The
    // second case has no NumPackages in [Root], yet Package1 is still read for index 1.
    const Case cases[] = {
        {"[Root]\nNumPackages=1\n", "Package1"},
        {"[Root]\nPackage1=Core\n[Core]\nNumFiles=2\nFile1=a\n", "File2"},
        {"[Root]\nPackage1=Core\n[Core]\nNumFiles=1\nFile1=\n", "File1"},
        {"[Root]\nPackage1=Core\n[Core]\nNumPackages=1\n", "Package1"},
    };
    for (const auto &c : cases) {
        writeFile(catalogue(), c.text);
        try {
            Package package(catalogue(), 1);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const Package::Exception &error) {
            EXPECT_EQ(error.text(), c.key);
            EXPECT_EQ(error.code(), Package::Exception::NotFound);
        }
    }
}

TEST_F(PackageCatalogue, ValuesAreCutAt511Characters)
{
    const std::string longTitle(600, 'x');
    // The cut counts UTF-8 characters, not bytes: 510 'a' plus "ä" is 511 characters in 512 bytes,
    // so "ö" is dropped whole, where a byte limit of 511 would have split "ä".
    const std::string umlauts = std::string(510, 'a') + "\xC3\xA4\xC3\xB6"; // 512 characters, 514 bytes
    writeFile(catalogue(), "[Root]\nPackage1=P\n[P]\nTitle=" + longTitle + "\nDescription=" + umlauts + "\n");
    const Package package(catalogue(), 1);
    EXPECT_EQ(package.title, std::string(511, 'x'));
    EXPECT_EQ(package.description, std::string(510, 'a') + "\xC3\xA4") << "a character is never cut in two";
}

TEST_F(PackageCatalogue, SaveWritesVersionAndFileNamesAndKeepsOtherKeys)
{
    writeFile(catalogue(), "; installed software\n[Root]\nNumPackages=1\nPackage1=Core\n"
                           "[Core]\nTitle=Zandrel\nVersion=1.0\nNumFiles=1\nFile1=old\nCustom=kept\n");
    Package package(catalogue(), 1);
    package.version = VersionNumber(3, 2, 0, 17);
    package.files = {FileEntry("zandrel3,zandrel3_,10"), FileEntry("readme.txt,readme.tx_,5")};
    // Saving rewrites Version and the existing File1 in place and appends the new File2 after the
    // last existing key. Custom and the comment line survive.
    ASSERT_TRUE(package.save(catalogue()));

    using zandrel::platform::getProfileKeys;
    EXPECT_EQ(getProfileKeys("Core", catalogue()),
              (std::vector<std::string>{"Title", "Version", "NumFiles", "File1", "Custom", "File2"}));
    EXPECT_EQ(readIniString(catalogue(), "Core", "Version"), "3.2.0.17");
    // Only the entry's name is written, "zandrel3", not the remote name or size it was built from.
    EXPECT_EQ(readIniString(catalogue(), "Core", "File1"), "zandrel3") << "the name alone";
    EXPECT_NE(readFile(catalogue()).find("; installed software"), std::string::npos);

    // Reading the file back again checks that what save wrote parses to the same version and
    // files, while untouched keys such as Title remain.
    const Package again(catalogue(), 1);
    EXPECT_EQ(again.version, package.version);
    ASSERT_EQ(again.fileCount(), 2u);
    EXPECT_EQ(again.files[1].name, "readme.txt");
    EXPECT_EQ(again.title, "Zandrel");
}

TEST_F(PackageCatalogue, FillEmptyFromCopiesOnlyWhatIsMissing)
{
    Package remote;
    remote.section = "Core";
    remote.version = VersionNumber(2, 0, 0, 0);
    remote.description = "new text";
    Package local;
    local.section = "Core";
    local.title = "Zandrel";
    local.description = "old text";
    local.descriptionFile = "core.txt";
    local.version = VersionNumber(1, 0, 0, 0);
    local.files = {FileEntry("a")};
    // Only empty fields take the local value: the empty title and description file are filled, the
    // non-empty description and version stay, and the file list is never copied.
    remote.fillEmptyFrom(local);
    EXPECT_EQ(remote.title, "Zandrel");
    EXPECT_EQ(remote.description, "new text");
    EXPECT_EQ(remote.descriptionFile, "core.txt");
    EXPECT_EQ(remote.version, VersionNumber(2, 0, 0, 0));
    EXPECT_TRUE(remote.files.empty()) << "file lists are not copied";

    Package versionless;
    // A default-constructed version counts as empty, so it takes the local version.
    versionless.fillEmptyFrom(local);
    EXPECT_EQ(versionless.version, local.version);
}

TEST_F(PackageCatalogue, IniHelpersRoundTrip)
{
    ASSERT_TRUE(writeIniVersion(catalogue(), "P", "Version", VersionNumber(1, 2, 3, 4)));
    ASSERT_TRUE(writeIniInt(catalogue(), "P", "NumFiles", 12));
    // Section and key names are matched ignoring case, so "p" and "version" find the keys written
    // as "P" and "Version".
    EXPECT_EQ(readIniVersion(catalogue(), "p", "version"), VersionNumber(1, 2, 3, 4)) << "names ignore case";
    EXPECT_EQ(readIniInt(catalogue(), "P", "NumFiles", 0), 12);
    // A missing key gives the default passed in for ints and "" for strings.
    EXPECT_EQ(readIniInt(catalogue(), "P", "Missing", 7), 7);
    EXPECT_EQ(readIniString(catalogue(), "P", "Missing"), "");
    EXPECT_EQ(numberedKey("File", 12), "File12");
}

} // namespace
} // namespace updater
