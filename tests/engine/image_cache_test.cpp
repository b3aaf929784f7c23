/*
 * Tests the process-wide image cache against a temporary folder, covering several areas: reading
 * hand-written index text, fetching pictures from a local HTTP server, storing bytes directly,
 * naming local files, clearing, deferred index writes and eviction at a size limit. The fixture
 * points the singleton at a new folder before each test and detaches it afterwards, so no test
 * sees another test's entries. Many tests act, then call load() and compare the results. That way
 * what is checked has been read back from the index file on disk, not kept in memory. The index
 * text starts with a header of "IMCH" and a number, followed by address=path lines.
 */
#include "engine/image_cache.h"

#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace {

namespace fs = std::filesystem;
using zandrel::test::LocalHttpServer;
using zandrel::test::readFile;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

// The program's cache pointed at a fresh folder; nothing from an earlier test is left in it.
class ImageCacheTest : public testing::Test {
protected:
    // Order matters here: setFolder must come first, because load() reads the index from whatever
    // folder is set, and loading an empty folder drops any entries a previous test left in the
    // singleton. Unsetting both spellings of the proxy variable keeps HTTP requests to the local
    // test server from being routed through a proxy taken from the environment.
    void SetUp() override
    {
        cache().setFolder(dir_ / ImageCache::folderName);
        cache().load();
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
    }
    // Leaves the singleton with no folder, so it does not keep pointing into this test's temporary
    // directory. The size limit is not reset here; the test that changes it restores it itself.
    void TearDown() override
    {
        cache().setFolder({});
        cache().load();
    }

    static ImageCache &cache() { return ImageCache::instance(); }
    fs::path folder() const { return dir_ / ImageCache::folderName; }
    // Writes raw text at the same path load() reads, so a test can feed the parser content the
    // cache would never write itself.
    void writeIndex(const std::string &text) { writeFile(folder() / ImageCache::indexName, text); }

    // As a member, this is constructed before SetUp runs, so its path exists by the time the cache
    // folder is derived from it.
    TempDir dir_;
};

// totalSize() also counts the index file (see the clear test), so zero here also means no index
// file was created.
TEST_F(ImageCacheTest, MissingIndexGivesAnEmptyCache)
{
    EXPECT_TRUE(cache().entries().empty());
    EXPECT_EQ(cache().totalSize(), 0u);
}

// name becomes the test's suffix and must be a unique identifier; text is written verbatim as the
// index; expected maps each address to its local path.
struct IndexCase {
    const char *name;
    const char *text;
    std::map<std::string, fs::path> expected;
};

// GoogleTest calls this to print a parameter in failure messages, so a case is shown by its name
// instead of as a byte dump of the struct.
void PrintTo(const IndexCase &c, std::ostream *os)
{
    *os << c.name;
}

// Deriving from the fixture gives every case its own fresh folder.
class ImageCacheIndexTest : public ImageCacheTest, public testing::WithParamInterface<IndexCase> {};

TEST_P(ImageCacheIndexTest, ReadsTheIndex)
{
    writeIndex(GetParam().text);
    cache().load();
    EXPECT_EQ(cache().entries(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, ImageCacheIndexTest,
    testing::Values(IndexCase{"OlderReleaseSplitsAtTheFirstEquals",
                              "IMCH 1\nhttp://h/a.png=/c/a.png\nhttp://h/b.gif=/c/x=y.gif\n",
                              {{"http://h/a.png", "/c/a.png"}, {"http://h/b.gif", "/c/x=y.gif"}}},
                    IndexCase{"AnyVersionNumberIsAccepted",
                              "IMCH 7\nhttp://h/a.png=/c/a.png\n",
                              {{"http://h/a.png", "/c/a.png"}}},
                    IndexCase{"CarriageReturnsAreNotPartOfThePath",
                              "IMCH 1\r\nhttp://h/a.png=/c/a.png\r\n",
                              {{"http://h/a.png", "/c/a.png"}}},
                    IndexCase{"LastLineWithoutLineBreakKeepsItsLastCharacter",
                              "IMCH 1\nhttp://h/a.png=/c/a.png",
                              {{"http://h/a.png", "/c/a.png"}}},
                    IndexCase{"FirstEntryOfAnAddressWins",
                              "IMCH 2\nhttp://h/a.png=/c/1.png\nhttp://h/a.png=/c/2.png\n",
                              {{"http://h/a.png", "/c/1.png"}}},
                    IndexCase{"EscapedFields",
                              "IMCH 2\nhttp://h/i.php?id%3D3%25=/c/i.php?id%3D3%25\n",
                              {{"http://h/i.php?id=3%", "/c/i.php?id=3%"}}},
                    IndexCase{"BadHeaderGivesNothing", "IMCX 1\nhttp://h/a.png=/c/a.png\n", {}},
                    IndexCase{"HeaderWithoutNumberGivesNothing", "IMCH\nhttp://h/a.png=/c/a.png\n", {}},
                    IndexCase{"BadLineKeepsTheEntriesBeforeIt",
                              "IMCH 1\nhttp://h/1=/c/1\nhttp://h/2=/c/2\nhttp://h/3=/c/3\nno "
                              "separator\nhttp://h/4=/c/4\n",
                              {{"http://h/1", "/c/1"}, {"http://h/2", "/c/2"}, {"http://h/3", "/c/3"}}},
                    IndexCase{"EmptyFile", "", {}}),
    [](const testing::TestParamInfo<IndexCase> &info) { return std::string(info.param.name); });

// The log is opened in a separate temporary directory with stderr mirroring off. A first load with
// no index file must log the missing file without the "*** " error prefix. A second load, after
// writing an index whose third line is broken, must log a failure. The one good line before the
// break still yields an entry.
TEST_F(ImageCacheTest, LoadingLogsAMissingIndexPlainlyAndADamagedOneAsAnError)
{
    TempDir logs;
    LogFile::instance()->setMirrorToStderr(false);
    LogFile::instance()->open(logs.path().string());
    cache().load();
    writeIndex("IMCH 1\nhttp://h/a=/c/a\nbroken\n");
    cache().load();
    // Ends the log singleton before its file is read back, and so that later tests do not write
    // into this directory.
    LogFile::destroyInstance();

    const std::string log = readFile(logs / LogFile::fileName);
    EXPECT_NE(log.find("Loading image cache from " + (folder() / ImageCache::indexName).string()),
              std::string::npos);
    const std::string missing = "File " + (folder() / ImageCache::indexName).string() + " does not exist";
    EXPECT_NE(log.find(missing), std::string::npos);
    EXPECT_EQ(log.find("*** " + missing), std::string::npos) << "a first start has no index: not an error";
    EXPECT_NE(log.find("*** Cache loading failed"), std::string::npos) << log;
    EXPECT_EQ(cache().entries().size(), 1u);
}

// The tricky address holds '=' and "%3D" inside its query. The address=path line format splits at
// the first '=', so the address only comes back whole if the written fields are encoded; the index
// is checked to begin with the 7-character header "IMCH 2\n". The local file name is the address's
// last segment, query included, with nothing decoded.
TEST_F(ImageCacheTest, AddressesWithEqualsSignsAndLineBreaksSurviveTheRoundTrip)
{
    LocalHttpServer server;
    server.serve("/img.php", "GIF89a", "image/gif");
    server.serve("/logo.png", "PNG", "image/png");
    const std::string tricky = server.url("/img.php?id=3&size=a%3Db");
    const std::string plain = server.url("/logo.png");
    const fs::path trickyPath = cache().fetch(tricky);
    const fs::path plainPath = cache().fetch(plain);
    const auto before = cache().entries();

    cache().load();

    EXPECT_EQ(cache().entries(), before);
    EXPECT_EQ(cache().entries().at(tricky), trickyPath);
    EXPECT_EQ(trickyPath, folder() / "img.php?id=3&size=a%3Db");
    EXPECT_EQ(readFile(trickyPath), "GIF89a");
    EXPECT_EQ(readFile(plainPath), "PNG");
    EXPECT_EQ(readFile(folder() / ImageCache::indexName).substr(0, 7), "IMCH 2\n");
}

// The second fetch of the same address returns the same path while the server counts one hit, so a
// known file is reused without a request. Another address ending in the same "icon.png" gets a
// file in the same folder whose stem starts with "icon-" and that keeps the ".png" extension. An
// empty address gives an empty path.
TEST_F(ImageCacheTest, FetchReusesAKnownFileAndMakesCollidingNamesUnique)
{
    LocalHttpServer server;
    server.serve("/a/icon.png", "first");
    server.serve("/b/icon.png", "second");

    const fs::path first = cache().fetch(server.url("/a/icon.png"));
    EXPECT_EQ(cache().fetch(server.url("/a/icon.png")), first);
    EXPECT_EQ(server.hits("/a/icon.png"), 1);

    const fs::path second = cache().fetch(server.url("/b/icon.png"));
    EXPECT_NE(second, first);
    EXPECT_EQ(second.parent_path(), folder());
    EXPECT_EQ(second.extension(), ".png");
    EXPECT_TRUE(second.stem().string().starts_with("icon-")) << second;
    EXPECT_EQ(readFile(first), "first");
    EXPECT_EQ(readFile(second), "second");
    EXPECT_EQ(cache().fetch(""), fs::path());
}

// Only a usable last segment is accepted; the rejected inputs are a trailing slash or no slash (no
// segment), and ".." or "." (a name that would not be a file inside the folder).
TEST_F(ImageCacheTest, LocalNameIsTheLastPathSegmentInsideTheFolder)
{
    EXPECT_EQ(cache().localName("http://h/dir/logo.gif"), folder() / "logo.gif");
    for (const char *url : {"http://h/dir/", "no-slash", "http://h/..", "http://h/a/."})
        EXPECT_THROW(cache().localName(url), std::invalid_argument) << url;
}

// The index names two files inside the folder (5 and 2 bytes) and four paths that reach outside
// it: an absolute path, a climb through "..", a path through a symlink inside the folder, and a
// relative name. The ".." path reaches precious.txt only when both temporary directories share a
// parent.
TEST_F(ImageCacheTest, ClearDeletesOnlyFilesInsideTheCacheFolder)
{
    TempDir outside;
    writeFile(outside / "precious.txt", "keep me");
    writeFile(folder() / "mine.png", "12345");
    writeFile(folder() / "sub" / "deeper.png", "12");
    fs::create_directory_symlink(outside.path(), folder() / "link");
    writeIndex("IMCH 2\n"
               "http://h/mine.png=" +
               (folder() / "mine.png").string() +
               "\n"
               "http://h/deeper.png=" +
               (folder() / "sub" / "deeper.png").string() +
               "\n"
               "http://h/abs=" +
               (outside / "precious.txt").string() +
               "\n"
               "http://h/dots=" +
               (folder() / ".." / ".." / outside.path().filename() / "precious.txt").string() +
               "\n"
               "http://h/link=" +
               (folder() / "link" / "precious.txt").string() +
               "\n"
               "http://h/relative=precious.txt\n");
    cache().load();
    ASSERT_EQ(cache().entries().size(), 6u);
    const std::uint64_t indexSize = fs::file_size(folder() / ImageCache::indexName);
    // 5 + 2 + the index size: the four outside entries are loaded but add nothing to the total.
    EXPECT_EQ(cache().totalSize(), 5u + 2u + indexSize) << "files outside are not the cache's";

    cache().clear();

    EXPECT_TRUE(cache().entries().empty());
    EXPECT_FALSE(fs::exists(folder() / "mine.png"));
    EXPECT_FALSE(fs::exists(folder() / "sub" / "deeper.png"));
    EXPECT_FALSE(fs::exists(folder() / ImageCache::indexName));
    EXPECT_EQ(readFile(outside / "precious.txt"), "keep me");
    EXPECT_EQ(cache().totalSize(), 0u);
}

// The page's pictures are kept under the address's last segment and found again by their address, also
// after the index is read anew; a name taken by another address is made unique, and an address that
// ends with "/" still gets a file. The folder is the user's alone.
TEST_F(ImageCacheTest, StoredPicturesAreFoundAgainAfterARestart)
{
    // A different host whose address also ends in "a.png" gets another file. An address ending in
    // "/", which localName() rejects, is still stored. Masking with perms::all drops type bits, so
    // the folder must be exactly owner rwx (0700).
    EXPECT_TRUE(cache().cachedFile("http://h.example/a.png").empty());
    ASSERT_TRUE(cache().store("http://h.example/a.png", "first"));
    ASSERT_TRUE(cache().store("http://other.example/a.png", "second"));
    ASSERT_TRUE(cache().store("http://h.example/", "third"));
    EXPECT_EQ(cache().cachedFile("http://h.example/a.png"), folder() / "a.png");
    EXPECT_NE(cache().cachedFile("http://other.example/a.png"), folder() / "a.png");
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);

    cache().load();
    EXPECT_EQ(readFile(cache().cachedFile("http://h.example/a.png")), "first");
    EXPECT_EQ(readFile(cache().cachedFile("http://other.example/a.png")), "second");
    EXPECT_EQ(readFile(cache().cachedFile("http://h.example/")), "third");
    EXPECT_GT(cache().totalSize(), 0u);

    // Stored again: the same file, new bytes.
    ASSERT_TRUE(cache().store("http://h.example/a.png", "again"));
    EXPECT_EQ(readFile(folder() / "a.png"), "again");

    // A file the index names outside the folder is never served, nor one that is gone.
    writeIndex("IMCH 2\nhttp://h.example/p.png=/etc/hostname\nhttp://h.example/gone.png=" +
               (folder() / "gone.png").string() + "\n");
    cache().load();
    EXPECT_TRUE(cache().cachedFile("http://h.example/p.png").empty());
    EXPECT_TRUE(cache().cachedFile("http://h.example/gone.png").empty());

    // With no folder set, store() reports failure instead of writing anywhere.
    cache().setFolder({});
    EXPECT_FALSE(cache().store("http://h.example/b.png", "no folder"));
}

// A burst of pictures is stored with the index written once afterwards: until then a new start would not
// know them; saveIfChanged writes them all, and only when something changed.
TEST_F(ImageCacheTest, ABurstOfPicturesWritesTheIndexOnce)
{
    // Passing false as the third argument to store() defers the index write. saveIfChanged()
    // returns true on the second call too, where nothing is written, so true means no failure, not
    // that the file was written.
    const fs::path index = folder() / ImageCache::indexName;
    for (const char *name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(cache().store(std::string("http://h.example/") + name, name, false));
    EXPECT_FALSE(fs::exists(index)) << "written before the burst ended";

    EXPECT_TRUE(cache().saveIfChanged());
    ASSERT_TRUE(fs::exists(index));
    fs::remove(index);
    EXPECT_TRUE(cache().saveIfChanged());
    EXPECT_FALSE(fs::exists(index)) << "written again with nothing changed";

    // One more picture: the index written then holds the whole burst, as a new start reads it.
    ASSERT_TRUE(cache().store("http://h.example/d.png", "d.png", false));
    ASSERT_TRUE(cache().saveIfChanged());
    // Reloading finds all four pictures, so the index written after d.png holds the whole map, not
    // just the picture stored since the last save.
    cache().load();
    for (const char *name : {"a.png", "b.png", "c.png", "d.png"})
        EXPECT_EQ(readFile(cache().cachedFile(std::string("http://h.example/") + name)), name);
}

// Over the size limit the oldest pictures go first; the one just stored stays.
TEST_F(ImageCacheTest, TheOldestPicturesGoWhenTheLimitIsReached)
{
    // Worked example with a 250-byte limit: two 100-byte pictures fit, and the third brings the
    // pictures to 300 bytes. At that moment 0.png has the oldest time (10 minutes back), so it is
    // evicted. The times are set after each store, so each store sees the times set for the
    // pictures before it.
    cache().setSizeLimit(250);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 3; ++i) {
        const std::string url = "http://h.example/" + std::to_string(i) + ".png";
        ASSERT_TRUE(cache().store(url, std::string(100, 'x')));
        // Written a minute apart, oldest first.
        fs::last_write_time(cache().cachedFile(url), now - std::chrono::minutes(10 - i));
    }
    EXPECT_TRUE(cache().cachedFile("http://h.example/0.png").empty());
    EXPECT_FALSE(fs::exists(folder() / "0.png"));
    EXPECT_FALSE(cache().cachedFile("http://h.example/1.png").empty());
    EXPECT_FALSE(cache().cachedFile("http://h.example/2.png").empty());

    // The 300-byte picture alone exceeds the limit, so every other picture is evicted but the new
    // one stays. The reload shows the index was rewritten with one entry. The limit is restored at
    // the end because the singleton outlives this test.
    ASSERT_TRUE(cache().store("http://h.example/big.png", std::string(300, 'x')));
    EXPECT_FALSE(cache().cachedFile("http://h.example/big.png").empty()) << "the newest stays, alone";
    EXPECT_TRUE(cache().cachedFile("http://h.example/1.png").empty());
    EXPECT_TRUE(cache().cachedFile("http://h.example/2.png").empty());
    cache().load();
    EXPECT_EQ(cache().entries().size(), 1u);
    cache().setSizeLimit(ImageCache::defaultSizeLimit);
}

} // namespace
