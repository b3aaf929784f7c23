/*
 * Shows a tray item through the StatusNotifierItem D-Bus interface and its menu through dbusmenu,
 * both answered from one State object. create connects with a deadline, checks that a watcher owns
 * its name, claims a per-process bus name and registers both object paths with State as user data.
 * It then watches the watcher's name; each appearance of the watcher sends the registration. The
 * setters change State and emit the matching signal so that hosts read the properties again.
 * remove releases the bus name, and add requests it again and registers anew. State owns every
 * GLib resource and gives them back in its destructor.
 */
#include "foundation/zk/status_notifier_item.h"

#include "foundation/log_file.h"
#include "foundation/tray_rules.h"
#include "foundation/zk/session_bus.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <string_view>

namespace {

constexpr const char *kItemPath = "/StatusNotifierItem";
constexpr const char *kMenuPath = "/MenuBar";
constexpr const char *kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char *kMenuInterface = "com.canonical.dbusmenu";
constexpr const char *kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char *kWatcherPath = "/StatusNotifierWatcher";

// Introspection data for the item; create registers its first and only interface at kItemPath, and
// onItemProperty answers the properties listed here.
constexpr const char *kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Introspection data for the menu interface, registered at kMenuPath and answered by onMenuCall
// and onMenuProperty.
constexpr const char *kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/><arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
  </interface>
</node>)xml";

// Logs only when a log file exists; a null message is logged as "unknown error".
void logError(const char *what, const char *message)
{
    if (LogFile *log = LogFile::instance())
        log->logError("StatusNotifierItem: %s: %s", what, message ? message : "unknown error");
}

void logError(const char *what, GError *error)
{
    logError(what, error ? error->message : nullptr);
}

// Frees the GError on every return path; unique_ptr never calls the deleter for a null pointer.
struct GErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Counts items across the whole process; together with the process id it keeps bus names distinct
// when one process makes several items.
std::atomic<int> itemCounter{0};

} // namespace

struct StatusNotifierItem::State {
    // The owned reference from connectSessionBus, released in the destructor.
    GDBusConnection *connection = nullptr;
    GDBusNodeInfo *itemInfo = nullptr;
    GDBusNodeInfo *menuInfo = nullptr;
    // Registration ids and the watch id; 0 means not registered, and the destructor then skips it.
    guint itemRegistration = 0;
    guint menuRegistration = 0;
    guint watcherWatch = 0;
    // Passed to every watcher call and to the release, so destroying the State cancels them while
    // they are still pending.
    GCancellable *cancellable = nullptr;
    std::string busName;
    std::string id;
    std::string title;
    std::string toolTip;
    bool visible = true;
    std::vector<TrayPixmap> pixmaps;
    std::string iconName;
    std::vector<TrayMenuEntry> menu;
    // Sent with every layout; setMenu raises it so hosts can tell an old layout from a new one.
    unsigned menuRevision = 1;
    // Counts the RegisterStatusNotifierItem calls the watcher accepted; failed and cancelled calls
    // are not counted.
    int registrations = 0;
    Callbacks callbacks;
    // The watcher was there when the item was made.
    bool watcherPresent = true;

    // Order matters: pending calls are cancelled first, then the name watch is removed so its
    // callbacks stop. Both objects are unregistered while the connection is still held, and only
    // then is the connection released. The interface data is freed after the registrations that
    // use it are gone.
    ~State()
    {
        if (cancellable) {
            g_cancellable_cancel(cancellable);
            g_object_unref(cancellable);
        }
        if (watcherWatch)
            g_bus_unwatch_name(watcherWatch);
        if (connection) {
            if (itemRegistration)
                g_dbus_connection_unregister_object(connection, itemRegistration);
            if (menuRegistration)
                g_dbus_connection_unregister_object(connection, menuRegistration);
            g_object_unref(connection);
        }
        if (itemInfo)
            g_dbus_node_info_unref(itemInfo);
        if (menuInfo)
            g_dbus_node_info_unref(menuInfo);
    }

    void emit(const char *path, const char *interface, const char *signal, GVariant *parameters = nullptr)
    {
        // A null destination broadcasts the signal to every listener on the bus.
        g_dbus_connection_emit_signal(connection, nullptr, path, interface, signal, parameters, nullptr);
    }

    // Each icon size becomes a (width, height, ARGB bytes) entry. The tool tip variant is always
    // an empty array, so the tip carries no icon.
    GVariant *pixmapVariant(bool forToolTip) const
    {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
        if (!forToolTip) {
            for (const TrayPixmap &pixmap : pixmaps) {
                GVariant *bytes =
                    g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
                g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
            }
        }
        return g_variant_builder_end(&builder);
    }

    // Returns a new value, or null for a name not listed here; onItemProperty turns null into an
    // unknown-property error.
    GVariant *itemProperty(std::string_view name) const
    {
        if (name == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (name == "Id")
            return g_variant_new_string(id.c_str());
        if (name == "Title")
            return g_variant_new_string(title.c_str());
        if (name == "Status")
            return g_variant_new_string(visible ? "Active" : "Passive");
        if (name == "WindowId")
            return g_variant_new_int32(0);
        if (name == "IconName")
            return g_variant_new_string(iconName.c_str());
        if (name == "OverlayIconName" || name == "AttentionIconName")
            return g_variant_new_string("");
        if (name == "IconPixmap")
            return pixmapVariant(false);
        if (name == "ToolTip")
            // The program's tool tip is one line: it is the tip's title, with no text below it.
            return g_variant_new("(s@a(iiay)ss)", "", pixmapVariant(true), toolTip.c_str(), "");
        if (name == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        if (name == "Menu")
            return g_variant_new_object_path(kMenuPath);
        return nullptr;
    }

    // Menu entries are items 1 .. n; item 0 is the root.
    GVariant *menuItemProperties(int item) const
    {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        // The root has only the property that marks it as having children.
        if (item == 0) {
            g_variant_builder_add(&builder, "{sv}", "children-display", g_variant_new_string("submenu"));
        } else if (item > 0 && item <= static_cast<int>(menu.size())) {
            const TrayMenuEntry &entry = menu[item - 1];
            // An entry with id 0 is a separator. With 3 entries, items 1 to 3 map to entries 0 to
            // 2; item 4 or a negative item gets an empty dictionary.
            if (entry.id == 0) {
                g_variant_builder_add(&builder, "{sv}", "type", g_variant_new_string("separator"));
            } else {
                g_variant_builder_add(&builder, "{sv}", "label",
                                      g_variant_new_string(dbusMenuLabel(entry.label).c_str()));
                g_variant_builder_add(&builder, "{sv}", "enabled", g_variant_new_boolean(entry.enabled));
            }
            g_variant_builder_add(&builder, "{sv}", "visible", g_variant_new_boolean(TRUE));
        }
        return g_variant_builder_end(&builder);
    }

    // The menu is flat. Parent 0 lists every entry as a child with no children of its own, while
    // any other parent returns that item alone with an empty child list.
    GVariant *menuLayout(int parent) const
    {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (parent == 0) {
            for (int item = 1; item <= static_cast<int>(menu.size()); ++item) {
                GVariantBuilder none;
                g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
                GVariant *child = g_variant_new("(i@a{sv}@av)", item, menuItemProperties(item),
                                                g_variant_builder_end(&none));
                g_variant_builder_add(&children, "v", child);
            }
        }
        // The reply carries the current revision together with the layout.
        return g_variant_new("(u(i@a{sv}@av))", menuRevision, parent, menuItemProperties(parent),
                             g_variant_builder_end(&children));
    }

    void menuEvent(int item, std::string_view eventId)
    {
        // Only a click on an existing entry acts; hover, open and close events are ignored.
        if (eventId != "clicked" || item <= 0 || item > static_cast<int>(menu.size()))
            return;
        const TrayMenuEntry &entry = menu[item - 1];
        // Separators and disabled entries do nothing, even if a host sends a click for them.
        if (entry.id != 0 && entry.enabled && callbacks.menuItemChosen)
            callbacks.menuItemChosen(entry.id);
    }

    void registerWithWatcher()
    {
        // Sent asynchronously with the item's bus name as the argument. The reply reaches
        // onRegistered with this State, and the State's cancellable ends the call if the State
        // goes away first.
        g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, cancellable, &State::onRegistered, this);
    }

    static void onRegistered(GObject *source, GAsyncResult *result, gpointer data)
    {
        GError *raw = nullptr;
        GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
        ErrorPtr error(raw);
        if (reply)
            g_variant_unref(reply);
        // A cancelled call belongs to an item that is gone: its state must not be touched.
        if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
            return;
        if (error) {
            logError("RegisterStatusNotifierItem", error.get());
            return;
        }
        // Counted only after a successful reply.
        ++static_cast<State *>(data)->registrations;
    }

    static void onWatcherAppeared(GDBusConnection *, const gchar *, const gchar *, gpointer data)
    {
        auto *state = static_cast<State *>(data);
        // Registration is sent before the presence change is reported, so a watcherChanged handler
        // already sees a registration under way.
        state->registerWithWatcher();
        state->setWatcherPresent(true);
    }

    static void onWatcherVanished(GDBusConnection *, const gchar *, gpointer data)
    {
        static_cast<State *>(data)->setWatcherPresent(false);
    }

    void setWatcherPresent(bool present)
    {
        // watcherPresent starts true and create only continues when a watcher owns the name. The
        // first appearance, reported right after the watch starts, therefore calls no handler;
        // only real changes do.
        if (present == watcherPresent)
            return;
        watcherPresent = present;
        // An exception from the handler is logged here and never unwinds through GLib's C frames.
        try {
            if (callbacks.watcherChanged)
                callbacks.watcherChanged(present);
        } catch (const std::exception &e) {
            logError("watcher changed", e.what());
        }
    }

    static void onItemCall(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                           const gchar *method, GVariant *, GDBusMethodInvocation *invocation, gpointer data)
    {
        auto *state = static_cast<State *>(data);
        try {
            // Only Activate acts. ContextMenu, SecondaryActivate and Scroll get the same empty
            // reply and do nothing.
            if (std::string_view(method) == "Activate" && state->callbacks.activate)
                state->callbacks.activate();
        } catch (const std::exception &e) {
            logError("Activate", e.what());
        }
        // The reply is sent even after the handler has thrown, so the host's call never waits for
        // a timeout.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    static GVariant *onItemProperty(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                                    const gchar *name, GError **error, gpointer data)
    {
        GVariant *value = static_cast<State *>(data)->itemProperty(name);
        if (!value)
            g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
        return value;
    }

    static void onMenuCall(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                           const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation,
                           gpointer data)
    {
        auto *state = static_cast<State *>(data);
        const std::string_view name(method);
        try {
            if (name == "GetLayout") {
                gint32 parent = 0;
                gint32 depth = 0;
                // The recursion depth and the property filter are read but ignored: the full flat
                // layout is always sent.
                g_variant_get(parameters, "(ii^a&s)", &parent, &depth, nullptr);
                g_dbus_method_invocation_return_value(invocation, state->menuLayout(parent));
            } else if (name == "GetGroupProperties") {
                GVariantIter *ids = nullptr;
                g_variant_get(parameters, "(ai^a&s)", &ids, nullptr);
                GVariantBuilder builder;
                g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
                gint32 item = 0;
                // Ids that match no entry get an empty property dictionary instead of an error.
                while (g_variant_iter_loop(ids, "i", &item))
                    g_variant_builder_add(&builder, "(i@a{sv})", item, state->menuItemProperties(item));
                g_variant_iter_free(ids);
                g_dbus_method_invocation_return_value(
                    invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
            } else if (name == "GetProperty") {
                gint32 item = 0;
                const gchar *property = nullptr;
                g_variant_get(parameters, "(i&s)", &item, &property);
                GVariant *properties = state->menuItemProperties(item);
                GVariant *value = g_variant_lookup_value(properties, property, nullptr);
                // The floating dictionary is sunk and then released, after the lookup has taken
                // its own reference to the value; that reference is released after the reply.
                g_variant_unref(g_variant_ref_sink(properties));
                if (value)
                    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
                else
                    g_dbus_method_invocation_return_dbus_error(invocation, "com.canonical.dbusmenu.Error",
                                                               "No such property");
                if (value)
                    g_variant_unref(value);
            } else if (name == "Event") {
                gint32 item = 0;
                const gchar *eventId = nullptr;
                g_variant_get(parameters, "(i&svu)", &item, &eventId, nullptr, nullptr);
                // The event name is copied because the reply can release parameters, which eventId
                // points into. Replying before menuEvent lets the host have its answer before the
                // chosen command runs.
                const std::string event = eventId;
                g_dbus_method_invocation_return_value(invocation, nullptr);
                state->menuEvent(item, event);
            } else if (name == "EventGroup") {
                GVariantIter *events = nullptr;
                g_variant_get(parameters, "(a(isvu))", &events);
                // Items and event names are copied while iterating, because the strings the loop
                // gives are valid only until the next step. The reply, with no failed ids, goes
                // out before any command runs.
                std::vector<std::pair<int, std::string>> chosen;
                gint32 item = 0;
                const gchar *eventId = nullptr;
                while (g_variant_iter_loop(events, "(i&svu)", &item, &eventId, nullptr, nullptr))
                    chosen.emplace_back(item, eventId);
                g_variant_iter_free(events);
                g_dbus_method_invocation_return_value(
                    invocation,
                    g_variant_new("(@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
                for (const auto &[each, event] : chosen)
                    state->menuEvent(each, event);
            } else if (name == "AboutToShow") {
                // Always false: the layout is answered whole and current, so nothing needs
                // refreshing before it shows.
                g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
            } else if (name == "AboutToShowGroup") {
                g_dbus_method_invocation_return_value(
                    invocation,
                    g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
            } else {
                // Any other method gets the standard unknown-method error.
                g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.UnknownMethod", "Unknown method");
            }
        } catch (const std::exception &e) {
            logError("menu", e.what());
        }
    }

    static GVariant *onMenuProperty(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                                    const gchar *name, GError **error, gpointer)
    {
        const std::string_view property(name);
        // Fixed values for the whole menu object; every item shares them.
        if (property == "Version")
            return g_variant_new_uint32(3);
        if (property == "TextDirection")
            return g_variant_new_string("ltr");
        if (property == "Status")
            return g_variant_new_string("normal");
        if (property == "IconThemePath")
            return g_variant_new_strv(nullptr, 0);
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
        return nullptr;
    }
};

std::unique_ptr<StatusNotifierItem> StatusNotifierItem::create(const std::string &id,
                                                               const std::string &title, Callbacks callbacks)
{
    // A quick check before any connection is tried, so that a system without a bus costs nothing.
    if (sessionBusAddress().empty())
        return nullptr;
    auto state = std::make_unique<State>();
    GError *raw = nullptr;
    std::string failure;
    // The handshake gets 2 seconds, and each synchronous bus call below has the same 2000 ms
    // timeout.
    state->connection = connectSessionBus(2000, failure);
    if (!state->connection) {
        logError("no session bus", failure.c_str());
        return nullptr;
    }
    // Only a watcher on the bus means a desktop that shows such items.
    GVariant *owner = g_dbus_connection_call_sync(
        state->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        2000, nullptr, &raw);
    if (!owner) {
        ErrorPtr error(raw);
        logError("NameHasOwner", error.get());
        return nullptr;
    }
    gboolean hasWatcher = FALSE;
    g_variant_get(owner, "(b)", &hasWatcher);
    g_variant_unref(owner);
    if (!hasWatcher)
        return nullptr;

    // Example: the second item made in process 4242 is named org.kde.StatusNotifierItem-4242-2.
    state->busName =
        "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++itemCounter);
    GVariant *requested = g_dbus_connection_call_sync(
        state->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", state->busName.c_str(), 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
    if (!requested) {
        ErrorPtr error(raw);
        logError("RequestName", error.get());
        return nullptr;
    }
    g_variant_unref(requested);

    state->id = id;
    state->title = title;
    state->callbacks = std::move(callbacks);
    state->cancellable = g_cancellable_new();
    state->itemInfo = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    state->menuInfo = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
    // Shared by every item; each registration passes its own State as user data.
    static const GDBusInterfaceVTable itemTable{&State::onItemCall, &State::onItemProperty, nullptr, {}};
    static const GDBusInterfaceVTable menuTable{&State::onMenuCall, &State::onMenuProperty, nullptr, {}};
    state->itemRegistration = g_dbus_connection_register_object(
        state->connection, kItemPath, state->itemInfo->interfaces[0], &itemTable, state.get(), nullptr, &raw);
    // Every early return drops the unique_ptr, and the State destructor undoes whatever steps were
    // already done.
    if (!state->itemRegistration) {
        ErrorPtr error(raw);
        logError("register item", error.get());
        return nullptr;
    }
    state->menuRegistration = g_dbus_connection_register_object(
        state->connection, kMenuPath, state->menuInfo->interfaces[0], &menuTable, state.get(), nullptr, &raw);
    if (!state->menuRegistration) {
        ErrorPtr error(raw);
        logError("register menu", error.get());
        return nullptr;
    }
    // Fires now for the watcher that is there, and again whenever a new one takes the name.
    state->watcherWatch = g_bus_watch_name_on_connection(
        state->connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, &State::onWatcherAppeared,
        &State::onWatcherVanished, state.get(), nullptr);
    // The constructor is private; create is the only way to make an item, so every item holds a
    // fully set-up State.
    return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(state)));
}

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<State> state) : state_(std::move(state))
{
}

StatusNotifierItem::~StatusNotifierItem() = default;

bool StatusNotifierItem::watcherPresent() const
{
    return state_->watcherPresent;
}

void StatusNotifierItem::setIcon(std::vector<TrayPixmap> pixmaps, std::string iconName)
{
    // Hosts read IconPixmap and IconName again after NewIcon.
    state_->pixmaps = std::move(pixmaps);
    state_->iconName = std::move(iconName);
    state_->emit(kItemPath, kItemInterface, "NewIcon");
}

void StatusNotifierItem::setToolTip(const std::string &text)
{
    // The text is passed through trayTooltip and stored, then NewToolTip asks hosts to read it
    // again.
    state_->toolTip = trayTooltip(text);
    state_->emit(kItemPath, kItemInterface, "NewToolTip");
}

void StatusNotifierItem::setVisible(bool visible)
{
    // An unchanged visibility sends no signal.
    if (state_->visible == visible)
        return;
    state_->visible = visible;
    state_->emit(kItemPath, kItemInterface, "NewStatus",
                 g_variant_new("(s)", visible ? "Active" : "Passive"));
}

void StatusNotifierItem::setMenu(std::vector<TrayMenuEntry> entries)
{
    state_->menu = std::move(entries);
    // On the first setMenu the revision goes from 1 to 2, and LayoutUpdated(2, 0) tells hosts the
    // root's layout has changed.
    ++state_->menuRevision;
    state_->emit(kMenuPath, kMenuInterface, "LayoutUpdated", g_variant_new("(ui)", state_->menuRevision, 0));
}

void StatusNotifierItem::remove()
{
    // Asynchronous with no callback; the State's cancellable stops it if the item is destroyed
    // first.
    g_dbus_connection_call(state_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ReleaseName",
                           g_variant_new("(s)", state_->busName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           2000, state_->cancellable, nullptr, nullptr);
}

bool StatusNotifierItem::add()
{
    // Sent after any release on the same connection, so the bus handles the two in order.
    GError *raw = nullptr;
    GVariant *requested = g_dbus_connection_call_sync(
        state_->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", state_->busName.c_str(), 4u /* do not queue */),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &raw);
    if (!requested) {
        ErrorPtr error(raw);
        logError("RequestName", error.get());
        return false;
    }
    guint32 answer = 0;
    g_variant_get(requested, "(u)", &answer);
    g_variant_unref(requested);
    // 1: now the owner; 4: was the owner already.
    if (answer != 1 && answer != 4)
        return false;
    // With the name owned again, the item registers with the watcher anew.
    state_->registerWithWatcher();
    return true;
}

const std::string &StatusNotifierItem::busName() const
{
    return state_->busName;
}

int StatusNotifierItem::registrations() const
{
    return state_->registrations;
}
