/*
 * Exercises ChannelLibrary's reading of three XML files, each written by the fixture into a fresh
 * temporary directory and then loaded: the library of channels and folders, the content of feed
 * caches, and the history of item digests. The tests check what a new or bare library holds and
 * how each channel element and each folder layout is read, whether flat with parent ids or nested
 * in Folders elements. They check how cached items are matched to channels by id, and which
 * malformed input throws XmlPersistException or XmlException. They also check that content cut off
 * mid-document or a missing content or history file is tolerated, and how often the message pump
 * runs during a large load.
 */
#include "model/channel_library.h"

#include "foundation/message_pump.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace {

using zandrel::test::TempDir;
using zandrel::test::writeFile;

// Each test gets its own TempDir and an empty ChannelLibrary. The helpers write under fixed file
// names, so a second write of the same kind replaces the first file on disk.
class ChannelLibraryTest : public testing::Test {
protected:
    // Writes the XML into the temporary directory and returns the full path as a string, since the
    // load methods take a path.
    std::string file(const std::string &name, const std::string &xml)
    {
        writeFile(dir / name, xml);
        return (dir / name).string();
    }
    void loadLibrary(const std::string &xml) { library.loadLibrary(file("ZandrelLibrary.xml", xml)); }
    void loadItems(const std::string &xml) { library.loadItems(file("ZandrelContent.xml", xml)); }

    // Ids in the order getAllFolders yields them; the tests compare whole vectors, so any change
    // in traversal order fails them.
    std::vector<std::int32_t> folderIds() const
    {
        std::vector<std::int32_t> ids;
        for (const LibFolder &folder : library.getAllFolders())
            ids.push_back(folder.getId());
        return ids;
    }

    TempDir dir;
    ChannelLibrary library;
};

// Before anything is loaded the library already holds folder -1, named "Library", and no channels.
TEST_F(ChannelLibraryTest, NewLibraryHasOnlyTheSpecialFolder)
{
    ASSERT_NE(nullptr, library.getFolder(-1));
    EXPECT_EQ("Library", library.getFolder(-1)->getName());
    EXPECT_EQ(std::vector<std::int32_t>{-1}, folderIds());
    EXPECT_EQ(0u, library.getChannelCount());
}

// A root element with no attributes leaves the next channel id at 0, the next folder id at 1 and
// the selected folder at -1.
TEST_F(ChannelLibraryTest, RootWithoutAttributesGivesTheDefaults)
{
    loadLibrary("<ZandrelLibrary/>");
    EXPECT_EQ(0, library.getNextChannelId());
    EXPECT_EQ(1, library.getNextFolderId());
    EXPECT_EQ(-1, library.getSelFolderId());
}

// One element of each channel kind. For LocalChannel the uri attribute becomes the site uri and
// filename becomes the uri. For NetChannel entities are decoded and the HTTP validators are kept
// as written. For QelChannel the CDATA text is its data and logodata is decoded from base64.
TEST_F(ChannelLibraryTest, ReadsEachChannelType)
{
    loadLibrary(R"(<ZandrelLibrary nextChannelId="9" selFolderId="4">
  <LocalChannel id="1" uri="http://site.test/" filename="/feeds/local.xml" name="Local" feedtype="1"/>
  <NetChannel id="2" uri="http://a.test/rss" siteuri="http://a.test/" name="A &amp; B" description="d"
      rating="3" lastpubdate="1000" lastUpdateTime="2000" interval="60" historyTime="7" nameProtected="2"
      Last-Modified="Tue, 01 Jan 2019 00:00:00 GMT" ETag="&quot;e1&quot;"/>
  <QelChannel id="3" uri="http://q.test/" charset="iso-8859-1" name="Q"><![CDATA[<parsedef url="http://q.test/"/>]]>
    <logodata>Qk0y
AA==</logodata></QelChannel>
</ZandrelLibrary>)");
    ASSERT_EQ(3u, library.getChannelCount());
    EXPECT_EQ(9, library.getNextChannelId());
    EXPECT_EQ(4, library.getSelFolderId());

    // Channels are indexed by the order they were read, not by their id attributes.
    const Channel &local = *library.getChannel(0);
    EXPECT_NE(nullptr, dynamic_cast<const LocalChannel *>(&local));
    EXPECT_EQ("/feeds/local.xml", local.getUri());
    EXPECT_EQ("http://site.test/", local.getSiteUri());
    EXPECT_EQ(1, local.getFeedType());

    const auto &net = dynamic_cast<const NetChannel &>(*library.getChannel(1));
    EXPECT_EQ("A & B", net.getName());
    EXPECT_EQ("http://a.test/", net.getSiteUri());
    EXPECT_EQ(0, net.getFeedType()); // no "feedtype": RSS
    EXPECT_EQ(3, net.getRating());
    EXPECT_EQ(1000, net.getLastPubDate());
    EXPECT_EQ(2000, net.getLastUpdateTime());
    EXPECT_EQ(60, net.getInterval());
    EXPECT_EQ(7, net.getHistoryTime());
    // nameProtected="2" still reads as true.
    EXPECT_TRUE(net.isNameProtected());
    EXPECT_EQ("\"e1\"", net.getETag());
    EXPECT_EQ("Tue, 01 Jan 2019 00:00:00 GMT", net.getLastModified());

    const auto &qel = dynamic_cast<const QelChannel &>(*library.getChannel(2));
    EXPECT_EQ(0, qel.getFeedType()); // reading replaces the constructor's 3
    EXPECT_EQ("<parsedef url=\"http://q.test/\"/>", qel.getData());
    EXPECT_EQ("iso-8859-1", qel.getCharset());
    EXPECT_EQ((std::vector<unsigned char>{'B', 'M', '2', 0}), qel.getLogo()); // the line break is skipped
}

// Self-closing QelChannel and LibFolder elements have no children to read, so the reader must not
// go looking for CDATA, logodata or ChannelId inside the next sibling.
TEST_F(ChannelLibraryTest, EmptyQelChannelReadsOnlyItsAttributes)
{
    loadLibrary(R"(<ZandrelLibrary><QelChannel id="1" name="Q"/><NetChannel id="2" name="N"/>
      <LibFolder id="5" folderName="F"/><LibFolder id="6" folderName="G"><ChannelId>2</ChannelId></LibFolder>
    </ZandrelLibrary>)");
    ASSERT_EQ(2u, library.getChannelCount());
    EXPECT_EQ("Q", library.getChannel(0)->getName());
    EXPECT_EQ("N", library.getChannel(1)->getName());
    // The empty folder does not take its sibling's channel or the sibling itself.
    ASSERT_NE(nullptr, library.getFolder(5));
    EXPECT_TRUE(library.getFolder(5)->getChannelIds().empty());
    ASSERT_NE(nullptr, library.getFolder(6));
    EXPECT_EQ(std::vector<std::int32_t>{2}, library.getFolder(6)->getChannelIds());
}

// A QelChannel with content must be followed by logodata after its CDATA. For wrongElement the
// exception text names the element that was expected, here logodata, as in the other tests below.
TEST_F(ChannelLibraryTest, QelChannelWithoutLogodataFails)
{
    const struct {
        const char *name;
        const char *xml;
        int code;
    } cases[] = {
        {"anotherElementFollows",
         "<ZandrelLibrary><QelChannel id=\"1\"><![CDATA[x]]></QelChannel><NetChannel/></ZandrelLibrary>",
         XmlPersistException::wrongElement},
        {"cdataAfterLogodata",
         "<ZandrelLibrary><QelChannel id=\"1\"><logodata>AA==</logodata><![CDATA[x]]></QelChannel>"
         "<NetChannel/></ZandrelLibrary>",
         XmlPersistException::wrongElement},
        {"documentEnds", "<ZandrelLibrary><QelChannel id=\"1\"><![CDATA[x]]></QelChannel></ZandrelLibrary>",
         XmlPersistException::unexpectedEnd},
    };
    // All cases load into the same fixture library, each rewriting the file; ADD_FAILURE rather
    // than FAIL lets the remaining cases still run.
    for (const auto &c : cases) {
        try {
            loadLibrary(c.xml);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const XmlPersistException &e) {
            EXPECT_EQ(c.code, e.code()) << c.name;
            if (c.code == XmlPersistException::wrongElement) {
                EXPECT_EQ("logodata", e.text()) << c.name;
            }
        }
    }
}

// Flat layout: each LibFolder names its parent through parentid. The element with id -1 renames
// the special folder and sets its selected channel index rather than adding a folder.
TEST_F(ChannelLibraryTest, FlatFoldersJoinTheirParents)
{
    loadLibrary(R"(<ZandrelLibrary nextFolderId="20">
  <LibFolder id="-1" selChannelIndex="2" folderName="All"/>
  <LibFolder id="1" parentid="-1" folderName="A" expanded="1" selChannelIndex="0">
    <ChannelId>3</ChannelId><ChannelId></ChannelId><ChannelId/><ChannelId>1</ChannelId></LibFolder>
  <LibFolder id="2" parentid="1" folderName="A1"/>
  <LibFolder parentid="1" folderName="A2"/>
  <LibFolder id="4" parentid="0" folderName="B"/>
  <LibFolder id="5" parentid="77" folderName="Orphan"/>
</ZandrelLibrary>)");
    // A2 has no id, so it takes nextFolderId 20 and the counter moves to 21. The list is
    // depth-first, so A's children 2 and 20 come right after A and before B.
    EXPECT_EQ((std::vector<std::int32_t>{-1, 1, 2, 20, 4, 5}), folderIds());
    EXPECT_EQ(21, library.getNextFolderId());
    EXPECT_EQ("All", library.getFolder(-1)->getName());
    EXPECT_EQ(2, library.getSelChannelIndex(-1));
    const LibFolder *a = library.getFolder(1);
    ASSERT_NE(nullptr, a);
    EXPECT_TRUE(a->isExpanded());
    // Of four ChannelId elements the empty one and the self-closing one add nothing, leaving 3 and
    // 1 in document order.
    EXPECT_EQ((std::vector<std::int32_t>{3, 1}), a->getChannelIds());
    // parentid="-1" is stored as 0, the same as a top-level folder such as B with parentid="0".
    EXPECT_EQ(0, a->getParentId());
    EXPECT_EQ(2u, a->getChildren().size());
    // A folder whose parent was never read is kept at the top level.
    ASSERT_NE(nullptr, library.getFolder(5));
    EXPECT_EQ(0, library.getFolder(5)->getParentId());
    // A folder id that does not exist gives a selected channel index of -1.
    EXPECT_EQ(-1, library.getSelChannelIndex(99));
}

// Nested layout: folders sit inside Folders elements under a wrapping LibFolder with id 0, and the
// channels come after all the folders.
TEST_F(ChannelLibraryTest, NestedFoldersBeforeChannels)
{
    loadLibrary(R"(<ZandrelLibrary>
  <Folders><LibFolder id="0"><Folders>
    <LibFolder id="-1" folderName="Library" selChannelIndex="1"/>
    <LibFolder id="1" folderName="A"><ChannelId>1</ChannelId><Folders>
      <LibFolder id="2" parentid="1" folderName="A1"><ChannelId>2</ChannelId></LibFolder>
      <LibFolder id="3" parentid="1" folderName="A2"></LibFolder>
    </Folders></LibFolder>
    <LibFolder id="4" folderName="B"/>
  </Folders></LibFolder></Folders>
  <NetChannel id="1" name="One"/>
  <NetChannel id="2" name="Two"/>
</ZandrelLibrary>)");
    // The wrapping folder with id 0 does not appear among the listed folders.
    EXPECT_EQ((std::vector<std::int32_t>{-1, 1, 2, 3, 4}), folderIds());
    EXPECT_EQ(2u, library.getChannelCount());
    EXPECT_EQ(1, library.getSelChannelIndex(-1));
    ASSERT_NE(nullptr, library.getFolder(2));
    EXPECT_EQ("A1", library.getFolder(2)->getName());
    EXPECT_EQ(std::vector<std::int32_t>{2}, library.getFolder(2)->getChannelIds());
    std::set<std::int32_t> ids;
    // Called with an empty set, collectChannelIds on A returns 1, even though A's child A1 holds
    // channel 2.
    EXPECT_EQ(1u, library.getFolder(1)->collectChannelIds(ids));
}

// Each FeedCache is matched to the channel whose id equals its ChannelId attribute. A cache for an
// unknown id such as 9 is dropped, and an unknown element between items is skipped.
TEST_F(ChannelLibraryTest, ContentGoesToTheChannelsWithTheirIds)
{
    loadLibrary(R"(<ZandrelLibrary><NetChannel id="1"/><NetChannel id="2"/></ZandrelLibrary>)");
    loadItems(R"(<ZandrelContent>
  <FeedCache ChannelId="2">
    <FeedItem id="5" time="1500" visited="1" locked="1"><title>T1</title>
      <subtitle>&lt;img src="images/a.png"&gt;</subtitle><uri>http://h.test/news/x.html</uri></FeedItem>
    <Other/>
    <FeedItem><title/><subtitle/><uri>u2</uri></FeedItem>
  </FeedCache>
  <FeedCache ChannelId="9"><FeedItem><title>lost</title><subtitle/><uri/></FeedItem></FeedCache>
  <FeedCache ChannelId="1"/>
  <FeedHistory><ItemHash>AAECAwQFBgcICQoLDA0ODxAREhM=</ItemHash></FeedHistory>
</ZandrelContent>)");
    // Channel 1's FeedCache is empty, so it gets no items.
    EXPECT_EQ(0u, library.getChannel(0)->getItemCount());
    const Channel &two = *library.getChannel(1);
    ASSERT_EQ(2u, two.getItemCount());
    const FeedItem &first = two.getItem(0);
    EXPECT_EQ("T1", first.getTitle());
    EXPECT_EQ(1500, first.getTime());
    EXPECT_TRUE(first.isVisited());
    EXPECT_TRUE(first.isLocked());
    EXPECT_EQ(5, first.getId());
    // Relative links are resolved against the site root, not the item's folder.
    EXPECT_EQ("<img src=\"http://h.test/images/a.png\">", first.getSubtitle());
    // The second item had no attributes, so it is not visited and has time 0.
    EXPECT_FALSE(two.getItem(1).isVisited());
    EXPECT_EQ(0, two.getItem(1).getTime());
    EXPECT_EQ("u2", two.getItem(1).getUri());
    // The FeedHistory inside the content file goes to the content history, not to the history
    // loaded by loadHistory.
    EXPECT_EQ(1u, library.getContentHistory().size());
}

// An item's children must come as title, subtitle, uri; after title the reader expects subtitle,
// finds uri, and names subtitle in the error.
TEST_F(ChannelLibraryTest, ItemChildrenOutOfOrderFail)
{
    loadLibrary(R"(<ZandrelLibrary><NetChannel id="1"/></ZandrelLibrary>)");
    try {
        loadItems(R"(<ZandrelContent><FeedCache ChannelId="1"><FeedItem><title>t</title><uri>u</uri>
          <subtitle>s</subtitle></FeedItem></FeedCache></ZandrelContent>)");
        FAIL() << "no exception";
    } catch (const XmlPersistException &e) {
        EXPECT_EQ(XmlPersistException::wrongElement, e.code());
        EXPECT_EQ("subtitle", e.text());
    }
}

// The root must be ZandrelContent; the error text is the expected root name, not the one found.
TEST_F(ChannelLibraryTest, ContentWithAnotherRootFails)
{
    try {
        loadItems("<FeedHistory/>");
        FAIL() << "no exception";
    } catch (const XmlPersistException &e) {
        EXPECT_EQ(XmlPersistException::wrongElement, e.code());
        EXPECT_EQ("ZandrelContent", e.text());
    }
}

TEST_F(ChannelLibraryTest, ContentCutShortKeepsTheCachesReadBeforeTheBreak)
{
    loadLibrary(R"(<ZandrelLibrary><NetChannel id="1"/><NetChannel id="2"/></ZandrelLibrary>)");
    const std::string content = R"(<ZandrelContent><FeedCache ChannelId="1">
      <FeedItem><title>t1</title><subtitle/><uri>u</uri></FeedItem>
      <FeedItem><title>t2</title><subtitle/><uri>u</uri></FeedItem></FeedCache>
      <FeedCache ChannelId="2"><FeedItem><title>t3</title><subtitle/><uri>u</uri></FeedItem></FeedCache>
      <FeedHistory><ItemHash>AAECAwQFBgcICQoLDA0ODxAREhM=</ItemHash></FeedHistory></ZandrelContent>)";
    // Offsets just past the first and the last </FeedCache> end tags: a cut at or after firstEnd
    // keeps channel 1's cache, a cut at or after secondEnd also keeps channel 2's.
    const std::size_t firstEnd = content.find("</FeedCache>") + std::string("</FeedCache>").size();
    const std::size_t secondEnd = content.rfind("</FeedCache>") + std::string("</FeedCache>").size();
    // Every cut after the root's start tag: the caches whose end tag came before the cut stay, the one
    // being read when the document broke off is dropped, and nothing is thrown.
    for (std::size_t cut = content.find('>') + 1; cut < content.size(); ++cut) {
        SCOPED_TRACE(cut);
        // A new library for each cut, so items from earlier iterations do not pile up. It rereads
        // the library file that the fixture wrote above, which stays on disk.
        ChannelLibrary cutLibrary;
        cutLibrary.loadLibrary((dir / "ZandrelLibrary.xml").string());
        ASSERT_NO_THROW(cutLibrary.loadItems(file("ZandrelContent.xml", content.substr(0, cut))));
        // A cut inside channel 1's second FeedItem leaves 0 items, not 1, because the whole
        // unfinished cache is dropped.
        EXPECT_EQ(cutLibrary.getChannel(0)->getItemCount(), cut >= firstEnd ? 2u : 0u);
        EXPECT_EQ(cutLibrary.getChannel(1)->getItemCount(), cut >= secondEnd ? 1u : 0u);
    }
}

TEST_F(ChannelLibraryTest, DamagedLibraryOrHistoryFails)
{
    // A library or history file that breaks off throws, unlike a content file that breaks off.
    EXPECT_THROW(loadLibrary("<ZandrelLibrary><NetChannel id=\"1\"/><NetCh"), XmlException);
    EXPECT_THROW(library.loadHistory(file("ZandrelHistory.xml", "<FeedHistory><ItemHash>AAEC")),
                 XmlException);
    // A content file of another shape is no break-off: it still fails.
    EXPECT_THROW(loadItems("<FeedHistory/>"), XmlPersistException);
}

// A missing library file throws cannotOpen with the path as its text.
TEST_F(ChannelLibraryTest, MissingFiles)
{
    try {
        library.loadLibrary((dir / "absent.xml").string());
        FAIL() << "no exception";
    } catch (const XmlPersistException &e) {
        EXPECT_EQ(XmlPersistException::cannotOpen, e.code());
        EXPECT_EQ((dir / "absent.xml").string(), e.text());
    }
    // Content and history are optional.
    EXPECT_NO_THROW(library.loadItems((dir / "absent.xml").string()));
    EXPECT_NO_THROW(library.loadHistory((dir / "absent.xml").string()));
    EXPECT_EQ(0u, library.getHistory().size());
}

// Repeated digests are kept once. Empty ItemHash elements add nothing, and only the two digests
// whose hex forms are checked below remain.
TEST_F(ChannelLibraryTest, HistoryKeepsEachCompleteDigestOnce)
{
    library.loadHistory(file("ZandrelHistory.xml", R"(<FeedHistory>
  <ItemHash>AAECAwQFBgcICQoLDA0ODxAREhM=</ItemHash>
  <ItemHash>AAECAwQFBgcICQoLDA0ODxAREhM=</ItemHash>
  <ItemHash>/wECAwQFBgcICQoLDA0ODxAREhM=</ItemHash>
  <ItemHash>AAECAwQFBgcICQoLDA0ODxAREhMU</ItemHash>
  <ItemHash></ItemHash><ItemHash/>
</FeedHistory>)"));
    ASSERT_EQ(2u, library.getHistory().size());
    auto it = library.getHistory().begin();
    // Iteration yields the digest starting with 00 before the one starting with ff.
    EXPECT_EQ("000102030405060708090a0b0c0d0e0f10111213", it->toHexString());
    ++it;
    EXPECT_EQ("ff0102030405060708090a0b0c0d0e0f10111213", it->toHexString());
}

// The default-constructed NetChannel's id is not 2, so setCache refuses a cache marked for channel
// 2.
TEST_F(ChannelLibraryTest, SetCacheRefusesAnotherChannelsCache)
{
    loadLibrary(R"(<ZandrelLibrary><NetChannel id="1"/></ZandrelLibrary>)");
    FeedCache cache;
    cache.setChannelId(2);
    NetChannel channel;
    EXPECT_THROW(channel.setCache(cache), std::invalid_argument);
}

// Loads 20000 items with a pump that only counts its calls. The bound allows one call per 50 ms of
// load time plus one: a 120 ms load permits 120 / 50 + 1 = 3 calls.
TEST_F(ChannelLibraryTest, MessagePumpRunsNowAndThenNotPerNode)
{
    std::string content = "<ZandrelContent><FeedCache ChannelId=\"1\">";
    for (int i = 0; i < 20000; ++i)
        content += "<FeedItem><title>t</title><subtitle/><uri>u</uri></FeedItem>";
    content += "</FeedCache></ZandrelContent>";
    loadLibrary(R"(<ZandrelLibrary><NetChannel id="1"/></ZandrelLibrary>)");
    int pumps = 0;
    zandrel::setMessagePump([&pumps] {
        ++pumps;
        return true;
    });
    const auto start = std::chrono::steady_clock::now();
    loadItems(content);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The pump is cleared before the test returns, because the lambda captures the local counter
    // by reference.
    zandrel::setMessagePump({});
    EXPECT_EQ(20000u, library.getChannel(0)->getItemCount());
    EXPECT_LE(pumps, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 50 + 1);
}

} // namespace
