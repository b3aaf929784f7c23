#include "foundation/zk/system_tray.h"

#include "tests/ui/gui/gui_pump.h"

#include "tests/foundation/zk/gui/fake_xembed_tray.h"
#include "tests/support/private_session_bus.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using zandrel::test::pumpFor;
using zandrel::test::pumpUntil;

namespace {

constexpr int kShow = 9001;
constexpr int kExit = 9002;
constexpr std::string_view kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><rect width="16" height="16" fill="#ff8000"/></svg>)";

std::vector<TrayMenuEntry> trayMenu()
{
    return {{kShow, "&Show Zandrel"}, {0, ""}, {kExit, "E&xit\tAlt+F4"}};
}

// Sets an environment variable for a scope.
class EnvGuard {
public:
    EnvGuard(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvGuard()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char *name_;
    std::optional<std::string> old_;
};

// A minimal StatusNotifierWatcher: records every item that registers.
class TestWatcher {
public:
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
        GVariant *reply = call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                               g_variant_new("(ss)", "org.kde.StatusNotifierItem", property));
        if (!reply)
            return nullptr;
        GVariant *value = nullptr;
        g_variant_get(reply, "(v)", &value);
        g_variant_unref(reply);
        return value;
    }

    std::vector<std::string> registered;

private:
    bool busCall(const char *method, GVariant *parameters)
    {
        GVariant *reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply)
            g_variant_unref(reply);
        return reply != nullptr;
    }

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
        return g_variant_new_boolean(TRUE);
    }

    GDBusConnection *connection_ = nullptr;
    GDBusNodeInfo *info_ = nullptr;
    guint registration_ = 0;
};

class TrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        frame_ = new wxFrame(nullptr, wxID_ANY, "Zandrel");
        frame_->Bind(wxEVT_MENU, [this](wxCommandEvent &event) { commands_.push_back(event.GetId()); });
    }
    void TearDown() override
    {
        frame_->Destroy();
        pumpFor(20ms);
    }

    wxFrame *frame_ = nullptr;
    std::vector<int> commands_;
};

TEST_F(TrayTest, WithoutAnyTrayItFallsBackToNoIconAndSaysSo)
{
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-test-bus");
    CSystemTray tray;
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
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    EXPECT_FALSE(tray.isAvailable());
}

TEST_F(TrayTest, WithoutAWatcherButWithAnXEmbedTrayTheToolkitsIconIsUsed)
{
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zandrel-test-bus");
    FakeXEmbedTray xembed;
    ASSERT_TRUE(xembed.ok());
    pumpFor(50ms);
    CSystemTray tray;
    ASSERT_TRUE(tray.Create(frame_, "zandrel3", "Zandrel", kIcon, trayMenu()));
    EXPECT_EQ(tray.GetBackend(), CSystemTray::Backend::taskBarIcon);
    EXPECT_TRUE(tray.isAvailable());
    EXPECT_EQ(tray.GetStatusNotifierItem(), nullptr);
    EXPECT_TRUE(tray.SetTooltipText(std::string(200, 'y')));
    EXPECT_EQ(tray.GetTooltipText(), std::string(127, 'y'));
    EXPECT_TRUE(tray.HideIcon());
    EXPECT_TRUE(tray.SetIcon(kIcon)) << "while hidden the picture is only kept";
    EXPECT_TRUE(tray.ShowIcon());
    // A click on the icon sends the default command, as the bus item's Activate does.
    tray.Activate();
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, std::vector<int>{kShow});
    EXPECT_TRUE(tray.SetMenuDefaultItem(kExit, false));
    EXPECT_EQ(tray.GetDefaultCommand(), kExit);
    EXPECT_TRUE(tray.SetMenuDefaultItem(5, true));
    EXPECT_EQ(tray.GetDefaultCommand(), 0) << "no such entry: a click does nothing";
}

class StatusNotifierTest : public TrayTest {
protected:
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

    zandrel::test::PrivateSessionBus bus_;
    std::optional<EnvGuard> address_;
    std::optional<TestWatcher> watcher_;
    CSystemTray tray_;
    const StatusNotifierItem *item_ = nullptr;
};

TEST_F(StatusNotifierTest, TheItemRegistersAndItsToolTipReadsWhatTheProgramSet)
{
    EXPECT_TRUE(tray_.isAvailable());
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
    GVariant *reply = watcher_->call(item_->busName(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                     "Activate", g_variant_new("(ii)", 10, 10));
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
    ASSERT_TRUE(pumpUntil([this] { return !commands_.empty(); }));
    EXPECT_EQ(commands_, std::vector<int>{kShow});
}

TEST_F(StatusNotifierTest, TheContextMenuIsExportedAndItsEntriesReachTheOwner)
{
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
    ASSERT_TRUE(pumpUntil([this] { return item_->registrations() == 1; }));
    ASSERT_TRUE(watcher_->releaseName());
    pumpFor(100ms);
    ASSERT_TRUE(watcher_->takeName());
    ASSERT_TRUE(pumpUntil([this] { return watcher_->registered.size() == 2; }));
    EXPECT_EQ(watcher_->registered[1], item_->busName());
    ASSERT_TRUE(pumpUntil([this] { return item_->registrations() == 2; }));
}

TEST_F(StatusNotifierTest, ItSaysWhenThePanelGoesAwayAndComesBack)
{
    std::vector<bool> changes;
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

} // namespace
