#include "model/parsedef_loader.h"

#include "model/channel_file.h"
#include "model/db/zdb_channel.h"
#include "tests/model/zip_builder.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using zandrel::test::TempDir;
using zandrel::test::writeFile;
using zandrel::test::writeZip;

namespace {

std::string definition(const std::string &rootAttributes, const std::string &body = "<rules/>")
{
    return "<?xml version=\"1.0\"?><parsedef " + rootAttributes + ">" + body + "</parsedef>";
}

int loadText(ParsedefLoader &loader, const std::string &xml)
{
    ZdbChannel channel;
    channel.set_data(xml);
    return loader.loadFromChannel(channel);
}

} // namespace

TEST(ParsedefLoader, RootAttributesAndTheirDefaults)
{
    ParsedefLoader loader;
    // Nothing loaded: the values of absent attributes.
    EXPECT_EQ(-1, loader.version());
    EXPECT_EQ(30, loader.history());
    EXPECT_EQ("", loader.url());
    EXPECT_EQ("", loader.charset());

    ASSERT_EQ(0, loadText(loader, definition("version=\"3\" history=\"7\" url=\"http://s.example/\" "
                                             "name=\"N &amp; M\" charset=\"windows-1251\" category=\"C\"")));
    EXPECT_EQ(3, loader.version());
    EXPECT_EQ(7, loader.history());
    EXPECT_EQ("http://s.example/", loader.url());
    EXPECT_EQ("N & M", loader.name());
    EXPECT_EQ("windows-1251", loader.charset());
    EXPECT_EQ("C", loader.category());
    EXPECT_TRUE(loader.isLoaded());

    ASSERT_EQ(0, loadText(loader, definition("history=\"12days\" version=\"x\"")));
    EXPECT_EQ(12, loader.history()); // read as atoi does
    EXPECT_EQ(0, loader.version());
    EXPECT_EQ("", loader.charset());
    EXPECT_EQ(-1, ParsedefLoader().version());
}

TEST(ParsedefLoader, BadDefinitionsFailWithoutDocument)
{
    const std::string texts[] = {"", "<parsedef history=\"7\"><rules></parsedef>", "not xml at all"};
    for (const auto &text : texts) {
        SCOPED_TRACE(text);
        ParsedefLoader loader;
        ASSERT_EQ(0, loadText(loader, definition("history=\"9\"")));
        EXPECT_EQ(-1, loadText(loader, text));
        EXPECT_FALSE(loader.isLoaded());
        EXPECT_EQ(30, loader.history());
    }
}

TEST(ParsedefLoader, ExternalEntitiesAreNotRead)
{
    TempDir dir;
    writeFile(dir / "secret.txt", "TOPSECRET");
    ParsedefLoader loader;
    const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY s SYSTEM \"file://" +
                            (dir / "secret.txt").string() + "\">]><p name=\"&s;\" url=\"x&s;\"><rules/></p>";
    loadText(loader, xml);
    EXPECT_EQ(std::string::npos, loader.name().find("TOPSECRET"));
    EXPECT_EQ(std::string::npos, loader.url().find("TOPSECRET"));
}

TEST(ParsedefLoader, LoadFileRemembersPathAndFolder)
{
    TempDir dir;
    const auto path = dir / "feeds" / "news.qelx";
    writeFile(path, definition("logo=\"logo.bmp\" url=\"http://s.example/\""));
    ParsedefLoader loader;
    ASSERT_EQ(0, loader.loadFile(path.string()));
    EXPECT_EQ(path.string(), loader.filePath());
    EXPECT_EQ((dir / "feeds" / "logo.bmp").string(), loader.logoPath());
    EXPECT_EQ(definition("logo=\"logo.bmp\" url=\"http://s.example/\""), loader.xmlText());

    EXPECT_EQ(-1, loader.loadFile((dir / "missing.qel").string()));
    EXPECT_FALSE(loader.isLoaded());
}

TEST(ParsedefLoader, LogoNamesOnlyAFileBesideTheChannelFile)
{
    struct Case {
        const char *logo;
        bool accepted;
    };
    const Case cases[] = {
        {"logo.bmp", true}, {"../logo.bmp", false}, {"sub/logo.bmp", false},
        {"..", false},      {"/etc/passwd", false}, {"..\\logo.bmp", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logo);
        TempDir dir;
        fs::create_directories(dir / "feeds" / "sub");
        writeFile(dir / "logo.bmp", "OUTSIDE");
        writeFile(dir / "feeds" / "logo.bmp", "INSIDE");
        writeFile(dir / "feeds" / "sub" / "logo.bmp", "SUB");
        const auto path = dir / "feeds" / "c.qelx";
        writeFile(path, definition(std::string("logo=\"") + c.logo + "\""));
        ParsedefLoader loader;
        ASSERT_EQ(0, loader.loadFile(path.string()));
        const auto reader = openChannelFile(path.string());
        const auto logo = loader.readLogo(*reader);
        EXPECT_EQ(c.accepted ? "INSIDE" : "", std::string(logo.begin(), logo.end()));
        EXPECT_EQ(c.accepted ? (dir / "feeds" / c.logo).string() : "", loader.logoPath());
    }
}

TEST(ParsedefLoader, LogoMustBeASmallRegularFile)
{
    TempDir dir;
    const auto path = dir / "c.qelx";
    writeFile(path, definition("logo=\"logo.bmp\""));
    ParsedefLoader loader;
    ASSERT_EQ(0, loader.loadFile(path.string()));
    const auto reader = openChannelFile(path.string());

    writeFile(dir / "elsewhere.bmp", "LINKED");
    fs::create_symlink(dir / "elsewhere.bmp", dir / "logo.bmp");
    EXPECT_TRUE(loader.readLogo(*reader).empty());

    fs::remove(dir / "logo.bmp");
    fs::create_directory(dir / "logo.bmp");
    EXPECT_TRUE(loader.readLogo(*reader).empty());

    fs::remove(dir / "logo.bmp");
    writeFile(dir / "logo.bmp", std::string(kMaxChannelLogoBytes + 1, 'x'));
    EXPECT_TRUE(loader.readLogo(*reader).empty());

    fs::remove(dir / "logo.bmp");
    EXPECT_TRUE(loader.readLogo(*reader).empty()); // missing: no logo, no failure
}

TEST(ParsedefLoader, PackedLogoComesFromTheArchive)
{
    TempDir dir;
    const auto path = dir / "c.qel";
    writeZip(path, {{"def.xml", definition("logo=\"Logo.bmp\"")}, {"img/logo.BMP", "PACKED"}});
    writeFile(dir / "Logo.bmp", "BESIDE");
    const auto reader = openChannelFile(path.string());
    ParsedefLoader loader;
    ASSERT_EQ(0, loader.load(*reader));
    const auto logo = loader.readLogo(*reader);
    EXPECT_EQ("PACKED", std::string(logo.begin(), logo.end()));
}

TEST(ParsedefLoader, PathWithoutFolderGivesTheBareLogoName)
{
    TempDir dir;
    writeFile(dir / "c.qelx", definition("logo=\"l.bmp\""));
    const auto previous = fs::current_path();
    fs::current_path(dir.path());
    ParsedefLoader loader;
    const int rc = loader.loadFile("c.qelx");
    fs::current_path(previous);
    ASSERT_EQ(0, rc);
    EXPECT_EQ("l.bmp", loader.logoPath());
}

TEST(ParsedefLoader, RuleSetIsTheRootsFirstElementChild)
{
    ParsedefLoader loader;
    ASSERT_EQ(
        0, loadText(loader, definition("", "text<Rules Match=\"x\" match=\"SUBSTR\" linksearch=\"first\">"
                                           "<START><table id=\"t\" class=\"\"/></START> between "
                                           "<Headline>Breaking<td/></Headline><other/></Rules><second/>")));
    const ParsedefRuleSet set = loader.ruleSet();
    EXPECT_EQ(ParsedefValueMatch::Substring, set.match);
    EXPECT_TRUE(set.firstLinkOnly);
    ASSERT_EQ(3u, set.rules.size());
    EXPECT_EQ(ParsedefRuleKind::Start, set.rules[0].kind);
    ASSERT_EQ(1u, set.rules[0].patterns.size());
    const ParsedefPattern &table = set.rules[0].patterns[0];
    EXPECT_FALSE(table.isText);
    EXPECT_EQ("table", table.text);
    ASSERT_EQ(2u, table.attributes.size());
    EXPECT_EQ("id", table.attributes[0].name);
    EXPECT_EQ("t", table.attributes[0].value.value_or("absent"));
    EXPECT_FALSE(table.attributes[1].value.has_value()); // an empty value counts as absent
    EXPECT_EQ(ParsedefRuleKind::Headline, set.rules[1].kind);
    ASSERT_EQ(2u, set.rules[1].patterns.size());
    EXPECT_TRUE(set.rules[1].patterns[0].isText);
    EXPECT_EQ("Breaking", set.rules[1].patterns[0].text);
    EXPECT_EQ(ParsedefRuleKind::End, set.rules[2].kind); // any other name
    EXPECT_TRUE(set.has(ParsedefRuleKind::Headline));
    EXPECT_FALSE(set.has(ParsedefRuleKind::Link));
    EXPECT_TRUE(ParsedefLoader().ruleSet().rules.empty());
}
