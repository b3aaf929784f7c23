#include "engine/image_cache.h"

#include "engine/prefs.h"
#include "foundation/log_file.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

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
    void SetUp() override
    {
        cache().setFolder(dir_ / ImageCache::folderName);
        cache().load();
        ::unsetenv("http_proxy");
        ::unsetenv("HTTP_PROXY");
    }
    void TearDown() override
    {
        cache().setFolder({});
        cache().load();
    }

    static ImageCache &cache() { return ImageCache::instance(); }
    fs::path folder() const { return dir_ / ImageCache::folderName; }
    void writeIndex(const std::string &text) { writeFile(folder() / ImageCache::indexName, text); }

    TempDir dir_;
};

TEST_F(ImageCacheTest, MissingIndexGivesAnEmptyCache)
{
    EXPECT_TRUE(cache().entries().empty());
    EXPECT_EQ(cache().totalSize(), 0u);
}

struct IndexCase {
    const char *name;
    const char *text;
    std::map<std::string, fs::path> expected;
};

void PrintTo(const IndexCase &c, std::ostream *os)
{
    *os << c.name;
}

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

TEST_F(ImageCacheTest, LoadingLogsAMissingIndexPlainlyAndADamagedOneAsAnError)
{
    TempDir logs;
    LogFile::instance()->setMirrorToStderr(false);
    LogFile::instance()->open(logs.path().string());
    cache().load();
    writeIndex("IMCH 1\nhttp://h/a=/c/a\nbroken\n");
    cache().load();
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

TEST_F(ImageCacheTest, LocalNameIsTheLastPathSegmentInsideTheFolder)
{
    EXPECT_EQ(cache().localName("http://h/dir/logo.gif"), folder() / "logo.gif");
    for (const char *url : {"http://h/dir/", "no-slash", "http://h/..", "http://h/a/."})
        EXPECT_THROW(cache().localName(url), std::invalid_argument) << url;
}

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
    EXPECT_EQ(cache().totalSize(), 5u + 2u + indexSize) << "files outside are not the cache's";

    cache().clear();

    EXPECT_TRUE(cache().entries().empty());
    EXPECT_FALSE(fs::exists(folder() / "mine.png"));
    EXPECT_FALSE(fs::exists(folder() / "sub" / "deeper.png"));
    EXPECT_FALSE(fs::exists(folder() / ImageCache::indexName));
    EXPECT_EQ(readFile(outside / "precious.txt"), "keep me");
    EXPECT_EQ(cache().totalSize(), 0u);
}

} // namespace
