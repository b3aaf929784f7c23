/*
 * Tests how openChannelFile and isXmlChannelFile read channel files in both forms: a plain XML
 * definition, or a zip archive holding a definition and an optional logo. openFailureCode returns
 * the ChannelFile::Exception code and expects the message to be the path. The codes seen here are
 * -2 for a CRC mismatch or a size over its cap, -3 for a file that cannot be opened as an archive,
 * and -4 for an archive with no usable definition. folderEntries lists a folder recursively and
 * sorted, so a test can prove that reading an archive writes nothing to disk.
 */
#include "model/channel_file.h"

#include "foundation/file_reader.h"
#include "foundation/log_file.h"

#include "tests/model/zip_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace fs = std::filesystem;
using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;
using zandrel::test::writeZip;

namespace {

const std::string kDefinition = R"(<?xml version="1.0"?><parsedef url="http://127.0.0.1/" name="News"/>)";

int openFailureCode(const std::string &path)
{
    try {
        openChannelFile(path);
    } catch (const ChannelFile::Exception &e) {
        EXPECT_EQ(path, e.what());
        return e.code();
    }
    // 0 means the open succeeded. No expected code here is 0, so a success fails the comparison.
    return 0;
}

std::vector<std::string> folderEntries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder).string());
    // Sorted so the comparison does not depend on the order in which the directory is walked.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(ChannelFileForm, FirstFiveBytesDecideAndOnlyExactXmlFilesAreReadAsXml)
{
    struct Case {
        std::string bytes;
        bool xmlForm;
    };
    // Only the exact bytes <?xml at the very start choose the XML form. A byte-order mark, a
    // leading space, upper case or an empty file all go down the archive path. Nothing after the
    // fifth byte is looked at, not even a NUL.
    const Case cases[] = {
        {kDefinition, true},
        {"<?xml", true},
        {std::string("<?xml\0after the NUL", 19), true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><p/>", false},
        {" <?xml version=\"1.0\"?><p/>", false},
        {"<?XML version=\"1.0\"?><p/>", false},
        {"", false},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto path = (dir / "channel.qelx").string();
        writeFile(path, c.bytes);
        EXPECT_EQ(c.xmlForm, isXmlChannelFile(path));
        if (c.xmlForm) {
            const auto reader = openChannelFile(path);
            // The XML form gives the file's bytes unchanged, with no logo name and no logo.
            EXPECT_EQ(c.bytes, reader->getXml());
            EXPECT_EQ(path, reader->getFileName());
            EXPECT_EQ("", reader->getLogoFileName());
            EXPECT_TRUE(reader->getLogo().empty());
        } else {
            // Not XML, so it must be an archive, which it is not.
            EXPECT_EQ(-3, openFailureCode(path));
        }
    }
}

TEST(ChannelFileForm, MissingFileFailsAsAnArchive)
{
    TempDir dir;
    const auto path = (dir / "absent.qel").string();
    // A missing file is not XML, so it fails where an archive would, with -3.
    EXPECT_FALSE(isXmlChannelFile(path));
    EXPECT_EQ(-3, openFailureCode(path));
}

TEST(QelChannelFile, ReadsDefinitionAndKeepsLogoInMemoryOnly)
{
    TempDir dir;
    const auto path = dir / "news.qel";
    writeZip(path, {{"readme.txt", "hello"}, {"news.xml", kDefinition}, {"img/logo.bmp", "BM-logo-bytes"}});
    // The listing taken before opening is compared with one taken after, proving no member was
    // extracted.
    const auto before = folderEntries(dir.path());

    const auto reader = openChannelFile(path.string());
    EXPECT_EQ(kDefinition, reader->getXml());
    // Members that are neither .xml nor .bmp, such as readme.txt, are skipped, and the logo keeps
    // its path inside the archive.
    EXPECT_EQ("img/logo.bmp", reader->getLogoFileName());
    const auto logo = reader->getLogo();
    EXPECT_EQ("BM-logo-bytes", std::string(logo.begin(), logo.end()));
    EXPECT_EQ(path.string(), reader->getFileName());
    EXPECT_EQ(before, folderEntries(dir.path()));
}

TEST(QelChannelFile, PicksFirstMembersByExtensionIgnoringCase)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> members;
        std::string xml;
        std::string logoName;
        std::string logo;
    };
    // Members are listed in archive order. The first .xml and the first .bmp by extension win, in
    // any case. Names that only contain .xml somewhere else are not taken, and a logo name
    // pointing outside the folder is kept as stored.
    const Case cases[] = {
        {{{"DEF.XML", "<a/>"}}, "<a/>", "", ""},
        {{{"one.xml", "<one/>"}, {"two.xml", "<two/>"}}, "<one/>", "", ""},
        {{{"a.bmp", "A"}, {"x.xml", "<x/>"}, {"b.BMP", "B"}}, "<x/>", "a.bmp", "A"},
        {{{"x.xml.txt", "no"}, {"dir.xml/inner", "no"}, {"y.xml", "<y/>"}}, "<y/>", "", ""},
        // A member name too long for the name buffer is passed over: cut to 259 bytes it would end in
        // ".xml" and pose as the definition.
        {{{std::string(256, 'a') + ".xml/evil.txt", "evil"}, {"good.xml", "<good/>"}}, "<good/>", "", ""},
        {{{"def.xml", "<d/>"}, {"../../escape.bmp", "LOGO"}}, "<d/>", "../../escape.bmp", "LOGO"},
    };
    for (const auto &c : cases) {
        // A fresh folder per case, so the expected listing holds only sub and the archive.
        TempDir dir;
        const auto path = dir / "sub" / "c.qel";
        fs::create_directories(path.parent_path());
        writeZip(path, c.members);
        const auto reader = openChannelFile(path.string());
        EXPECT_EQ(c.xml, reader->getXml());
        EXPECT_EQ(c.logoName, reader->getLogoFileName());
        const auto logo = reader->getLogo();
        EXPECT_EQ(c.logo, std::string(logo.begin(), logo.end()));
        // Nothing is ever extracted, wherever the logo's stored name points.
        EXPECT_EQ((std::vector<std::string>{"sub", "sub/c.qel"}), folderEntries(dir.path()));
    }
}

TEST(QelChannelFile, BadArchivesFailWithTheirCodes)
{
    TempDir dir;
    // make builds one broken archive with the given lambda and returns its failure code.
    const auto make = [&](const std::string &name, auto build) {
        const auto path = dir / name;
        build(path);
        return openFailureCode(path.string());
    };

    EXPECT_EQ(-4, make("nodef.qel", [](const fs::path &p) {
        writeZip(p, {{"logo.bmp", "B"}, {"a.txt", "t"}});
    }));
    // A 300-byte member name does not fit, so the archive counts as having no definition at all.
    EXPECT_EQ(-4, make("longname.qel", [](const fs::path &p) {
        writeZip(p, {{std::string(300, 'n') + ".xml", "<too-long/>"}});
    }));
    // Cutting the file in half removes the end of the archive, so it no longer opens as one.
    EXPECT_EQ(-3, make("truncated.qel", [](const fs::path &p) {
        writeZip(p, {{"def.xml", kDefinition}});
        const auto bytes = readFile(p);
        writeFile(p, bytes.substr(0, bytes.size() / 2));
    }));
    EXPECT_EQ(-2, make("crc.qel", [](const fs::path &p) {
        // Stored members keep their bytes verbatim; change one so the CRC no longer fits.
        writeZip(p, {{"def.xml", "<definition-bytes/>"}}, true);
        auto bytes = readFile(p);
        const auto at = bytes.find("definition-bytes");
        ASSERT_NE(std::string::npos, at);
        bytes[at] = 'D';
        writeFile(p, bytes);
    }));
    // The logo's CRC is checked as well as the definition's.
    EXPECT_EQ(-2, make("crclogo.qel", [](const fs::path &p) {
        writeZip(p, {{"def.xml", "<d/>"}, {"logo.bmp", "logo-bytes-here"}}, true);
        auto bytes = readFile(p);
        bytes[bytes.find("logo-bytes-here")] = 'L';
        writeFile(p, bytes);
    }));
    // One byte over kMaxChannelDefinitionBytes, or over kMaxChannelLogoBytes below, is enough to
    // get -2.
    EXPECT_EQ(-2, make("huge.qel", [](const fs::path &p) {
        writeZip(p, {{"def.xml", std::string(kMaxChannelDefinitionBytes + 1, ' ')}});
    }));
    EXPECT_EQ(-2, make("hugelogo.qel", [](const fs::path &p) {
        writeZip(p, {{"def.xml", "<d/>"}, {"logo.bmp", std::string(kMaxChannelLogoBytes + 1, 'x')}});
    }));
}

TEST(QelxChannelFile, OversizedDefinitionIsRefused)
{
    TempDir dir;
    const auto path = (dir / "big.qelx").string();
    // Five bytes of <?xml plus the cap in spaces puts the file five bytes over
    // kMaxChannelDefinitionBytes.
    writeFile(path, "<?xml" + std::string(kMaxChannelDefinitionBytes, ' '));
    EXPECT_EQ(-2, openFailureCode(path));
}

TEST(QelChannelFile, FailedReadIsLogged)
{
    zandrel::test::TempHome home;
    TempDir logs;
    LogFile::instance()->open(logs.path().string(), "test.log");
    TempDir dir;
    const auto path = dir / "nodef.qel";
    writeZip(path, {{"a.txt", "t"}});
    EXPECT_EQ(-4, openFailureCode(path.string()));
    // The log is read only after destroyInstance. The expected line has empty xml and logo names,
    // since the archive held neither.
    LogFile::destroyInstance();
    EXPECT_NE(std::string::npos, readFile(logs / "test.log")
                                     .find("*** Exception in QelChannelFileReader ctor, file name '" +
                                           path.string() + "', xml name '', logo name ''"));
}

// Only a regular file is read, whole and within its cap: a FIFO or a device named like a channel file
// fails at once instead of blocking, and the same bytes read beforehand give the same reader.
TEST(ChannelFileForm, OnlyRegularFilesWithinTheCapAreRead)
{
    TempDir dir;
    for (const char *name : {"pipe.qel", "pipe.qelx"}) {
        const std::string path = (dir / name).string();
        // A FIFO is neither XML nor an archive, and it fails at once with -3 instead of blocking
        // while waiting for a writer.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        EXPECT_FALSE(isXmlChannelFile(path));
        EXPECT_EQ(-3, openFailureCode(path));
    }
    // /dev/zero likewise fails with -3 instead of being read without end.
    EXPECT_EQ(-3, openFailureCode("/dev/zero"));
    const auto big = dir / "big.qel";
    writeFile(big, "PK");
    // A file one byte over kMaxDocumentBytes that starts like a zip gives -2, not the -3 of an
    // unreadable archive.
    fs::resize_file(big, kMaxDocumentBytes + 1);
    EXPECT_EQ(-2, openFailureCode(big.string()));

    const auto packed = dir / "packed.qel";
    writeZip(packed, {{"def.xml", kDefinition}, {"logo.bmp", "logo"}});
    // Bytes that were read beforehand give the same reader, and the path passed in is kept as its
    // file name.
    const auto fromBytes = openChannelFile(packed.string(), readFile(packed));
    EXPECT_EQ(kDefinition, fromBytes->getXml());
    EXPECT_EQ("logo.bmp", fromBytes->getLogoFileName());
    EXPECT_EQ(packed.string(), fromBytes->getFileName());
    // With bytes given, a file named x.qelx need not exist: the bytes alone decide the XML form.
    EXPECT_EQ(kDefinition, openChannelFile("x.qelx", kDefinition)->getXml());
}
