// Channels whose refresh fails, as a user sees them after pressing F5: a 404, a server that is not running
// and a document of broken XML are each marked in their rows with the reason in the row's tip, the banner
// of a failed channel says why, the status bar says how many failed, and the log names each channel, its
// address without the password, and the reason. The channel with broken XML keeps its name.
#include "tests/ui/input/zandrel_window_test.h"

#include "model/db/zdb.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_feeds.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace zandrel::test {
namespace {

class RefreshFailureInput : public ZandrelWindowTest {
protected:
    std::string readLog() const
    {
        std::ifstream in(logFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string rowDetail(const std::string &name)
    {
        const std::optional<SnapshotRecord> found = row(name);
        return found ? found->text("detail") : std::string("(no row)");
    }
};

TEST_F(RefreshFailureInput, FailedChannelsAreMarkedInTheirRowsTheBannerTheStatusBarAndTheLog)
{
    LocalHttpServer server;
    server.serve("/good.xml", rss("Good", {"g1", "g2"}));
    server.serve("/bad.xml", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Bad <b>broken</x>"
                             "</title><item><title>fragment</title></item></channel></rss>");
    std::string stoppedUrl;
    {
        // A server that was there and is gone: nothing listens on its port any more.
        LocalHttpServer stopped;
        stoppedUrl = stopped.url("/feed.xml");
    }
    const std::string missingUrl =
        "http://reader:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/missing.xml";

    std::filesystem::create_directories(dataFolder());
    std::filesystem::create_directories(logFile().parent_path());
    {
        Zdb db(databaseFile().string());
        db.recreate();
        db.add_new_channel("Good", server.url("/good.xml"));
        db.add_new_channel("Missing", missingUrl);
        db.add_new_channel("Stopped", stoppedUrl);
        db.add_new_channel("Broken feed", server.url("/bad.xml"));
    }
    startProgram();
    x().key("F5");
    waitUntil([&](const WindowSnapshot &) { return statusPane(0) == "3 channels failed"; },
              "the status bar telling of the failed channels", 30s);
    waitForQuiet();
    screenshot("refreshed");

    const std::string missing = rowDetail("Missing");
    EXPECT_NE(missing.find("Error"), std::string::npos) << missing;
    EXPECT_NE(missing.find("[The server answered 404 (Not Found)]"), std::string::npos) << missing;
    const std::string stopped = rowDetail("Stopped");
    EXPECT_NE(stopped.find("Error"), std::string::npos) << stopped;
    EXPECT_NE(stopped.find("[Couldn't connect to server]"), std::string::npos) << stopped;
    // Broken XML: the name stays, no fragment becomes an item, and the row is marked failed.
    const std::string broken = rowDetail("Broken feed");
    EXPECT_NE(broken.find("Error"), std::string::npos) << broken;
    EXPECT_NE(broken.find("not a readable feed"), std::string::npos) << broken;
    EXPECT_FALSE(row("Bad  brokenx").has_value());
    const std::string good = rowDetail("Good");
    EXPECT_NE(good.find("(2)"), std::string::npos) << good;
    EXPECT_EQ(good.find("Error"), std::string::npos) << good;

    // The pointer resting on a failed row shows its tip.
    if (const std::optional<SnapshotRecord> stoppedRow = row("Stopped")) {
        x().hover(stoppedRow->rect().centre());
        std::this_thread::sleep_for(1500ms);
        screenshot("tip");
    }

    clickRow("Missing");
    std::vector<std::string> banner;
    waitUntil(
        [&](const WindowSnapshot &) {
            banner = bannerLines();
            return std::find(banner.begin(), banner.end(), "Error: The server answered 404 (Not Found)") !=
                   banner.end();
        },
        "the banner saying why the channel failed");
    screenshot("missing shown");
    ASSERT_FALSE(banner.empty());
    EXPECT_EQ(banner.front(), "Missing");

    const std::string log = readLog();
    // Its credentials were taken out of the address when it was stored: the log names the address alone.
    EXPECT_NE(log.find("Channel \"Missing\" (http://127.0.0.1:" + std::to_string(server.port()) +
                       "/missing.xml) not updated: The server answered 404 (Not Found)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Channel \"Stopped\" (" + stoppedUrl + ") not updated: Couldn't connect to server"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Channel \"Broken feed\""), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos);

    // Stored: the failed channels keep their names and their failed state.
    Zdb db(databaseFile().string());
    db.open();
    ZdbChannels channels;
    db.get_all_channels(channels);
    for (const ZdbChannel &channel : channels) {
        const bool shouldFail = channel.get_name() != "Good";
        EXPECT_EQ(channel.get_status() == static_cast<int>(ChannelStatus::Failed), shouldFail)
            << channel.get_name();
        EXPECT_NE(channel.get_name(), "Bad  brokenx");
    }
    EXPECT_EQ(db.item_count(), 2);
}

// The rows change under a resting pointer (another folder chosen by a key): when the pointer comes back
// into the list without moving, as when a dialog over it closes, no failed channel's tip shows where that
// channel's row is gone.
TEST_F(RefreshFailureInput, AFailedRowsTipGoesWithItsRow)
{
    LocalHttpServer server;
    server.serve("/good.xml", rss("Good", {"g1"}));
    std::filesystem::create_directories(dataFolder());
    {
        Zdb db(databaseFile().string());
        db.recreate();
        const folder_id_t healthy = db.add_folder(-1, "Healthy");
        // Rows low enough in the list that the Add New Channel dialog opens over them (the refresh names
        // each "Good", after its feed).
        for (const char *name : {"Good 1", "Good 2", "Good 3", "Good 4", "Good 5"}) {
            const channel_id_t cid = db.add_new_channel(name, server.url("/good.xml"));
            if (std::string(name) == "Good 1")
                db.add_folder_channel(healthy, cid);
        }
        db.add_new_channel("Missing", server.url("/missing.xml"));
    }
    startProgram();
    x().key("F5");
    waitUntil([&](const WindowSnapshot &) { return statusPane(0) == "1 channel failed"; },
              "the status bar telling of the failed channel", 30s);
    waitForQuiet();
    const std::optional<SnapshotRecord> missing = row("Missing");
    ASSERT_TRUE(missing.has_value());
    const int popupsBefore = x().shownPopups();
    x().hover(missing->rect().centre());
    std::this_thread::sleep_for(1500ms);
    ASSERT_GT(x().shownPopups(), popupsBefore) << "the failed row's tip";

    // The tree has the focus: Down chooses the folder, whose one row leaves the pointer on empty list.
    x().key("Down");
    waitUntil([&](const WindowSnapshot &) { return !row("Missing").has_value() && row("Good").has_value(); },
              "the folder's one channel listed");
    x().key("ctrl+n");
    waitForWindow("Add New Channel");
    x().key("Escape");
    ASSERT_TRUE(waitForWindowGone("Add New Channel"));
    std::this_thread::sleep_for(1500ms);
    screenshot("back on the folder");
    EXPECT_EQ(x().shownPopups(), popupsBefore) << "a tip over the empty list";
}

} // namespace
} // namespace zandrel::test
