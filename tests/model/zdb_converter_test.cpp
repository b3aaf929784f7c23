#include "model/zdb_converter.h"

#include "model/db/sqlite_stmt.h"
#include "model/db/zdb.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

// Records what the conversion reports; can fail at a given step to stand for a failure midway.
class RecordingProgress : public IProgDlg {
public:
    void Show() override { ++shows; }
    void Hide() override { ++hides; }
    void SetRange(unsigned total) override { ranges.push_back(total); }
    void SetPos(unsigned position) override { positions.push_back(position); }
    void Step() override
    {
        if (++steps == failAtStep)
            throw std::runtime_error("stopped");
    }
    void SetText(int kind) override { texts.push_back(kind); }

    int shows = 0;
    int hides = 0;
    int steps = 0;
    int failAtStep = -1;
    std::vector<unsigned> ranges;
    std::vector<unsigned> positions;
    std::vector<int> texts;
};

const char *const kNestedLibrary = R"(<ZandrelLibrary nextChannelId="6" nextFolderId="5" selFolderId="2">
  <Folders><LibFolder id="0"><Folders>
    <LibFolder id="-1" folderName="Library" selChannelIndex="2"/>
    <LibFolder id="1" folderName="News" expanded="1" selChannelIndex="1">
      <ChannelId>4</ChannelId><ChannelId>2</ChannelId><ChannelId>99</ChannelId>
      <Folders>
        <LibFolder id="2" parentid="1" folderName="World"><ChannelId>2</ChannelId></LibFolder>
        <LibFolder id="3" parentid="1" folderName="Empty"/>
      </Folders></LibFolder>
    <LibFolder id="4" folderName="Pages"><ChannelId>5</ChannelId></LibFolder>
  </Folders></LibFolder></Folders>
  <LocalChannel id="1" uri="http://local.test/" filename="/feeds/f.xml" name="Local" lastpubdate="0"/>
  <NetChannel id="2" uri="http://a.test/rss" name="Net" description="About" rating="4" feedtype="0"
      lastpubdate="1000000000" lastUpdateTime="1000000500" interval="30" historyTime="14" nameProtected="1"
      Last-Modified="lm" ETag="et"/>
  <NetChannel id="3" uri="http://bob:pw%2Fatom@b.test/atom" name="Atom" feedtype="2"/>
  <QelChannel id="4" uri="http://q.test/" name="Scraped QEL" feedtype="0"><![CDATA[<p/>]]><logodata/></QelChannel>
  <QelChannel id="5" uri="http://q.test/page" name="Scraped" feedtype="3"><![CDATA[<parsedef url="http://q.test/page"/>]]><logodata>AA==</logodata></QelChannel>
</ZandrelLibrary>)";

const char *const kContent = R"(<ZandrelContent>
  <FeedCache ChannelId="2">
    <FeedItem time="1000000000" visited="1"><title>Visited</title><subtitle>&lt;a href="/x"&gt;x&lt;/a&gt;</subtitle><uri>http://a.test/1</uri></FeedItem>
    <FeedItem time="1000000100" locked="1"><title>Locked</title><subtitle/><uri>http://a.test/2</uri></FeedItem>
    <FeedItem><title>Plain</title><subtitle/><uri>http://a.test/3</uri></FeedItem>
  </FeedCache>
  <FeedCache ChannelId="3"><FeedItem visited="1" locked="1"><title>Both</title><subtitle/><uri>http://b.test/1</uri></FeedItem></FeedCache>
</ZandrelContent>)";

const char *const kHistory = R"(<FeedHistory>
  <ItemHash>AAECAwQFBgcICQoLDA0ODxAREhM=</ItemHash>
  <ItemHash>/wECAwQFBgcICQoLDA0ODxAREhM=</ItemHash>
</FeedHistory>)";

class ZdbConverterTest : public testing::Test {
protected:
    void writeFiles(const std::string &library, const std::string &content = kContent,
                    const std::string &history = kHistory)
    {
        writeFile(files.library, library);
        if (!content.empty())
            writeFile(files.content, content);
        if (!history.empty())
            writeFile(files.history, history);
    }

    void convert()
    {
        convertOlderLibrary(library, db, progress, files, [this](const ZdbConverter &converter) {
            scheduleFolder = converter.newFolderId(4);
        });
    }

    std::int64_t scalar(const std::string &sql)
    {
        SQLiteStmt stmt(db.get_handle(), sql);
        EXPECT_TRUE(stmt.next_row()) << sql;
        return stmt.column_int64(0);
    }

    // The database's channel with the name.
    ZdbChannel channelNamed(const std::string &name)
    {
        ZdbChannels channels;
        db.get_all_channels(channels);
        for (const ZdbChannel &channel : channels)
            if (channel.get_name() == name)
                return channel;
        ADD_FAILURE() << "no channel " << name;
        return {};
    }

    ZdbFolder folderNamed(const std::string &name)
    {
        folder_ids_t fids;
        db.get_folder_ids(fids);
        for (folder_id_t fid : fids) {
            ZdbFolder folder;
            if (db.get_folder(fid, folder) && folder.get_name() == name)
                return folder;
        }
        ADD_FAILURE() << "no folder " << name;
        return {};
    }

    std::set<std::string> channelNamesIn(folder_id_t fid)
    {
        channel_ids_t cids;
        db.get_channels(fid, cids);
        std::set<std::string> names;
        for (channel_id_t cid : cids) {
            ZdbChannel channel;
            db.get_channel(cid, channel);
            names.insert(channel.get_name());
        }
        return names;
    }

    TempDir dir;
    OlderLibraryFiles files = OlderLibraryFiles::inFolder(dir.path().string());
    ChannelLibrary library;
    Zdb db{(dir / "zandrel.db").string()};
    RecordingProgress progress;
    folder_id_t scheduleFolder = -2;
};

TEST_F(ZdbConverterTest, NestedLibraryBecomesTheSameDatabase)
{
    writeFiles(kNestedLibrary);
    ASSERT_TRUE(needsOlderLibraryConversion(db, files));
    convert();
    EXPECT_FALSE(needsOlderLibraryConversion(db, files));

    EXPECT_EQ(5, db.channel_count());
    const ZdbChannel local = channelNamed("Local");
    EXPECT_EQ("/feeds/f.xml", local.get_url());
    EXPECT_EQ("http://local.test/", local.get_site_url());
    EXPECT_EQ(0, local.get_published()); // lastpubdate 0 is 1970-01-01 00:00:00, not "unset"
    EXPECT_EQ(1, scalar("SELECT etag IS NULL AND last_mod IS NULL FROM channels WHERE cid = " +
                        std::to_string(local.get_cid())));

    const ZdbChannel net = channelNamed("Net");
    EXPECT_EQ("http://a.test/rss", net.get_url());
    EXPECT_EQ("About", net.get_descr());
    EXPECT_TRUE(net.get_name_prot());
    EXPECT_EQ(4, net.get_rating());
    EXPECT_EQ(1000000000, net.get_published());
    EXPECT_EQ(1000000500, net.get_updated());
    EXPECT_EQ("et", net.get_etag());
    EXPECT_EQ("lm", net.get_last_mod());
    EXPECT_EQ(0, channelNamed("Atom").get_published()); // a missing attribute reads as 0
    EXPECT_EQ(2, channelNamed("Atom").get_type());
    // A password kept in the address moves into the protected password column.
    EXPECT_EQ("http://b.test/atom", channelNamed("Atom").get_url());
    EXPECT_EQ("bob", channelNamed("Atom").get_login());
    EXPECT_EQ("pw/atom", channelNamed("Atom").get_password());

    // The PARSEDEF is kept for a scraped channel only.
    const ZdbChannel scraped = channelNamed("Scraped");
    EXPECT_EQ(3, scraped.get_type());
    EXPECT_EQ("<parsedef url=\"http://q.test/page\"/>", scraped.get_data());
    EXPECT_EQ(1, scalar("SELECT data IS NULL FROM channels WHERE name = 'Scraped QEL'"));

    // Items with their flags, none new.
    ZdbItems items;
    db.get_items(net.get_cid(), items);
    ASSERT_EQ(3u, items.size());
    std::map<std::string, const ZdbItem *> byTitle;
    for (const ZdbItem &item : items)
        byTitle[item.get_title()] = &item;
    EXPECT_TRUE(byTitle.at("Visited")->get_visited());
    EXPECT_FALSE(byTitle.at("Visited")->get_locked());
    EXPECT_EQ("<a href=\"http://a.test/x\">x</a>", byTitle.at("Visited")->get_subtitle());
    EXPECT_EQ(1000000000, byTitle.at("Visited")->get_time());
    EXPECT_TRUE(byTitle.at("Locked")->get_locked());
    EXPECT_FALSE(byTitle.at("Plain")->get_visited());
    EXPECT_EQ(0, scalar("SELECT count(*) FROM items WHERE new <> 0"));
    EXPECT_EQ(4, scalar("SELECT count(*) FROM items"));

    // Folders: the tree, its levels and lineages, the channels and the selections.
    const ZdbFolder news = folderNamed("News");
    const ZdbFolder world = folderNamed("World");
    const ZdbFolder empty = folderNamed("Empty");
    const ZdbFolder pages = folderNamed("Pages");
    EXPECT_EQ(4, scalar("SELECT count(*) FROM folders"));
    EXPECT_EQ(-1, news.get_parent_fid());
    EXPECT_EQ(0, news.get_level());
    EXPECT_EQ("/", news.get_lineage());
    EXPECT_TRUE(news.get_exp());
    EXPECT_EQ(news.get_fid(), world.get_parent_fid());
    EXPECT_EQ(1, world.get_level());
    EXPECT_EQ("/" + std::to_string(news.get_fid()) + "/", world.get_lineage());
    EXPECT_EQ(news.get_fid(), empty.get_parent_fid());
    EXPECT_EQ((std::set<std::string>{"Net", "Scraped QEL"}), channelNamesIn(news.get_fid()));
    EXPECT_EQ(std::set<std::string>{"Net"}, channelNamesIn(world.get_fid()));
    EXPECT_TRUE(channelNamesIn(empty.get_fid()).empty());
    EXPECT_EQ(std::set<std::string>{"Scraped"}, channelNamesIn(pages.get_fid()));
    EXPECT_EQ(net.get_cid(), news.get_sel_cid()); // index 1 of News is old channel 2
    EXPECT_EQ(-1, world.get_sel_cid());

    EXPECT_EQ(world.get_fid(), db.get_cur_fid());
    EXPECT_EQ(channelNamed("Atom").get_cid(), db.get_lib_sel_cid()); // the library's third channel
    EXPECT_EQ(pages.get_fid(), scheduleFolder);

    EXPECT_EQ(2, scalar("SELECT count(*) FROM history"));
    EXPECT_EQ(1,
              scalar("SELECT count(*) FROM history WHERE hash = 'ff0102030405060708090a0b0c0d0e0f10111213'"));
}

TEST_F(ZdbConverterTest, ProgressLoadsThreeFilesThenStepsThroughTheConversion)
{
    writeFiles(kNestedLibrary);
    convert();
    // Loading: range 3, one position per file. Conversion: 2 x 5 channels + 2 x 5 folders (the special
    // folder counts) + 2 digests + 1; it steps 5 + 5 + 4 + 4 + 2 + 1 times.
    EXPECT_EQ((std::vector<int>{0, 1}), progress.texts);
    EXPECT_EQ((std::vector<unsigned>{3, 23}), progress.ranges);
    EXPECT_EQ((std::vector<unsigned>{1, 2, 3, 0}), progress.positions);
    EXPECT_EQ(21, progress.steps);
    EXPECT_EQ(2, progress.shows);
    EXPECT_EQ(2, progress.hides);
}

TEST_F(ZdbConverterTest, FlatLibraryWithoutContentOrHistory)
{
    writeFiles(R"(<ZandrelLibrary selFolderId="7">
  <NetChannel id="1" name="One"/><NetChannel id="1" name="Twin"/><NetChannel id="2" name="Two"/>
  <LibFolder id="1" folderName="Top"><ChannelId>2</ChannelId><ChannelId>1</ChannelId></LibFolder>
  <LibFolder id="2" parentid="1" folderName="Child"/>
  <LibFolder id="3" parentid="2" folderName="Grandchild"><ChannelId>1</ChannelId></LibFolder>
  <LibFolder id="6" parentid="-1" folderName="Other"/>
</ZandrelLibrary>)",
               "", "");
    convert();
    EXPECT_EQ(3, db.channel_count());
    const ZdbFolder top = folderNamed("Top");
    const ZdbFolder child = folderNamed("Child");
    const ZdbFolder grandchild = folderNamed("Grandchild");
    EXPECT_EQ(2, grandchild.get_level());
    EXPECT_EQ("/" + std::to_string(top.get_fid()) + "/" + std::to_string(child.get_fid()) + "/",
              grandchild.get_lineage());
    EXPECT_EQ(-1, folderNamed("Other").get_parent_fid());
    // Memberships of a duplicated old id go to its first channel.
    EXPECT_EQ((std::set<std::string>{"One", "Two"}), channelNamesIn(top.get_fid()));
    EXPECT_EQ(std::set<std::string>{"One"}, channelNamesIn(grandchild.get_fid()));
    EXPECT_EQ(-1, db.get_cur_fid()); // folder 7 was never there
    EXPECT_EQ(-1, db.get_lib_sel_cid());
    EXPECT_EQ(-1, scheduleFolder); // the schedule names old folder 4, which this library lacks
    EXPECT_EQ(0, scalar("SELECT count(*) FROM history"));
}

TEST_F(ZdbConverterTest, DamagedFileFailsNamingItAndLeavesNoDatabase)
{
    using Reason = OlderLibraryError::Reason;
    const std::string library = kNestedLibrary;
    const std::string content = kContent;
    const struct {
        const char *name;
        std::string library;
        std::string content;
        std::string history;
        const std::string &file;
        Reason reason;
    } cases[] = {
        {"truncatedLibrary", library.substr(0, library.size() / 2), content, kHistory, files.library,
         Reason::BrokenXml},
        {"libraryOfAnotherShape", "<FeedHistory/>", content, kHistory, files.library,
         Reason::UnexpectedShape},
        {"truncatedHistory", library, content, std::string(kHistory).substr(0, 60), files.history,
         Reason::BrokenXml},
        {"itemChildrenOutOfOrder", library,
         "<ZandrelContent><FeedCache "
         "ChannelId=\"2\"><FeedItem><uri/></FeedItem></FeedCache></ZandrelContent>",
         kHistory, files.content, Reason::UnexpectedShape},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(c.library, c.content, c.history);
        try {
            convert();
            ADD_FAILURE() << "converted";
        } catch (const OlderLibraryError &error) {
            EXPECT_EQ(error.file(), c.file);
            EXPECT_EQ(error.reason(), c.reason);
        }
        EXPECT_FALSE(std::filesystem::exists(db.get_path()));
        EXPECT_TRUE(needsOlderLibraryConversion(db, files));
        EXPECT_EQ(progress.shows, progress.hides);
        EXPECT_EQ(readFile(files.library), c.library) << "the older files stay as they are";
    }
}

TEST_F(ZdbConverterTest, ContentCutShortConvertsTheItemsReadBeforeTheBreak)
{
    // Cut inside the second cache: the first channel's items are converted, the second's are lost.
    const std::string content = kContent;
    writeFiles(kNestedLibrary, content.substr(0, content.find("<FeedCache ChannelId=\"3\">") + 30));
    convert();
    EXPECT_EQ(5, db.channel_count());
    ZdbItems items;
    db.get_items(channelNamed("Net").get_cid(), items);
    EXPECT_EQ(3u, items.size());
    EXPECT_EQ(3, scalar("SELECT count(*) FROM items"));
    EXPECT_EQ(2, scalar("SELECT count(*) FROM history")) << "the history file is read as usual";
}

TEST_F(ZdbConverterTest, FailureDuringConversionLeavesNoDatabase)
{
    writeFiles(kNestedLibrary);
    // Fail in each step in turn: channels, items, folders, folder channels, history, the last step.
    for (int failAt : {3, 7, 12, 16, 19, 21}) {
        progress.steps = 0;
        progress.failAtStep = failAt;
        EXPECT_ANY_THROW(convert()) << failAt;
        EXPECT_FALSE(std::filesystem::exists(db.get_path())) << failAt;
    }
    // The next start converts the library.
    progress.steps = 0;
    progress.failAtStep = -1;
    convert();
    EXPECT_EQ(5, db.channel_count());
}

// Ends the process (as a kill would, with no unwinding and no clean-up) at a chosen step.
class KillingProgress : public RecordingProgress {
public:
    void SetPos(unsigned position) override
    {
        if (++calls == killAt)
            ::_exit(0);
        RecordingProgress::SetPos(position);
    }
    void Step() override
    {
        if (++calls == killAt)
            ::_exit(0);
        RecordingProgress::Step();
    }
    int calls = 0;
    int killAt = -1;
};

// A conversion killed at any step, in a forked child, leaves no database or a whole one, and the next
// start converts when there is none.
TEST_F(ZdbConverterTest, KilledConversionLeavesNoDatabaseOrAWholeOne)
{
    writeFiles(kNestedLibrary);
    // 4 positions while loading, 21 steps converting; one more kills in the schedule step, after the
    // database is in place.
    for (int killAt = 1; killAt <= 26; ++killAt) {
        SCOPED_TRACE(killAt);
        std::filesystem::remove(db.get_path());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingProgress killing;
            killing.killAt = killAt;
            ChannelLibrary fresh;
            Zdb childDb(db.get_path());
            convertOlderLibrary(fresh, childDb, killing, files, [&](const ZdbConverter &) { ::_exit(0); });
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        Zdb after(db.get_path());
        if (needsOlderLibraryConversion(after, files)) {
            EXPECT_LT(killAt, 26);
            ChannelLibrary again;
            RecordingProgress quiet;
            convertOlderLibrary(again, after, quiet, files);
            EXPECT_FALSE(std::filesystem::exists(convertingDatabasePath(db.get_path())));
        } else {
            EXPECT_EQ(killAt, 26);
            after.open();
        }
        EXPECT_EQ(5, after.channel_count());
        folder_ids_t fids;
        after.get_folder_ids(fids);
        EXPECT_EQ(4u, fids.size());
    }
}

TEST_F(ZdbConverterTest, ConverterOnAnOpenDatabaseStoresNothingWhenItFails)
{
    writeFiles(kNestedLibrary);
    library.loadLibrary(files.library);
    library.loadItems(files.content);
    library.loadHistory(files.history);
    db.recreate();
    progress.failAtStep = 17; // in the history step, after channels, items and folders were written
    EXPECT_THROW(ZdbConverter(&library, &db, &progress).convert(), std::runtime_error);
    for (const char *table : {"channels", "items", "folders", "folder_channels", "history"})
        EXPECT_EQ(0, scalar(std::string("SELECT count(*) FROM ") + table)) << table;
    EXPECT_EQ(-1, db.get_cur_fid());
}

} // namespace
