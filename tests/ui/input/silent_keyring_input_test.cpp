// The program under a keyring that never answers (a Secret Service that owns its name on the session bus
// and drops every request, as one waiting for an unlock prompt nobody sees): the window shows, the rows of
// channels with a stored password paint at once, the silence is told once in plain words, a refresh still
// sends the passwords the key file protects, and SIGTERM ends the program within five seconds.
#include "tests/ui/input/zandrel_window_test.h"

#include "platform/secret_service_key.h"
#include "tests/support/library_neighbours.h"
#include "tests/support/local_http_server.h"
#include "tests/support/silent_keyring.h"
#include "tests/support/unset_environment.h"

#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <csignal>

namespace zandrel::test {
namespace {

std::string feed(const std::string &name)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + name + "</title><item><title>" +
           name + " fresh one</title><link>http://127.0.0.1:9/" + name + "/f1</link></item><item><title>" +
           name + " fresh two</title><link>http://127.0.0.1:9/" + name + "/f2</link></item></channel></rss>";
}

TEST_F(ZandrelWindowTest, ASilentKeyringHoldsNeitherTheWindowNorTheClose)
{
    LocalHttpServer server;
    std::atomic<int> refused{0};
    for (const std::string name : {"Alpha", "Beta", "Gamma"})
        server.server().Get("/" + name + ".xml",
                            [&, name](const httplib::Request &req, httplib::Response &res) {
                                // "me:pw" as Basic authentication carries it.
                                if (req.get_header_value("Authorization") != "Basic bWU6cHc=") {
                                    ++refused;
                                    res.status = 401;
                                    return;
                                }
                                res.set_content(feed(name), "application/rss+xml");
                            });
    std::string base = server.url("");
    if (base.ends_with("/"))
        base.pop_back();
    base.insert(base.find("//") + 2, "me:pw@");
    PreparedLibrary library;
    {
        // The passwords were typed in a session without a keyring: the key file protects them.
        UnsetEnvironment noBus({"DBUS_SESSION_BUS_ADDRESS"});
        library = prepareLibrary(base);
    }
    ASSERT_EQ(scalar(databaseFile(), "SELECT count() FROM channels WHERE url LIKE '%pw@%'"), 0);

    SilentKeyring keyring(ZANDREL_SILENT_SECRET_SERVICE);
    ASSERT_TRUE(keyring.ok());
    startProgram({}, {{"DBUS_SESSION_BUS_ADDRESS", keyring.busAddress()}});

    // The silence is told once, in plain words; the program works on.
    waitForMessage("keyring did not answer", 15s);
    screenshot("told");
    XSession::settle(1s);
    const auto modals = [](const WindowSnapshot &s) {
        const std::vector<const SnapshotRecord *> windows = s.all("window");
        return std::count_if(windows.begin(), windows.end(),
                             [](const SnapshotRecord *w) { return w->flag("modal"); });
    };
    EXPECT_EQ(modals(snap()), 1);
    x().key("Return");
    waitUntil([&](const WindowSnapshot &s) { return modals(s) == 0; }, "the message closed");

    // The channel list of a folder whose channels carry passwords paints at once: no row asks for the key.
    const auto opened = std::chrono::steady_clock::now();
    clickRow(waitForRowStartingWith("News"));
    waitForRowStartingWith("Alpha");
    waitForRowStartingWith("Beta");
    EXPECT_LT(std::chrono::steady_clock::now() - opened, platform::kKeyringDeadline);
    screenshot("rows");

    // A refresh sends the passwords the key file protects.
    x().key("F5");
    waitUntil(
        [&](const WindowSnapshot &) {
            return scalar(databaseFile(),
                          "SELECT count() FROM items WHERE cid = " + std::to_string(library.alpha)) == 5;
        },
        "Alpha refreshed with its password", 30s);
    EXPECT_EQ(refused.load(), 0);

    const auto signalled = std::chrono::steady_clock::now();
    const int status = program().stop(SIGTERM, 5s);
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    EXPECT_EQ(status, 0) << program().output();
    const std::string log = readFile(logFile());
    EXPECT_NE(log.find("The keyring did not answer in time"), std::string::npos) << log;
    EXPECT_EQ(log.find("pw@"), std::string::npos) << log;
}

} // namespace
} // namespace zandrel::test
