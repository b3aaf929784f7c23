// The updater's automation object on the session bus, as a client program uses it: the test starts a
// session bus of its own, the updater on it as the bus starts it for a client ("-Automation"), and takes
// the object through a connection of its own. While the client holds it, Quit and the close box only hide
// the window; the program ends when the client releases the object or leaves the bus. The registration
// switches write and remove the bus's service file and show no window.
#include "tests/support/private_session_bus.h"
#include "tests/updater/input/updater_window_test.h"
#include "updater/updater_strings.h"

#include <gio/gio.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace updater::test {
namespace {

// A program of the same user on the test's bus that takes and releases the updater's object.
class BusClient {
public:
    explicit BusClient(const std::string &address)
    {
        GError *error = nullptr;
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (error != nullptr) {
            ADD_FAILURE() << error->message;
            g_clear_error(&error);
        }
        if (connection_ != nullptr)
            g_dbus_connection_set_exit_on_close(connection_, FALSE);
    }
    ~BusClient() { leave(); }
    BusClient(const BusClient &) = delete;
    BusClient &operator=(const BusClient &) = delete;

    // Calls a method; the reply, or the error's name and message in `failure`.
    GVariant *call(const char *path, const char *interface, const char *method, GVariant *parameters,
                   std::string *failure = nullptr)
    {
        GError *error = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(connection_, "updater.Application", path, interface,
                                                      method, parameters, nullptr,
                                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, &error);
        if (error != nullptr && failure != nullptr)
            *failure = error->message;
        g_clear_error(&error);
        return reply;
    }

    // Takes an object, trying again while the updater is still reaching the bus; its path or empty.
    std::string take()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string failure;
            if (GVariant *reply = call("/updater/Application", "updater.Application", "CreateInstance",
                                       nullptr, &failure)) {
                const gchar *path = nullptr;
                g_variant_get(reply, "(&o)", &path);
                std::string taken = path;
                g_variant_unref(reply);
                return taken;
            }
            std::this_thread::sleep_for(100ms);
        }
        return {};
    }

    bool release(const std::string &path, std::string *failure = nullptr)
    {
        GVariant *reply = call("/updater/Application", "updater.Application", "Release",
                               g_variant_new("(o)", path.c_str()), failure);
        if (reply != nullptr)
            g_variant_unref(reply);
        return reply != nullptr;
    }

    std::string introspect(const std::string &path)
    {
        GVariant *reply = call(path.c_str(), "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
        if (reply == nullptr)
            return {};
        const gchar *xml = nullptr;
        g_variant_get(reply, "(&s)", &xml);
        std::string text = xml;
        g_variant_unref(reply);
        return text;
    }

    // The names the bus daemon can start a program for (from the service files it read at its start).
    std::vector<std::string> activatableNames()
    {
        GError *error = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus",
                                                      "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                      "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        g_clear_error(&error);
        std::vector<std::string> names;
        if (reply == nullptr)
            return names;
        GVariantIter *iter = nullptr;
        const gchar *name = nullptr;
        g_variant_get(reply, "(as)", &iter);
        while (g_variant_iter_loop(iter, "&s", &name))
            names.emplace_back(name);
        g_variant_iter_free(iter);
        g_variant_unref(reply);
        return names;
    }

    // The client ends its connection, as a program does when it ends.
    void leave()
    {
        if (connection_ == nullptr)
            return;
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
        connection_ = nullptr;
    }

private:
    GDBusConnection *connection_ = nullptr;
};

std::string fileText(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UpdaterAutomationInput : public UpdaterWindowTest {
protected:
    void SetUp() override
    {
        UpdaterWindowTest::SetUp();
        ASSERT_TRUE(bus_.ok()) << "no dbus-daemon";
    }

    // The updater as the bus starts it for a client, with the list of updates on screen.
    void startForClient()
    {
        Release release = ReleaseServer::standardRelease();
        release.pop_back();
        release_.publish(release);
        startUpdater({{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}}, {"-Automation"});
        ASSERT_TRUE(waitForControl("Install 1 item").has_value());
        zandrel::test::XSession::settle(300ms);
    }

    // The window is gone from the screen and stays gone while the program keeps running.
    void expectHiddenAndRunning()
    {
        waitUntil([&](const WindowSnapshot &s) { return s.window(title()) == nullptr; }, "the window hidden");
        zandrel::test::XSession::settle(1000ms);
        EXPECT_TRUE(program().running()) << program().output();
        EXPECT_EQ(snap().window(title()), nullptr) << snap().source();
    }

    std::filesystem::path serviceFile() const
    {
        return home_.dataHome() / "dbus-1" / "services" / "updater.Application.service";
    }

    zandrel::test::PrivateSessionBus bus_;
};

TEST_F(UpdaterAutomationInput, QuitOnlyHidesWhileAClientHoldsTheObjectAndTheProgramEndsWhenTheClientLeaves)
{
    startForClient();
    BusClient client(bus_.address());
    const std::string object = client.take();
    ASSERT_EQ(object, "/updater/Application/1") << program().output();
    // The object has no members: its one interface is empty.
    const std::string xml = client.introspect(object);
    EXPECT_NE(xml.find("<interface name=\"updater.Iupdater\">\n  </interface>"), std::string::npos) << xml;

    clickControl(loadString(kStrQuit));
    expectHiddenAndRunning();

    client.leave();
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
    // Quit came before any installation: nothing changed.
    EXPECT_EQ(release_.installedVersion("Core"), "3.2.0.0");
    // A start for a client does not write the registration; ordinary starts do.
    EXPECT_FALSE(std::filesystem::exists(serviceFile()));
}

TEST_F(UpdaterAutomationInput, TheCloseBoxOnlyHidesWhileHeldAndTheLastReleaseEndsTheProgram)
{
    startForClient();
    BusClient client(bus_.address());
    BusClient other(bus_.address());
    const std::string first = client.take();
    const std::string second = other.take();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);

    x().key("alt+F4");
    expectHiddenAndRunning();

    // A client cannot let go of another's object.
    std::string failure;
    EXPECT_FALSE(client.release(second, &failure));
    EXPECT_NE(failure.find("InvalidArgs"), std::string::npos) << failure;
    EXPECT_TRUE(client.release(first));
    zandrel::test::XSession::settle(1000ms);
    EXPECT_TRUE(program().running()) << "ended while the other client still holds its object";
    EXPECT_EQ(snap().window(title()), nullptr) << "shown again after a release";

    EXPECT_TRUE(other.release(second));
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
    EXPECT_EQ(release_.installedVersion("Core"), "3.2.0.0");
}

TEST_F(UpdaterAutomationInput, WithoutAHolderQuitEndsTheProgramAsAlways)
{
    startForClient();
    BusClient client(bus_.address());
    const std::string object = client.take();
    ASSERT_FALSE(object.empty());
    EXPECT_TRUE(client.release(object));
    zandrel::test::XSession::settle(300ms);
    clickControl(loadString(kStrQuit));
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
}

TEST_F(UpdaterAutomationInput, TheRegistrationSwitchesWriteAndRemoveTheServiceFileWithoutAWindow)
{
    installUpdater();
    const std::filesystem::path installed = release_.root() / "updater";
    const auto runSwitch = [&](const std::string &argument) {
        zandrel::test::RunningProgram run(installed, {argument}, home_.home() / ("run" + argument),
                                          {{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
        EXPECT_EQ(run.waitForExit(15s), 0) << argument << run.output();
        // Nothing was shown: the window reporter saw no window, the window manager managed none.
        EXPECT_EQ(run.snapshot().find("window"), nullptr) << argument << run.snapshot().source();
        const std::vector<std::string> titles = x().windowTitles();
        EXPECT_EQ(std::find(titles.begin(), titles.end(), title()), titles.end()) << argument;
    };

    runSwitch("--regserver");
    ASSERT_TRUE(std::filesystem::exists(serviceFile()));
    EXPECT_EQ(fileText(serviceFile()),
              "[D-BUS Service]\nName=updater.Application\nExec=" + installed.string() + " -Automation\n");

    runSwitch("/Unregserver");
    EXPECT_FALSE(std::filesystem::exists(serviceFile()));
    runSwitch("-REGSERVER");
    EXPECT_TRUE(std::filesystem::exists(serviceFile()));
    runSwitch("--unregserver");
    EXPECT_FALSE(std::filesystem::exists(serviceFile()));
    // Removing what is not there is no failure.
    runSwitch("-Unregister");

    // An ordinary start writes it again, and a bus started after it knows how to start the updater.
    release_.publishStalledCatalogue();
    startUpdater({{"DBUS_SESSION_BUS_ADDRESS", bus_.address()}});
    waitUntil([&](const WindowSnapshot &s) { return s.window(title()) != nullptr; }, "the checking window");
    EXPECT_TRUE(std::filesystem::exists(serviceFile()));
    zandrel::test::PrivateSessionBus later;
    ASSERT_TRUE(later.ok());
    BusClient client(later.address());
    const std::vector<std::string> activatable = client.activatableNames();
    EXPECT_NE(std::find(activatable.begin(), activatable.end(), "updater.Application"), activatable.end());
    x().key("Escape");
    EXPECT_EQ(program().waitForExit(15s), 0) << program().output();
    release_.releaseStalls();
}

} // namespace
} // namespace updater::test
