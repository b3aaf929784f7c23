#include "model/opml_importer.h"

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/limited_run.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using zandrel::test::readFile;
using zandrel::test::TempHome;
using zandrel::test::writeFile;

namespace {

std::string fixture(const std::string &name)
{
    return readFile(std::filesystem::path(ZANDREL_TEST_DATA) / "opml" / name);
}

class OpmlImport : public testing::Test {
protected:
    void SetUp() override { db.recreate(); }

    // Imports a text under the top of the library; the title folder's id, or -2 when import failed.
    folder_id_t importText(const std::string &text, folder_id_t parent = invalid_id)
    {
        OpmlImporter importer(db, "", text);
        folder_id_t made = -2;
        if (!importer.import(parent, made))
            return -2;
        refusals = importer.refusals();
        return made;
    }

    std::map<std::string, ZdbFolder> foldersByName()
    {
        std::map<std::string, ZdbFolder> byName;
        folder_ids_t fids;
        db.get_folder_ids(fids);
        for (folder_id_t fid : fids) {
            ZdbFolder folder;
            db.get_folder(fid, folder);
            byName[folder.get_name()] = folder;
        }
        return byName;
    }

    std::map<std::string, ZdbChannel> channelsByName()
    {
        ZdbChannels channels;
        db.get_all_channels(channels);
        std::map<std::string, ZdbChannel> byName;
        for (auto &channel : channels)
            byName[channel.get_name()] = channel;
        return byName;
    }

    // Names of the folders a channel is linked into.
    std::set<std::string> foldersOf(const ZdbChannel &channel)
    {
        folder_ids_t fids;
        db.get_folders_with_channel(channel.get_cid(), fids);
        std::set<std::string> names;
        for (folder_id_t fid : fids) {
            ZdbFolder folder;
            db.get_folder(fid, folder);
            names.insert(folder.get_name());
        }
        return names;
    }

    TempHome home;
    Zdb db{(home.home() / "zandrel.db").string()};
    std::vector<OpmlRefusal> refusals;
};

// The fixture with all white space between elements removed.
std::string compact(const std::string &text)
{
    return std::regex_replace(text, std::regex(">\\s+<"), "><");
}

} // namespace

TEST_F(OpmlImport, TitleFolderTakesEveryChannelAndMissingTitleLinksNone)
{
    struct Case {
        const char *name;
        std::string head;
        bool titleFolder;
    };
    const Case cases[] = {
        {"with title", "<head><title>My feeds</title></head>", true},
        {"empty title", "<head><title></title></head>", false},
        {"no head", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.recreate();
        const std::string text = "<opml>" + c.head +
                                 "<body><outline text='One' xmlUrl='http://one.example/rss'/>"
                                 "<outline text='Two' xmlUrl='http://two.example/rss'/></body></opml>";
        const folder_id_t made = importText(text);
        ASSERT_NE(-2, made);
        auto channels = channelsByName();
        ASSERT_EQ(2u, channels.size());
        if (c.titleFolder) {
            ZdbFolder folder;
            ASSERT_TRUE(db.get_folder(made, folder));
            EXPECT_EQ("My feeds", folder.get_name());
            EXPECT_EQ(std::set<std::string>{"My feeds"}, foldersOf(channels["One"]));
            EXPECT_EQ(std::set<std::string>{"My feeds"}, foldersOf(channels["Two"]));
            EXPECT_EQ(2, db.folder_channel_count(made));
        } else {
            EXPECT_EQ(invalid_id, made);
            EXPECT_TRUE(foldersByName().empty());
            EXPECT_TRUE(foldersOf(channels["One"]).empty());
        }
    }
}

TEST_F(OpmlImport, NestedOutlinesBecomeFoldersAndChannelsJoinEveryEnclosingFolder)
{
    const std::string indented = fixture("nested.opml");
    for (const std::string &text : {indented, compact(indented)}) {
        SCOPED_TRACE(text.size());
        db.recreate();
        const folder_id_t parent = db.add_folder(invalid_id, "Imports");
        const folder_id_t made = importText(text, parent);
        ASSERT_NE(-2, made);

        auto folders = foldersByName();
        ASSERT_EQ(5u, folders.size()); // Imports, Subscriptions, Technology, Deep, News
        const ZdbFolder &title = folders["Subscriptions"];
        const ZdbFolder &tech = folders["Technology"];
        const ZdbFolder &deep = folders["Deep"];
        const ZdbFolder &news = folders["News"];
        EXPECT_EQ(made, title.get_fid());
        EXPECT_EQ(parent, title.get_parent_fid());
        EXPECT_EQ(title.get_fid(), tech.get_parent_fid());
        EXPECT_EQ(tech.get_fid(), deep.get_parent_fid());
        // The second top-level folder is a sibling of the first, not its child.
        EXPECT_EQ(title.get_fid(), news.get_parent_fid());
        EXPECT_EQ(1, title.get_level());
        EXPECT_EQ(2, tech.get_level());
        EXPECT_EQ(3, deep.get_level());
        EXPECT_EQ(2, news.get_level());
        const std::string p = std::to_string(parent), t = std::to_string(title.get_fid()),
                          te = std::to_string(tech.get_fid());
        EXPECT_EQ("/" + p + "/" + t + "/" + te + "/", deep.get_lineage());

        auto channels = channelsByName();
        ASSERT_EQ(4u, channels.size());
        const ZdbChannel &alpha = channels["Alpha feed"];
        EXPECT_EQ("http://a.example/rss", alpha.get_url());
        EXPECT_EQ("http://a.example/", alpha.get_site_url());
        EXPECT_EQ("First feed", alpha.get_descr());
        EXPECT_EQ((std::set<std::string>{"Subscriptions", "Technology"}), foldersOf(alpha));
        EXPECT_EQ((std::set<std::string>{"Subscriptions", "Technology", "Deep"}),
                  foldersOf(channels["Beta feed"]));
        EXPECT_EQ((std::set<std::string>{"Subscriptions", "News"}), foldersOf(channels["Gamma feed"]));
        EXPECT_EQ(std::set<std::string>{"Subscriptions"}, foldersOf(channels["Top level feed"]));
        // The parent given to the import is not one of the folders the channels are linked into.
        EXPECT_EQ(0, db.folder_channel_count(parent));
    }
}

TEST_F(OpmlImport, MissingAttributesNamelessOutlinesAndChannelChildren)
{
    ASSERT_EQ(invalid_id, importText(fixture("missing_attributes.opml")));
    auto channels = channelsByName();
    std::set<std::string> urls;
    for (const auto &[name, channel] : channels)
        urls.insert(channel.get_url());
    EXPECT_EQ((std::set<std::string>{"http://text.example/rss", "http://fallback.example/rss",
                                     "http://nameless.example/rss", "http://parent.example/rss"}),
              urls);
    EXPECT_EQ("http://text.example/rss", channels["Only text"].get_url());
    EXPECT_EQ("http://fallback.example/rss", channels["Empty title falls back to text"].get_url());
    // No name at all: the channel still comes in, and its first refresh names it from the feed.
    EXPECT_EQ("http://nameless.example/rss", channels[""].get_url());
    EXPECT_EQ("", channels[""].get_site_url());
    EXPECT_EQ("", channels[""].get_descr());

    // Only the named outline without an address made a folder; nothing below a channel or a nameless
    // outline was visited.
    auto folders = foldersByName();
    ASSERT_EQ(1u, folders.size());
    EXPECT_EQ(1u, folders.count("Empty address is a folder"));
}

TEST_F(OpmlImport, DuplicatesAreImportedAsTheyStand)
{
    const std::string text = fixture("duplicates.opml");
    ASSERT_NE(-2, importText(text));
    ASSERT_NE(-2, importText(text));
    // No look-up of channels already in the library: each outline makes a channel of its own, and each
    // folder outline a folder of its own, also with a name used before.
    EXPECT_EQ(4, db.channel_count());
    folder_ids_t fids;
    db.get_folder_ids(fids);
    EXPECT_EQ(6u, fids.size());
    for (const auto &[name, folder] : foldersByName()) {
        if (name == "One") {
            EXPECT_EQ(1, db.folder_channel_count(folder.get_fid()));
        }
    }
}

TEST_F(OpmlImport, AddressesOtherThanWebAreRefusedAndTheRestIsImported)
{
    ASSERT_NE(-2, importText(fixture("refused_urls.opml")));

    auto channels = channelsByName();
    ASSERT_EQ(2u, channels.size());
    // Kept addresses are stored as they would be followed: blanks trimmed, the scheme lower-cased.
    EXPECT_EQ("http://Good.Example/rss", channels["Good"].get_url());
    EXPECT_EQ("", channels["Good"].get_site_url());
    EXPECT_EQ((std::set<std::string>{"Mixed", "Folder"}), foldersOf(channels["Good"]));
    EXPECT_EQ("https://secure.example/feed", channels["Secure"].get_url());

    struct Expected {
        const char *name;
        const char *url;
    };
    const Expected expected[] = {
        {"Local file", "file:///etc/passwd"},  {"Script", "javascript:alert(1)"},
        {"Ftp", "ftp://ftp.example/feed.xml"}, {"Good", "file:///home"},
        {"Data", "data:text/xml,<rss/>"},
    };
    ASSERT_EQ(std::size(expected), refusals.size());
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, refusals[i].name);
        EXPECT_EQ(expected[i].url, refusals[i].url);
        EXPECT_NE(std::string::npos, refusals[i].reason.find("http and https")) << refusals[i].reason;
        EXPECT_NE(std::string::npos, refusals[i].text().find(expected[i].url));
    }
}

TEST_F(OpmlImport, EntitiesNamingLocalFilesAreNeverRead)
{
    const auto secret = home.home() / "secret.txt";
    writeFile(secret, "TOP-SECRET-MARKER");
    const std::string uri = "file://" + secret.string();
    const std::string prolog = "<?xml version='1.0'?>\n<!DOCTYPE opml [\n  <!ENTITY leak SYSTEM '" + uri +
                               "'>\n  <!ENTITY % dtd SYSTEM '" + uri + "'>\n  %dtd;\n]>\n";
    // A parser that expands external entities would put the file into the title folder's name; in an
    // attribute the reference is an error that the recovering parser passes over.
    const std::string bodies[] = {
        "<opml><head><title>T&leak;</title></head><body><outline title='Folder'>"
        "<outline title='Feed' xmlUrl='http://feed.example/rss'/></outline></body></opml>",
        "<opml><head><title>T</title></head><body><outline title='Folder &leak;'>"
        "<outline title='Feed' description='&leak;' "
        "xmlUrl='http://feed.example/rss'/></outline></body></opml>",
    };
    for (const std::string &body : bodies) {
        SCOPED_TRACE(body);
        db.recreate();
        OpmlImporter importer(db, "", prolog + body);
        folder_id_t made = invalid_id;
        importer.import(invalid_id, made);

        SQLiteStmt dump(db.get_handle(), "SELECT (SELECT group_concat(name, '|') FROM folders) || '|' || "
                                         "(SELECT group_concat(name || descr || url, '|') FROM channels)");
        ASSERT_TRUE(dump.next_row());
        const std::string stored = dump.column_string(0);
        EXPECT_EQ(std::string::npos, stored.find("TOP-SECRET")) << stored;
        EXPECT_EQ(1, db.channel_count());
    }
}

TEST_F(OpmlImport, WalkIsOneTransactionWithItsTitleFolder)
{
    // A channel that the database refuses half way through the walk.
    SQLiteStmt trigger(db.get_handle(), "CREATE TRIGGER refuse BEFORE INSERT ON channels "
                                        "WHEN NEW.name = 'Gamma feed' BEGIN SELECT RAISE(ABORT, 'no'); END");
    ASSERT_EQ(101, trigger.step()); // SQLITE_DONE
    OpmlImporter importer(db, "", fixture("nested.opml"));
    folder_id_t made = invalid_id;
    EXPECT_THROW(importer.import(invalid_id, made), ZdbException);

    EXPECT_TRUE(foldersByName().empty()) << "no title folder is left of a failed walk";
    EXPECT_EQ(0, db.channel_count());
    EXPECT_EQ(invalid_id, made);
}

TEST(OpmlText, OnlyDocumentsWithAnOpmlRootAreOpml)
{
    struct Case {
        std::string text;
        bool opml;
    };
    const Case cases[] = {
        {"<opml><head><title>x</title></head><body/></opml>", true},
        {"<opml/>", true},
        {"<rss version='2.0'><channel/></rss>", false},
        {"<OPML/>", false},
        {"<x:opml xmlns:x='urn:x'/>", true}, // the local name decides, as libxml2 keeps the prefix apart
        {"not xml at all", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.opml, isOpmlText(c.text));
    }
}

TEST_F(OpmlImport, ReadsTheFileWhenNoTextIsGivenAndRefusesWhatIsNoOutline)
{
    const auto path = home.home() / "subs.opml";
    writeFile(path, fixture("nested.opml"));
    OpmlImporter fromFile(db, path.string());
    ASSERT_TRUE(fromFile.isValid());
    folder_id_t made = invalid_id;
    EXPECT_TRUE(fromFile.import(invalid_id, made));
    EXPECT_EQ(4, db.channel_count());

    db.recreate();
    OpmlImporter missing(db, (home.home() / "missing.opml").string());
    EXPECT_FALSE(missing.isValid());
    EXPECT_FALSE(missing.import(invalid_id, made));

    OpmlImporter rss(db, "", "<rss><channel><title>x</title></channel></rss>");
    EXPECT_FALSE(rss.isValid());
    EXPECT_FALSE(rss.import(invalid_id, made));

    // An outline with a title but no body outline: refused, and no empty folder is left for its title.
    for (const char *text : {"<opml><head><title>Empty</title></head><body/></opml>",
                             "<opml><head><title>Empty</title></head></opml>"}) {
        SCOPED_TRACE(text);
        OpmlImporter empty(db, "", text);
        ASSERT_TRUE(empty.isValid());
        EXPECT_FALSE(empty.import(invalid_id, made));
        EXPECT_EQ(invalid_id, made);
        EXPECT_TRUE(foldersByName().empty());
        EXPECT_EQ(0, db.channel_count());
    }
}

namespace {

std::string manyOutlines(int count)
{
    std::string text = "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Many</title></head><body>"
                       "<outline title=\"Group\">";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += "<outline title=\"F" + n + "\" xmlUrl=\"http://feeds.example/" + n + ".xml\"/>";
    }
    return text + "</outline></body></opml>";
}

} // namespace

// 100,000 outlines in one folder (and the title folder) are imported whole, in a child with a time
// limit far below what a recount per outline took; links keep document order and counts are exact.
TEST_F(OpmlImport, LargeFileIsImportedWhole)
{
    const int total = 100000;
    const auto outcome = zandrel::test::runLimited(
        [&] {
            OpmlImporter importer(db, "", manyOutlines(total));
            folder_id_t made = -2;
            if (!importer.import(invalid_id, made))
                return false;
            return importer.importedChannels() == total && importer.importedFolders() == 2 &&
                   db.channel_count() == total && db.folder_channel_count(made) == total;
        },
        60, 2048);
    ASSERT_EQ(outcome, zandrel::test::LimitedOutcome::Passed) << zandrel::test::describe(outcome);

    // The same in this process on a smaller file, to look at the links' order.
    ASSERT_NE(-2, importText(manyOutlines(50)));
    auto byName = foldersByName();
    SQLiteStmt order(db.get_handle(), "SELECT c.name FROM folder_channels fc JOIN channels c ON c.cid = fc.cid "
                         "WHERE fc.fid = ? ORDER BY fc.channel_order");
    order.bind(1, byName["Group"].get_fid());
    int expected = 0;
    while (order.next_row())
        EXPECT_EQ(order.column_string(0), "F" + std::to_string(expected++));
    EXPECT_EQ(expected, 50);
}

// Hostile OPML files (entity amplification, attribute floods) are refused: no importer is valid, and
// nothing is written.
TEST_F(OpmlImport, HostileFilesAreRefusedQuickly)
{
    std::vector<zandrel::test::HostileDocument> documents;
    for (auto &doc : zandrel::test::amplifiedDocuments())
        if (std::string_view(doc.name).substr(0, 4) == "opml")
            documents.push_back(doc);
    for (auto &doc : zandrel::test::attributeFloods())
        if (std::string_view(doc.name) == "opml")
            documents.push_back(doc);
    ASSERT_EQ(documents.size(), 3u);
    for (const auto &doc : documents) {
        const auto outcome = zandrel::test::runLimited([&] {
            OpmlImporter importer(db, "", doc.text);
            return !importer.isValid() && db.channel_count() == 0;
        });
        EXPECT_EQ(outcome, zandrel::test::LimitedOutcome::Passed) << doc.name << ": " << zandrel::test::describe(outcome);
    }
}
