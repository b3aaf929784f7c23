/*
 * Tests CSystemTray on each backend it can end up with: none, the toolkit's icon over an XEmbed
 * tray from FakeXEmbedTray, and a StatusNotifierItem registered with TestWatcher on a private
 * session bus. Balloons go to FakeNotificationService. Each test sets DBUS_SESSION_BUS_ADDRESS
 * with EnvGuard before Create, and the backend is checked right after. Menu commands and clicks
 * come back as wxEVT_MENU on the TrayTest frame and are kept in commands_. Calls from the test
 * into the item are answered only while the toolkit's loop runs, so waiting goes through pumpUntil
 * and pumpFor.
 */
#include "foundation/zk/system_tray.h"

#include "tests/ui/gui/gui_pump.h"

#include "tests/foundation/zk/gui/fake_xembed_tray.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/temp_home.h"

#include "foundation/log_file.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

// Command ids of the menu entries; kShow is the command a click sends until SetMenuDefaultItem
// changes it.
constexpr int kShow = 9001;
constexpr int kExit = 9002;
// A 16 x 16 opaque orange square: iconColour reads it as kOrange, 0xFFFF8000.
constexpr std::string_view kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#ff8000"/></svg>)";

// The same square in the given colour, so animation frames can be told apart by iconColour.
std::string squareSvg(const char *fill)
{
    return std::string(
               R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill=")") +
           fill + R"("/></svg>)";
}

// An id of 0 with no label is a separator; the exported labels show "&" as "_" and drop the text
// after the tab, as the layout test expects.
std::vector<TrayMenuEntry> trayMenu()
{
    return {{kShow, "&Show Zandrel"}, {0, ""}, {kExit, "E&xit\tAlt+F4"}};
}

// Sets an environment variable for a scope.
class EnvGuard {
public:
    // Keeps the old value, if there was one, so the destructor can put it back; the third argument
    // to setenv makes it overwrite.
    EnvGuard(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was unset before is unset again, so later tests do not see this test's
    // address.
    ~EnvGuard()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; every use here passes a string
    // literal.
    const char *name_;
    std::optional<std::string> old_;
};

// A minimal StatusNotifierWatcher: records every item that registers.
class TestWatcher {
public:
    // Connects to the given address as a message-bus client, apart from the process's own session
    // connection, and exports the watcher interface at /StatusNotifierWatcher with this object as
    // user data. It does not hold the watcher name until takeName is called.
    explicit TestWatcher(const std::string &address)
    {
        connection_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        info_ = g_dbus_node_info_new_for_xml(R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
            <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
            <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
            </interface></node>)xml",
                                             nullptr);
        // Static, so the table outlives the registration; the callbacks are static and find the
        // object through the user data.
        static const GDBusInterfaceVTable table{&TestWatcher::onCall, &TestWatcher::onProperty, nullptr, {}};
        registration_ = g_dbus_connection_register_object(
            connection_, "/StatusNotifierWatcher", info_->interfaces[0], &table, this, nullptr, nullptr);
    }
    ~TestWatcher()
    {
        g_dbus_connection_unregister_object(connection_, registration_);
        g_object_unref(connection_);
        g_dbus_node_info_unref(info_);
    }

    bool ok() const { return connection_ && registration_; }
    // Takes or gives up the watcher's name, as a panel does when it starts or ends.
    bool takeName()
    {
        // True when the bus daemon answered; the number in the reply is not read.
        return busCall("RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u));
    }
    bool releaseName()
    {
        return busCall("ReleaseName", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"));
    }

    // A call to the item, answered while the toolkit's loop runs (the item lives in this process).
    GVariant *call(const std::string &name, const char *path, const char *interface, const char *method,
                   GVariant *parameters)
    {
        struct Pending {
            GVariant *reply = nullptr;
            bool done = false;
        } pending;
        // Asynchronous, with a 5000 ms timeout: the item answers on this thread's toolkit loop, so
        // a blocking call would wait on itself. pumpUntil runs that loop until the callback has
        // stored the reply, which is null on error; the caller must unref any reply it gets.
        g_dbus_connection_call(
            connection_, name.c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE,
            5000, nullptr,
            [](GObject *source, GAsyncResult *result, gpointer data) {
                auto *p = static_cast<Pending *>(data);
                p->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
                p->done = true;
            },
            &pending);
        pumpUntil([&pending] { return pending.done; });
        return pending.reply;
    }

    GVariant *itemProperty(const std::string &name, const char *property)
    {
        // Properties.Get on the item's interface. The "(v)" reply is unwrapped to the inner value,
        // which the caller unrefs; a failed call gives null.
        GVariant *reply = call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", property));
        if (!reply)
            return nullptr;
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    // The service argument of each RegisterStatusNotifierItem call, in arrival order with repeats
    // kept, so a second registration of the same item shows as a second entry.
    std::vector<std::string> registered;

private:
    bool busCall(const char *method, GVariant *parameters)
    {
        // A blocking call is fine here: the bus daemon is another process and answers without this
        // thread's loop. A null reply, from an error or a timeout after 2000 ms, gives false.
        GVariant *reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

    // Handles the interface's one method. The "&s" string is borrowed from parameters, so it is
    // copied into registered before the empty reply is sent.
    static void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                       GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
    {
        const gchar *service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        static_cast<TestWatcher *>(data)->registered.emplace_back(service);
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    static GVariant *onProperty(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                                GError **, gpointer)
    {
        // IsStatusNotifierHostRegistered is the only property and always reads true, so the item
        // is told a host is registered.
        return g_variant_new_boolean(TRUE);
    }

    GDBusConnection *connection_ = nullptr;
    GDBusNodeInfo *info_ = nullptr;
    guint registration_ = 0;
};

// A desktop's notification service: owns org.freedesktop.Notifications on the bus and records every
// notification. It answers on a thread of its own, as a separate process would, so that the tray's
// waiting for it on the test's thread is real.
class FakeNotificationService {
public:
    struct Notice {
        std::string app;
        unsigned replaces = 0;
        std::string icon;
        std::string summary;
        std::string body;
        int timeout = 0;
    };

    // Starts run on its own thread and waits until run has tried to connect and take the name, so
    // ok() is settled when the constructor returns.
    FakeNotificationService(const std::string &address, bool readsMarkup) : readsMarkup_(readsMarkup)
    {
        thread_ = std::thread([this, address] { run(address); });
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    ~FakeNotificationService()
    {
        // Queues the quit on the service's own context, since that is where its loop runs; join
        // then waits for run to unregister and release everything.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop *>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }

    // Written in run before started_ is set under the mutex, and the constructor waited on that,
    // so no lock is needed here.
    bool ok() const { return owned_; }
    std::vector<Notice> notices()
    {
        // Returns a copy taken under the lock, because onCall appends on the service thread.
        const std::lock_guard lock(mutex_);
        return notices_;
    }

private:
    void run(const std::string &address)
    {
        // The new context is pushed as the thread default before connecting, so the connection's
        // method calls are dispatched by this thread's loop and not by the test thread.
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        GDBusConnection *connection = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo *info = g_dbus_node_info_new_for_xml(R"xml(<node>
            <interface name="org.freedesktop.Notifications">
            <method name="GetCapabilities"><arg type="as" direction="out"/></method>
            <method name="Notify">
              <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
              <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
              <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
            </method></interface></node>)xml",
                                                           nullptr);
        static const GDBusInterfaceVTable table{&FakeNotificationService::onCall, nullptr, nullptr, {}};
        guint registration = 0;
        // With no connection, owned_ stays false, but the loop still runs so the destructor's quit
        // has a loop to end.
        if (connection) {
            registration =
                g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                                  info->interfaces[0], &table, this, nullptr, nullptr);
            GVariant *reply = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
            if (reply) {
                guint32 answer = 0;
                g_variant_get(reply, "(u)", &answer);
                // Only an answer of 1 counts as owning the name.
                owned_ = answer == 1;
                g_variant_unref(reply);
            }
        }
        {
            const std::lock_guard lock(mutex_);
            started_ = true;
        }
        // Notified after the lock is released; the constructor's wait then sees started_ as true.
        changed_.notify_all();
        g_main_loop_run(loop_);
        if (connection) {
            g_dbus_connection_unregister_object(connection, registration);
            // Flushes before dropping the connection so that replies already queued are sent.
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_dbus_node_info_unref(info);
        g_main_context_pop_thread_default(context_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    static void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method,
                       GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
    {
        auto *self = static_cast<FakeNotificationService *>(data);
        // The capability list decides whether the tray escapes markup in the body: the balloon
        // test expects escaped text only when "body-markup" is listed.
        if (std::string_view(method) == "GetCapabilities") {
            const gchar *withMarkup[] = {"body", "body-markup", nullptr};
            const gchar *plain[] = {"body", nullptr};
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(^as)", self->readsMarkup_ ? withMarkup : plain));
            return;
        }
        Notice notice;
        const gchar *app = nullptr;
        const gchar *icon = nullptr;
        const gchar *summary = nullptr;
        const gchar *body = nullptr;
        // The actions array and the hints dictionary are matched but skipped with null targets;
        // the strings are borrowed and copied into the Notice right after.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &notice.replaces, &icon, &summary, &body,
                      nullptr, nullptr, &notice.timeout);
        notice.app = app;
        notice.icon = icon;
        notice.summary = summary;
        notice.body = body;
        guint32 id = 0;
        {
            const std::lock_guard lock(self->mutex_);
            self->notices_.push_back(notice);
            // Ids start at 41 for the first notice and rise by one; the balloon test checks that
            // the second notice replaces 41, the id handed back for the first.
            id = static_cast<guint32>(self->notices_.size()) + 40;
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    }

    const bool readsMarkup_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool owned_ = false;
    GMainContext *context_ = nullptr;
    GMainLoop *loop_ = nullptr;
    std::vector<Notice> notices_;
};

// Gives each test a frame that collects the ids of the menu commands it receives.
class TrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "Zandrel");
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent &event) { commands_.push_back(event.GetId()); });
    }
    void TearDown() override
    {
        // Destroy is deferred, so a short pump lets the frame go before the next test builds one.
        frame_->Destroy();
        pumpFor(20ms);
    }

    wxFrame *frame_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(TrayTest, WithoutAnyTrayItFallsBackToNoIconAndSaysSo)
{
    // No bus can be reached at this address, so no watcher can be found.
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-test-bus");
    CSystemTray tray;
    // Create still succeeds with no tray; the icon calls below then return false.
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    EXPECT_FALSE(tray.isAvailable()) << "Xvfb has neither a watcher on a bus nor an XEmbed tray";
    EXPECT_EQ(tray.GetBackend(), CSystemTray::Backend::none);
    EXPECT_FALSE(tray.SetIcon(kIcon));
    EXPECT_FALSE(tray.SetTooltipText("Zandrel"));
    EXPECT_EQ(tray.GetTooltipText(), "");
    EXPECT_FALSE(tray.HideIcon());
}

TEST_F(TrayTest, ABusWithoutAWatcherIsNoTrayEither)
{
    zandrel::test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon must be installed (package dbus)";
    EnvGuard address("DBUS_SESSION_BUS_ADDRESS", bus.address());
    CSystemTray tray;
    // The bus works but nobody owns the watcher name, which is not enough for a tray.
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    EXPECT_FALSE(tray.isAvailable());
}

TEST_F(TrayTest, WithoutAWatcherButWithAnXEmbedTrayTheToolkitsIconIsUsed)
{
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-test-bus");
    FakeXEmbedTray xembed;
    ASSERT_TRUE(xembed.ok());
    // Runs the loop briefly after the selection is taken and before Create looks for a tray.
    pumpFor(50ms);
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    EXPECT_EQ(tray.GetBackend(), CSystemTray::Backend::taskBarIcon);
    EXPECT_TRUE(tray.isAvailable());
    EXPECT_EQ(tray.GetStatusNotifierItem(), nullptr);
    EXPECT_TRUE(tray.SetTooltipText(std::string(200, 'y')));
    // The toolkit's icon keeps the first 127 characters, the same limit the bus item uses.
    EXPECT_EQ(tray.GetTooltipText(), std::string(127, 'y'));
    EXPECT_TRUE(tray.HideIcon());
    EXPECT_TRUE(tray.SetIcon(kIcon)) << "while hidden the picture is only kept";
    EXPECT_TRUE(tray.ShowIcon());
    // A click on the icon sends the default command, as the bus item's Activate does.
    tray.Activate();
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, std::vector<int>{kShow});
    // Sets the default to kExit; an entry that cannot be found, as below, clears it to 0 rather
    // than keeping kExit.
    EXPECT_TRUE(tray.SetMenuDefaultItem(kExit, false));
    EXPECT_EQ(tray.GetDefaultCommand(), kExit);
    EXPECT_TRUE(tray.SetMenuDefaultItem(5, true));
    EXPECT_EQ(tray.GetDefaultCommand(), 0) << "no such entry: a click does nothing";
}

// Balloons need a notification service, not a tray: the private bus here has no watcher.
class BalloonTest : public TrayTest {
protected:
    // address_ is a later member than bus_, so it is built after the bus starts and destroyed
    // before it stops, which restores the variable first.
    void SetUp() override
    {
        TrayTest::SetUp();
        ASSERT_TRUE(bus_.ok()) << "dbus-daemon must be installed (package dbus)";
        address_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
    }

    zandrel::test::PrivateSessionBus bus_;
    std::optional<EnvGuard> address_;
};

TEST_F(BalloonTest, ABalloonReachesTheNotificationServiceCutToItsLengthsAndEscaped)
{
    std::string title;
    // 70 characters of two bytes make 140 bytes; the 63-character summary below is 126 bytes, cut
    // on a character boundary.
    for (int i = 0; i < 70; ++i)
        title += "\xC3\xA9"; // two bytes each
    // 19 bytes of text carrying markup and 300 plain ones make 319 in all, longer than the
    // 255-byte cut checked below.
    const std::string text = "Tom & <b>Jerry</b> " + std::string(300, 'x');
    // Each pass has its own service and tray, so the notice count starts from zero again.
    for (const bool readsMarkup : {true, false}) {
        SCOPED_TRACE(readsMarkup ? "a server that reads markup" : "a plain server");
        FakeNotificationService service(bus_.address(), readsMarkup);
        ASSERT_TRUE(service.ok());
        CSystemTray tray;
        ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
        ASSERT_TRUE(tray.ShowBalloon(text, title, kBalloonIconWarning, 7));
        ASSERT_TRUE(pumpUntil([&] { return service.notices().size() == 1; }));
        const FakeNotificationService::Notice notice = service.notices()[0];
        EXPECT_EQ(notice.app, "Zandrel");
        EXPECT_EQ(notice.summary, title.substr(0, 63 * 2)) << "63 characters of the title";
        const std::string cut = text.substr(0, 255);
        // The cut is taken before escaping: the first 19 bytes are escaped and the rest of the 255
        // follows as it is, so the escaped body is longer than 255.
        EXPECT_EQ(notice.body, readsMarkup ? "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt; " + cut.substr(19) : cut);
        EXPECT_EQ(notice.icon, "dialog-warning");
        // The timeout in seconds, 7, arrives as 7000 ms.
        EXPECT_EQ(notice.timeout, 7000);
        EXPECT_EQ(notice.replaces, 0u);
        // The next balloon takes the place of the first, as one icon shows one balloon.
        pumpFor(200ms);
        // The pause before this gives the first Notify's reply time to bring back its id; an empty
        // title gives an empty summary.
        ASSERT_TRUE(tray.ShowBalloon("Second", "", kBalloonIconError, 1));
        ASSERT_TRUE(pumpUntil([&] { return service.notices().size() == 2; }));
        // 41 is the id the service returned for the first notice.
        EXPECT_EQ(service.notices()[1].replaces, 41u);
        EXPECT_EQ(service.notices()[1].icon, "dialog-error");
        EXPECT_EQ(service.notices()[1].summary, "");
    }
}

TEST_F(BalloonTest, CreateShowsTheBalloonItIsGiven)
{
    FakeNotificationService service(bus_.address(), true);
    ASSERT_TRUE(service.ok());
    CSystemTray tray;
    // A balloon passed to Create is shown at once; 10 seconds gives a 10000 ms timeout.
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu(), false, {},
                            TrayBalloon{"3 new items", "Zandrel", kBalloonIconInfo, 10}));
    ASSERT_TRUE(pumpUntil([&] { return service.notices().size() == 1; }));
    EXPECT_EQ(service.notices()[0].summary, "Zandrel");
    EXPECT_EQ(service.notices()[0].body, "3 new items");
    EXPECT_EQ(service.notices()[0].icon, "dialog-information");
    EXPECT_EQ(service.notices()[0].timeout, 10000);

    CSystemTray quiet;
    ASSERT_TRUE(quiet.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    // Waits long enough for a Notify from the second tray to arrive if one were sent.
    pumpFor(200ms);
    EXPECT_EQ(service.notices().size(), 1u) << "no text, no balloon";
}

TEST_F(BalloonTest, WithoutANotificationServiceABalloonIsRefusedAndLoggedOnce)
{
    zandrel::test::TempDir logs;
    LogFile::instance()->open(logs.path().string(), "test.log");
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    // The bus from SetUp has no notification service: the two refusals on one tray write one log
    // line between them, and the tray with no bus writes one of its own.
    EXPECT_FALSE(tray.ShowBalloon("One", "Zandrel"));
    EXPECT_FALSE(tray.ShowBalloon("Two", "Zandrel"));
    {
        EnvGuard noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-test-bus");
        CSystemTray busless;
        ASSERT_TRUE(busless.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
        EXPECT_FALSE(busless.ShowBalloon("Three", "Zandrel"));
    }
    LogFile::destroyInstance();
    std::ifstream log(logs.path() / "test.log");
    std::string line;
    int lines = 0;
    while (std::getline(log, line))
        lines += line.find("No desktop notification service") != std::string::npos;
    EXPECT_EQ(lines, 2)
        << "one line for the tray on the bus without the service, one for the tray without a bus";
}

class StatusNotifierTest : public TrayTest {
protected:
    // Order matters here. The watcher must hold its name before Create, or the backend is not
    // statusNotifierItem, as the bare-bus test shows. item_ is read only once the registration has
    // arrived.
    void SetUp() override
    {
        TrayTest::SetUp();
        ASSERT_TRUE(bus_.ok()) << "dbus-daemon must be installed (package dbus)";
        address_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        watcher_.emplace(bus_.address());
        ASSERT_TRUE(watcher_->ok());
        ASSERT_TRUE(watcher_->takeName());
        ASSERT_TRUE(tray_.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
        ASSERT_EQ(tray_.GetBackend(), CSystemTray::Backend::statusNotifierItem);
        ASSERT_TRUE(pumpUntil([this] { return !watcher_->registered.empty(); }));
        item_ = tray_.GetStatusNotifierItem();
    }
    void TearDown() override { TrayTest::TearDown(); }

    // The ToolTip property holds icon name, pixmaps, title and text; only the title is returned,
    // and a failed read returns a marker that no test expects.
    std::string toolTip()
    {
        GVariant *value = watcher_->itemProperty(item_->busName(), "ToolTip");
        if (!value)
            return "<no ToolTip>";
        const gchar *title = nullptr;
        g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
        std::string text = title;
        g_variant_unref(value);
        return text;
    }

    // The colour of the 16 x 16 pixmap's first pixel (0xAARRGGBB), as a panel reads the item's icon.
    std::uint32_t iconColour()
    {
        // For example, the orange square's bytes 255, 255, 128, 0 give 0xFFFF8000; it returns 0
        // when the property cannot be read or has no 16-pixel pixmap.
        GVariant *pixmaps = watcher_->itemProperty(item_->busName(), "IconPixmap");
        if (!pixmaps)
            return 0;
        std::uint32_t colour = 0;
        GVariantIter iter;
        g_variant_iter_init(&iter, pixmaps);
        gint32 width = 0;
        gint32 height = 0;
        GVariant *bytes = nullptr;
        while (g_variant_iter_loop(&iter, "(ii@ay)", &width, &height, &bytes)) {
            gsize size = 0;
            const auto *data = static_cast<const guint8 *>(g_variant_get_fixed_array(bytes, &size, 1));
            if (width == 16 && size >= 4)
                colour = (std::uint32_t(data[0]) << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
        }
        g_variant_unref(pixmaps);
        return colour;
    }

    // The icon's colours as they change on the bus, until `count` changes were seen or `done` holds.
    template <class Done> std::vector<std::uint32_t> watchIcon(std::size_t count, Done done)
    {
        // Starts with the current colour and adds one entry for each change seen, so count changes
        // make count + 1 entries; a colour that comes and goes between two reads is not seen.
        std::vector<std::uint32_t> seen{iconColour()};
        pumpUntil([&] {
            const std::uint32_t now = iconColour();
            if (now != seen.back())
                seen.push_back(now);
            return seen.size() > count || done();
        });
        return seen;
    }

    zandrel::test::PrivateSessionBus bus_;
    std::optional<EnvGuard> address_;
    std::optional<TestWatcher> watcher_;
    // Declared after watcher_, address_ and bus_, so the tray is destroyed before the watcher, the
    // variable and the bus.
    CSystemTray tray_;
    // Not owned; read from tray_ after the registration in SetUp.
    const StatusNotifierItem *item_ = nullptr;
};

TEST_F(StatusNotifierTest, TheItemRegistersAndItsToolTipReadsWhatTheProgramSet)
{
    EXPECT_TRUE(tray_.isAvailable());
    // There is exactly one registration, under the item's own bus name, and the first tooltip is
    // the title given to Create.
    EXPECT_EQ(watcher_->registered, std::vector<std::string>{item_->busName()});
    EXPECT_EQ(toolTip(), "Zandrel");

    ASSERT_TRUE(tray_.SetTooltipText("Zandrel: 12 unread items"));
    EXPECT_EQ(toolTip(), "Zandrel: 12 unread items");
    ASSERT_TRUE(tray_.SetTooltipText(std::string(200, 'x')));
    EXPECT_EQ(toolTip(), std::string(127, 'x')) << "the first 127 characters";

    GVariant *status = watcher_->itemProperty(item_->busName(), "Status");
    ASSERT_NE(status, nullptr);
    EXPECT_STREQ(g_variant_get_string(status, nullptr), "Active");
    g_variant_unref(status);
    // Hiding keeps the item readable on the bus and turns its Status from Active to Passive.
    ASSERT_TRUE(tray_.HideIcon());
    status = watcher_->itemProperty(item_->busName(), "Status");
    EXPECT_STREQ(g_variant_get_string(status, nullptr), "Passive");
    g_variant_unref(status);
}

TEST_F(StatusNotifierTest, IconPixmapsAreRenderedFromTheSvg)
{
    GVariant *pixmaps = watcher_->itemProperty(item_->busName(), "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    GVariantIter iter;
    g_variant_iter_init(&iter, pixmaps);
    gint32 width = 0;
    gint32 height = 0;
    GVariant *bytes = nullptr;
    int count = 0;
    bool sawSixteen = false;
    while (g_variant_iter_loop(&iter, "(ii@ay)", &width, &height, &bytes)) {
        ++count;
        gsize size = 0;
        const auto *data = static_cast<const guint8 *>(g_variant_get_fixed_array(bytes, &size, 1));
        // Each pixmap holds width x height pixels of 4 bytes; 16 x 16 gives 1024 bytes.
        EXPECT_EQ(size, static_cast<gsize>(width * height * 4));
        if (width == 16) {
            sawSixteen = true;
            // ARGB in network order: opaque orange.
            EXPECT_EQ(data[0], 255);
            EXPECT_EQ(data[1], 255);
            EXPECT_EQ(data[2], 128);
            EXPECT_EQ(data[3], 0);
        }
    }
    g_variant_unref(pixmaps);
    // At least three sizes are rendered from the one SVG, and one of them is 16 pixels wide.
    EXPECT_GE(count, 3);
    EXPECT_TRUE(sawSixteen);
}

TEST_F(StatusNotifierTest, TheIconNameFromTheThemeGoesWithThePixmaps)
{
    const auto iconName = [this] {
        GVariant *value = watcher_->itemProperty(item_->busName(), "IconName");
        if (!value)
            return std::string("<no IconName>");
        std::string name = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        return name;
    };
    EXPECT_EQ(iconName(), "") << "no theme name given: the panel shows the pixmaps";
    ASSERT_TRUE(tray_.SetIcon(kIcon, "zandrel3"));
    EXPECT_EQ(iconName(), "zandrel3");
    GVariant *pixmaps = watcher_->itemProperty(item_->busName(), "IconPixmap");
    ASSERT_NE(pixmaps, nullptr);
    EXPECT_GE(g_variant_n_children(pixmaps), 3u) << "the pixmaps stay for panels without the theme";
    g_variant_unref(pixmaps);
    ASSERT_TRUE(tray_.SetIcon(kIcon));
    EXPECT_EQ(iconName(), "") << "a picture the theme does not have takes the name away";
}

TEST_F(StatusNotifierTest, ActivateReachesTheOwnerAsTheDefaultCommand)
{
    // Activate carries x and y. The reply comes before the command, which reaches the frame
    // through the event loop, hence the wait below.
    GVariant *reply = watcher_->call(item_->busName(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                     "Activate", g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, std::vector<int>{kShow});
}

TEST_F(StatusNotifierTest, TheContextMenuIsExportedAndItsEntriesReachTheOwner)
{
    // GetLayout from the root item 0 with no property names asked for. The reply is a revision and
    // a layout; the layout is an id, properties and children, with each child wrapped in a
    // variant.
    GVariant *layout = watcher_->call(item_->busName(), "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    ASSERT_NE(layout, nullptr);
    GVariant *root = g_variant_get_child_value(layout, 1);
    GVariant *children = g_variant_get_child_value(root, 2);
    ASSERT_EQ(g_variant_n_children(children), 3u);
    std::vector<std::string> labels;
    for (gsize i = 0; i < 3; ++i) {
        GVariant *boxed = g_variant_get_child_value(children, i);
        GVariant *child = g_variant_get_variant(boxed);
        GVariant *properties = g_variant_get_child_value(child, 1);
        const gchar *label = nullptr;
        const gchar *type = nullptr;
        // Entries without a label are recorded by their type, so the separator reads
        // "<separator>".
        if (g_variant_lookup(properties, "label", "&s", &label))
            labels.emplace_back(label);
        else if (g_variant_lookup(properties, "type", "&s", &type))
            labels.emplace_back(std::string("<") + type + ">");
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(layout);
    EXPECT_EQ(labels, (std::vector<std::string>{"_Show Zandrel", "<separator>", "E_xit"}));

    // Item 3 is Exit.
    GVariant *reply = watcher_->call(item_->busName(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                                     g_variant_new("(isvu)", 3, "clicked", g_variant_new_int32(0), 0u));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, std::vector<int>{kExit});
}

TEST_F(StatusNotifierTest, ItRegistersAgainWhenTheWatcherComesBack)
{
    // registrations() counts the item's own registrations; waiting for 1 first makes sure the
    // release below comes after the first one.
    ASSERT_TRUE(pumpUntil([this] { return item_->registrations() == 1; }));
    ASSERT_TRUE(watcher_->releaseName());
    // Gives the item time to see the name vanish before it comes back.
    pumpFor(100ms);
    ASSERT_TRUE(watcher_->takeName());
    ASSERT_TRUE(pumpUntil([this] { return watcher_->registered.size() == 2; }));
    EXPECT_EQ(watcher_->registered[1], item_->busName());
    ASSERT_TRUE(pumpUntil([this] { return item_->registrations() == 2; }));
}

TEST_F(StatusNotifierTest, ItSaysWhenThePanelGoesAwayAndComesBack)
{
    std::vector<bool> changes;
    // The callback gets false when the watcher name is released and true when it is taken again.
    tray_.setAvailabilityChanged([&](bool shows) { changes.push_back(shows); });
    EXPECT_TRUE(tray_.isShown());
    ASSERT_TRUE(watcher_->releaseName());
    ASSERT_TRUE(pumpUntil([&] { return !changes.empty(); }));
    EXPECT_FALSE(tray_.isShown()) << "nothing shows the icon: a window hidden into it is lost";
    EXPECT_TRUE(tray_.isAvailable()) << "the bus item stays for the next panel";
    ASSERT_TRUE(watcher_->takeName());
    ASSERT_TRUE(pumpUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
    EXPECT_TRUE(tray_.isShown());
    ASSERT_TRUE(tray_.HideIcon());
    EXPECT_FALSE(tray_.isShown()) << "a hidden icon shows nowhere";
}

// Colours as iconColour returns them, 0xAARRGGBB: kOrange is kIcon, and the others are the
// squareSvg frames used in the animation tests.
constexpr std::uint32_t kOrange = 0xFFFF8000;
constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;

TEST_F(StatusNotifierTest, AnAnimationShowsItsFramesInTurnAndPutsTheIconBackWhenStopped)
{
    // Animate fails with no frames, and SetIconList refuses an empty list or a list with any entry
    // that is not a picture.
    EXPECT_FALSE(tray_.Animate(50)) << "no frames yet";
    EXPECT_FALSE(tray_.SetIconList({}));
    EXPECT_FALSE(tray_.SetIconList({squareSvg("#ff0000"), "not a picture"}));
    ASSERT_TRUE(tray_.SetIconList({squareSvg("#ff0000"), squareSvg("#00ff00"), squareSvg("#0000ff")}));
    ASSERT_EQ(iconColour(), kOrange);
    ASSERT_TRUE(tray_.Animate(80));
    // The first frame is the start; each tick shows the next: green, blue, red, green.
    const std::vector<std::uint32_t> seen = watchIcon(4, [] { return false; });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{kOrange, kGreen, kBlue, kRed, kGreen}));
    EXPECT_TRUE(tray_.IsAnimating());
    ASSERT_TRUE(tray_.StopAnimation());
    EXPECT_FALSE(tray_.IsAnimating());
    EXPECT_EQ(iconColour(), kOrange) << "the icon shown before the animation";
    // 200 ms is more than two frame intervals of 80 ms, so a timer left running would have changed
    // the colour.
    pumpFor(200ms);
    EXPECT_EQ(iconColour(), kOrange) << "no frame after the stop";
}

TEST_F(StatusNotifierTest, AnAnimationEndsByItselfAfterItsDurationWithTheIconBack)
{
    ASSERT_TRUE(tray_.SetIconList({squareSvg("#ff0000"), squareSvg("#00ff00"), squareSvg("#0000ff")}));
    // A theme name is set before animating, so the test can check that it comes back with the
    // picture.
    ASSERT_TRUE(tray_.SetIcon(kIcon, "zandrel3"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(tray_.Animate(100, 1));
    // The animation is left to end by itself; the count of 100 is only a bound, and done stops the
    // watch once IsAnimating turns false.
    const std::vector<std::uint32_t> seen = watchIcon(100, [this] { return !tray_.IsAnimating(); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(tray_.IsAnimating()) << "still running after 5 s";
    EXPECT_GE(took, 1400ms) << "one second, rounded: it ends after 1.5 s";
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[1], kGreen);
    EXPECT_EQ(seen[2], kBlue);
    EXPECT_EQ(seen[3], kRed);
    EXPECT_EQ(iconColour(), kOrange);
    GVariant *name = watcher_->itemProperty(item_->busName(), "IconName");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(g_variant_get_string(name, nullptr), "zandrel3") << "the theme's name comes back too";
    g_variant_unref(name);
}

TEST_F(StatusNotifierTest, StandardIconsAreTheThemesPictures)
{
    // The warning icon is the theme name dialog-warning, the same name a warning balloon carries.
    ASSERT_TRUE(tray_.SetStandardIcon(CSystemTray::StandardIcon::warning));
    GVariant *name = watcher_->itemProperty(item_->busName(), "IconName");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(g_variant_get_string(name, nullptr), "dialog-warning");
    g_variant_unref(name);
}

TEST_F(StatusNotifierTest, RemovedTheItemLeavesTheBusAndMovedToRightItRegistersAnew)
{
    // Asks the bus daemon, through the watcher's connection, whether the item's bus name still has
    // an owner.
    const auto hasOwner = [this] {
        GVariant *reply =
            watcher_->call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", item_->busName().c_str()));
        gboolean owned = FALSE;
        if (reply) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned == TRUE;
    };
    ASSERT_TRUE(hasOwner());
    ASSERT_TRUE(tray_.RemoveIcon());
    EXPECT_TRUE(tray_.IsRemoved());
    EXPECT_TRUE(pumpUntil([&] { return !hasOwner(); })) << "a panel drops an item whose name is gone";
    // AddIcon takes the name back before it returns, as hasOwner right after shows, and registers
    // with the watcher again.
    ASSERT_TRUE(tray_.AddIcon());
    EXPECT_TRUE(hasOwner());
    ASSERT_TRUE(pumpUntil([this] { return watcher_->registered.size() == 2; }));
    // MoveToRight makes a third registration under the same bus name.
    ASSERT_TRUE(tray_.MoveToRight());
    ASSERT_TRUE(pumpUntil([this] { return watcher_->registered.size() == 3; }));
    EXPECT_EQ(watcher_->registered[2], item_->busName());
    EXPECT_TRUE(tray_.isShown());
}

TEST_F(StatusNotifierTest, WithANotificationWindowAClickReachesItFirst)
{
    wxFrame *notified = new wxFrame(nullptr, wxID_ANY, "notified");
    std::vector<int> messages;
    // The notification window receives EVT_TRAY_NOTIFY with the id set by SetCallbackMessage and
    // hands the event back to OnTrayNotification, which then sends the default command.
    notified->Bind(EVT_TRAY_NOTIFY, [&](wxCommandEvent &event) {
        messages.push_back(event.GetId());
        tray_.OnTrayNotification(event);
    });
    EXPECT_FALSE(tray_.SetNotificationWnd(nullptr));
    ASSERT_TRUE(tray_.SetNotificationWnd(notified));
    ASSERT_TRUE(tray_.SetCallbackMessage(0x8003));
    GVariant *reply = watcher_->call(item_->busName(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                     "Activate", g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(messages, std::vector<int>{0x8003});
    EXPECT_EQ(commands_, std::vector<int>{kShow}) << "handed back, the click sends the default command";
    // Destroyed by the test itself; TrayTest cleans up only its own frame.
    notified->Destroy();
}

} // namespace
