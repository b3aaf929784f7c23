// A channel's pictures are kept: shown once, they show again while their site is away, and Preferences
// counts what they take and clears them. The channel comes from a server on this machine, so its pictures
// may come from there too; they reach the page through the program's own road, never through the page's
// engine, which keeps its own data inside the program's folders.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/png_writer.h"
#include "tests/support/shown_channel_library.h"
#include "ui/res/dialog_resources.h"

#include <cstdlib>
#include <memory>

namespace zandrel::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSide = 40;

bool nearGreen(unsigned pixel)
{
    const auto channel = [pixel](int shift) { return static_cast<int>((pixel >> shift) & 0xff); };
    return channel(16) < 40 && channel(8) > 215 && channel(0) < 40;
}

class PagePicturesInput : public ZandrelWindowTest {
protected:
    void SetUp() override
    {
        ZandrelWindowTest::SetUp();
        const fs::path picture = home_.home() / "green.png";
        std::vector<unsigned char> rgb;
        for (int i = 0; i < kSide * kSide; ++i)
            rgb.insert(rgb.end(), {0, 255, 0});
        ASSERT_TRUE(writePng(picture, kSide, kSide, rgb));
        server_ = std::make_unique<LocalHttpServer>();
        server_->serve("/green.png", readFile(picture), "image/png");

        pictures_ = makeShownChannelLibrary(
            databaseFile(), "Pictures", server_->url("/feed.xml"),
            {{"A picture",
              "<p><img src=\"" + server_->url("/green.png") + "\" width=\"40\" height=\"40\"></p>",
              server_->url("/story"), 1170000000}});
        Zdb db(databaseFile().string());
        db.open();
        const channel_id_t other = db.add_new_channel("Words", "http://127.0.0.1:9/words.xml");
        db.insert(ZdbItem(other, "Only words", "Nothing to see.", "http://127.0.0.1:9/w", 1170000000), other);
    }

    // Whether the headline page shows a block of the picture's green.
    bool pictureShows()
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *page = s.find("control", {{"class", "wxWebViewWebKit"}});
        if (page == nullptr)
            return false;
        const ScreenRect area = page->rect();
        for (int top = area.y; top < area.y + std::min(area.height, 300); top += 4)
            for (int left = area.x; left < area.x + std::min(area.width, 300); left += 4)
                if (nearGreen(x().pixel({left, top})) && nearGreen(x().pixel({left + 20, top + 20})))
                    return true;
        return false;
    }

    std::string shownCacheSize()
    {
        const WindowSnapshot s = snap();
        const SnapshotRecord *size = s.find("control", {{"id", std::to_string(kIdCacheSize)}});
        return size == nullptr ? std::string() : size->text("label");
    }

    std::unique_ptr<LocalHttpServer> server_;
    channel_id_t pictures_ = -1;
};

TEST_F(PagePicturesInput, PicturesShowWhileTheirSiteIsAwayAndPreferencesClearThem)
{
    startProgram();
    waitUntil([&](const WindowSnapshot &) { return pictureShows(); }, "the channel's picture", 20s);
    screenshot("picture");
    EXPECT_EQ(server_->hits("/green.png"), 1);
    // The cache's index is written a moment after a burst of pictures, not with each one.
    waitUntil([&](const WindowSnapshot &) { return fs::exists(dataFolder() / "imagecache" / "cache.dat"); },
              "the image cache's index", 10s);

    // The site goes away; the channel, shown again, still shows its picture.
    server_.reset();
    clickRow("Words");
    waitUntil([&](const WindowSnapshot &) { return !pictureShows(); }, "the other channel's page");
    clickRow("Pictures");
    waitUntil([&](const WindowSnapshot &) { return pictureShows(); }, "the kept picture", 20s);
    screenshot("site away");

    clickMenuTitle("Edit");
    clickMenuItem("Preferences...");
    waitForWindow("Preferences");
    waitUntil([&](const WindowSnapshot &) { return !shownCacheSize().empty(); }, "the image cache's size");
    EXPECT_NE(shownCacheSize(), "0 bytes");
    screenshot("cache size");
    clickControl("Preferences", "Clear");
    waitUntil([&](const WindowSnapshot &) { return shownCacheSize() == "0 bytes"; }, "the emptied cache");
    EXPECT_FALSE(fs::exists(dataFolder() / "imagecache" / "green.png"));
    EXPECT_FALSE(fs::exists(dataFolder() / "imagecache" / "cache.dat"));
    clickControl("Preferences", "Close");
    waitForWindowGone("Preferences");
    closeProgramByKey();

    // The page's engine kept what it keeps inside the program's own folders, closed to others.
    EXPECT_FALSE(fs::exists(home_.dataHome() / "zandrel3"));
    EXPECT_EQ(fs::status(dataFolder() / "webkit").permissions() & fs::perms::all, fs::perms::owner_all);
    if (std::getenv("XDG_CACHE_HOME") == nullptr) {
        EXPECT_FALSE(fs::exists(home_.home() / ".cache" / "zandrel3"));
    }
}

} // namespace
} // namespace zandrel::test
