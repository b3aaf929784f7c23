/*
 * Serves a factory object on the session bus, or on a bus at a given address, under the updater's
 * well-known name. Callers of the same Unix user ask it to create empty objects and to release
 * them. Optional callbacks report how many objects are held and whether the name is owned. start
 * parses the interface description and connects asynchronously; once connected, the factory is
 * registered first and the name requested after. Each factory call first asks the bus daemon for
 * the caller's user. Objects are kept per caller's unique name, and a name watch drops them all
 * when the caller leaves. Every asynchronous reply carries a PendingCall whose cancellable the
 * state cancels on destruction, so late replies find no state.
 */
#include "updater/automation_server.h"

#include "updater/automation_registration.h"

#include <gio/gio.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace updater {
namespace {

// Created objects are registered below this path as /updater/Application/1, /2 and so on.
constexpr const char *kFactoryPath = "/updater/Application";
constexpr const char *kFactoryInterface = "updater.Application";
constexpr const char *kObjectInterface = "updater.Iupdater";
// How long the bus daemon may take to say who a caller is; a caller it never names is refused.
constexpr int kCallerCheckMs = 5000;

// Parsed once in start. The object interface has no members, so any call on a created object gets
// UnknownMethod.
constexpr const char *kIntrospection = R"(<node>
  <interface name="updater.Application">
    <method name="CreateInstance"><arg name="object" type="o" direction="out"/></method>
    <method name="Release"><arg name="object" type="o" direction="in"/></method>
  </interface>
  <interface name="updater.Iupdater"/>
</node>)";

} // namespace

// Kept behind a pointer so bus callbacks can carry it as their user data; it lives exactly as long
// as the AutomationServer that owns it.
struct AutomationServer::State {
    struct Client {
        // The watch that reports this client leaving the bus; it stays 0 until the client's first
        // object exists.
        guint watchId = 0;
        std::map<std::string, guint> objects; // object path -> registration id
    };

    Callbacks callbacks;
    // Passed to every asynchronous call the state starts and cancelled first by the destructor.
    GCancellable *cancellable = g_cancellable_new();
    GDBusNodeInfo *node = nullptr;
    GDBusConnection *connection = nullptr;
    guint ownerId = 0;
    guint factoryId = 0;
    bool owned = false;
    // Only ever incremented, so a released path is never handed out again within a run.
    unsigned nextObject = 1;
    std::map<std::string, Client> clients; // by the client's unique bus name

    ~State();

    // Sums objects over all clients: two clients holding 2 and 1 give 3.
    std::size_t held() const
    {
        std::size_t count = 0;
        for (const auto &[name, client] : clients)
            count += client.objects.size();
        return count;
    }

    void reportHeld()
    {
        if (!callbacks.heldChanged)
            return;
        // The callback runs inside dispatch from the C library, where an exception must not pass
        // through, so it is caught and only noted on stderr.
        try {
            callbacks.heldChanged(held());
        } catch (...) {
            std::fprintf(stderr, "updater: the automation object's holder report failed\n");
        }
    }

    void reportOwned(bool now)
    {
        // Set before the callback runs, so nameOwned() already agrees if the callback asks.
        owned = now;
        if (!callbacks.nameOwned)
            return;
        try {
            callbacks.nameOwned(now);
        } catch (...) {
            std::fprintf(stderr, "updater: the automation name's report failed\n");
        }
    }

    void connected(GDBusConnection *bus);
    void answer(GDBusMethodInvocation *invocation, const std::string &method, GVariant *parameters);
    std::string createInstance(const std::string &sender);
    bool release(const std::string &sender, const std::string &path);
    void forget(const std::string &sender);
};

namespace {

// What a reply from the bus comes back with: the state, unless the server ended (cancelled) meanwhile.
struct PendingCall {
    GCancellable *cancellable;
    AutomationServer::State *state;
    GDBusMethodInvocation *invocation = nullptr;
    std::string method;
    GVariant *parameters = nullptr;

    // Takes its own reference to the cancellable, released in the destructor, so live() can still
    // test it after the state has freed its own.
    PendingCall(AutomationServer::State *s)
        : cancellable(G_CANCELLABLE(g_object_ref(s->cancellable))), state(s)
    {
    }
    ~PendingCall()
    {
        if (parameters)
            g_variant_unref(parameters);
        if (invocation)
            g_object_unref(invocation);
        g_object_unref(cancellable);
    }
    // Returns null once cancelled. The state's destructor cancels first, so a reply arriving after
    // the server ended must not touch the state.
    AutomationServer::State *live() const
    {
        return g_cancellable_is_cancelled(cancellable) ? nullptr : state;
    }
};

// The connection a bus call made, handed to the server while it still waits for it; `what` names the
// failure for the error output.
void takeConnection(std::unique_ptr<PendingCall> pending, GDBusConnection *bus, GError *error,
                    const char *what)
{
    // The failure is printed and the name reported as not owned, but only while the server still
    // exists.
    if (bus == nullptr) {
        if (AutomationServer::State *state = pending->live()) {
            std::fprintf(stderr, "updater: %s: %s\n", what, error ? error->message : "unknown error");
            state->reportOwned(false);
        }
        g_clear_error(&error);
        return;
    }
    if (AutomationServer::State *state = pending->live())
        state->connected(bus);
    // connected takes its own reference, so the one from the finish call is dropped here either
    // way.
    g_object_unref(bus);
}

void onBusReached(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_finish(result, &error);
    takeConnection(std::unique_ptr<PendingCall>(static_cast<PendingCall *>(data)), bus, error,
                   "no session bus for the automation object");
}

void onAddressReached(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_finish(result, &error);
    takeConnection(std::unique_ptr<PendingCall>(static_cast<PendingCall *>(data)), bus, error,
                   "the bus for the automation object cannot be reached");
}

void onNameAcquired(GDBusConnection *, const gchar *, gpointer data)
{
    static_cast<AutomationServer::State *>(data)->reportOwned(true);
}

// Also called when the name could not be had at all: with DO_NOT_QUEUE the request fails rather
// than waits.
void onNameLost(GDBusConnection *, const gchar *, gpointer data)
{
    std::fprintf(stderr, "updater: the bus name %s is not ours\n", kAutomationBusName);
    static_cast<AutomationServer::State *>(data)->reportOwned(false);
}

void onClientVanished(GDBusConnection *, const gchar *name, gpointer data)
{
    static_cast<AutomationServer::State *>(data)->forget(name);
}

// There are four outcomes. An ending server gives Failed. No answer from the daemon within
// kCallerCheckMs, or an error, gives AccessDenied. Another user also gives AccessDenied. Otherwise
// the call is answered.
void onCallerKnown(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<PendingCall> pending(static_cast<PendingCall *>(data));
    GError *error = nullptr;
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    AutomationServer::State *state = pending->live();
    if (state == nullptr) {
        // Each return call consumes the invocation's reference, so the pointer is stolen from
        // pending, leaving its destructor nothing to release.
        g_dbus_method_invocation_return_dbus_error(g_steal_pointer(&pending->invocation),
                                                   "org.freedesktop.DBus.Error.Failed",
                                                   "The updater is ending.");
    } else if (reply == nullptr) {
        g_dbus_method_invocation_return_dbus_error(g_steal_pointer(&pending->invocation),
                                                   "org.freedesktop.DBus.Error.AccessDenied",
                                                   "The caller's user cannot be told.");
    } else {
        guint32 uid = 0;
        g_variant_get(reply, "(u)", &uid);
        if (uid != ::getuid())
            g_dbus_method_invocation_return_dbus_error(g_steal_pointer(&pending->invocation),
                                                       "org.freedesktop.DBus.Error.AccessDenied",
                                                       "Only the updater's own user may hold it.");
        else
            state->answer(g_steal_pointer(&pending->invocation), pending->method, pending->parameters);
    }
    // reply is null when the call failed; error is freed in either case.
    if (reply)
        g_variant_unref(reply);
    g_clear_error(&error);
}

// The invocation and parameters are referenced so they outlive this callback. The PendingCall is
// freed in onCallerKnown.
void onFactoryCall(GDBusConnection *connection, const gchar *sender, const gchar *, const gchar *,
                   const gchar *method, GVariant *parameters, GDBusMethodInvocation *invocation,
                   gpointer data)
{
    auto *state = static_cast<AutomationServer::State *>(data);
    if (sender == nullptr) {
        // A peer-to-peer connection names nobody: no caller to check.
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.AccessDenied",
                                                   "The caller cannot be told.");
        return;
    }
    auto *pending = new PendingCall(state);
    pending->invocation = G_DBUS_METHOD_INVOCATION(g_object_ref(invocation));
    pending->method = method;
    pending->parameters = g_variant_ref(parameters);
    // Asks the bus daemon for the sender's Unix user id. The question is cancelled with the state
    // and fails after kCallerCheckMs without a reply.
    g_dbus_connection_call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetConnectionUnixUser", g_variant_new("(s)", sender),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallerCheckMs, state->cancellable,
                           onCallerKnown, pending);
}

// The object a client holds has no members: nothing to call.
void onObjectCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method,
                  GVariant *, GDBusMethodInvocation *invocation, gpointer)
{
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method);
}

// Only method calls are handled; there are no property getters or setters.
const GDBusInterfaceVTable kFactoryVTable = {onFactoryCall, nullptr, nullptr, {}};
const GDBusInterfaceVTable kObjectVTable = {onObjectCall, nullptr, nullptr, {}};

} // namespace

// Cancels first, so replies still in flight find no state. Then it gives up the name, unregisters
// every client's objects and watch and the factory, and flushes queued messages before dropping
// the connection.
AutomationServer::State::~State()
{
    g_cancellable_cancel(cancellable);
    if (ownerId != 0)
        g_bus_unown_name(ownerId);
    for (auto &[name, client] : clients) {
        for (auto &[path, id] : client.objects)
            g_dbus_connection_unregister_object(connection, id);
        g_bus_unwatch_name(client.watchId);
    }
    if (factoryId != 0)
        g_dbus_connection_unregister_object(connection, factoryId);
    if (connection != nullptr) {
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    if (node != nullptr)
        g_dbus_node_info_unref(node);
    g_object_unref(cancellable);
}

void AutomationServer::State::connected(GDBusConnection *bus)
{
    connection = G_DBUS_CONNECTION(g_object_ref(bus));
    // Otherwise GLib would end the whole process when this bus connection closes.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    GError *error = nullptr;
    // The factory is registered before the name is requested, so it is already there when a client
    // first sees the name.
    factoryId = g_dbus_connection_register_object(connection, kFactoryPath,
                                                  g_dbus_node_info_lookup_interface(node, kFactoryInterface),
                                                  &kFactoryVTable, this, nullptr, &error);
    // Without the factory the name is never requested, and the name is reported as not owned.
    if (factoryId == 0) {
        std::fprintf(stderr, "updater: the automation object cannot be put on the bus: %s\n",
                     error ? error->message : "unknown error");
        g_clear_error(&error);
        reportOwned(false);
        return;
    }
    ownerId =
        g_bus_own_name_on_connection(connection, kAutomationBusName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     onNameAcquired, onNameLost, this, nullptr);
}

void AutomationServer::State::answer(GDBusMethodInvocation *invocation, const std::string &method,
                                     GVariant *parameters)
{
    const std::string sender = g_dbus_method_invocation_get_sender(invocation);
    if (method == "CreateInstance") {
        const std::string path = createInstance(sender);
        if (path.empty())
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed",
                                                       "No object could be made.");
        else
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
        return;
    }
    if (method == "Release") {
        const gchar *path = nullptr;
        // &o borrows the string from parameters, which pending keeps alive until after answer
        // returns.
        g_variant_get(parameters, "(&o)", &path);
        if (release(sender, path))
            g_dbus_method_invocation_return_value(invocation, nullptr);
        else
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                       "The caller holds no such object.");
        return;
    }
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                               method.c_str());
}

std::string AutomationServer::State::createInstance(const std::string &sender)
{
    std::string path = kFactoryPath;
    // The counter advances even when registration fails, so numbers are never repeated.
    path.append("/").append(std::to_string(nextObject++));
    GError *error = nullptr;
    const guint id = g_dbus_connection_register_object(
        connection, path.c_str(), g_dbus_node_info_lookup_interface(node, kObjectInterface), &kObjectVTable,
        nullptr, nullptr, &error);
    if (id == 0) {
        std::fprintf(stderr, "updater: %s\n", error ? error->message : "no object");
        g_clear_error(&error);
        return {};
    }
    // The client's entry is made only after the object registered, and removed with its last
    // object in release and forget. So clients only ever holds callers with objects.
    Client &client = clients[sender];
    client.objects.emplace(path, id);
    // One watch per client, however many objects it holds.
    if (client.watchId == 0) {
        // Called at once when the client has already left the bus: then the object is let go again.
        client.watchId =
            g_bus_watch_name_on_connection(connection, sender.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
                                           onClientVanished, this, nullptr);
    }
    reportHeld();
    return path;
}

bool AutomationServer::State::release(const std::string &sender, const std::string &path)
{
    const auto client = clients.find(sender);
    if (client == clients.end())
        return false;
    const auto object = client->second.objects.find(path);
    if (object == client->second.objects.end())
        return false;
    // Only the sender that created a path may release it; anyone else's path returns false, which
    // answer turns into InvalidArgs.
    g_dbus_connection_unregister_object(connection, object->second);
    client->second.objects.erase(object);
    if (client->second.objects.empty()) {
        g_bus_unwatch_name(client->second.watchId);
        clients.erase(client);
    }
    reportHeld();
    return true;
}

// Called by the name watch when a client leaves the bus. It drops every object the client held in
// one step and reports the new count once.
void AutomationServer::State::forget(const std::string &sender)
{
    const auto client = clients.find(sender);
    if (client == clients.end())
        return;
    for (auto &[path, id] : client->second.objects)
        g_dbus_connection_unregister_object(connection, id);
    g_bus_unwatch_name(client->second.watchId);
    clients.erase(client);
    reportHeld();
}

// Returns null only when the interface description does not parse. The connection arrives later,
// and its failure is reported through nameOwned(false).
std::unique_ptr<AutomationServer> AutomationServer::start(Callbacks callbacks, const std::string &busAddress)
{
    auto state = std::make_unique<State>();
    state->callbacks = std::move(callbacks);
    GError *error = nullptr;
    state->node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
    if (state->node == nullptr) {
        std::fprintf(stderr, "updater: %s\n", error ? error->message : "bad interface description");
        g_clear_error(&error);
        return nullptr;
    }
    // An empty address means the session bus. Otherwise it connects as a client to a message bus
    // at that address, authenticating first. The new PendingCall is owned by the callback, which
    // wraps it in a unique_ptr.
    if (busAddress.empty())
        g_bus_get(G_BUS_TYPE_SESSION, state->cancellable, onBusReached, new PendingCall(state.get()));
    else
        g_dbus_connection_new_for_address(
            busAddress.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, state->cancellable, onAddressReached, new PendingCall(state.get()));
    // Moving the unique_ptr keeps the State at the same address, which the pending call and all
    // later callbacks hold.
    return std::unique_ptr<AutomationServer>(new AutomationServer(std::move(state)));
}

AutomationServer::AutomationServer(std::unique_ptr<State> state) : state_(std::move(state))
{
}

AutomationServer::~AutomationServer() = default;

std::size_t AutomationServer::held() const
{
    return state_->held();
}

bool AutomationServer::nameOwned() const
{
    return state_->owned;
}

} // namespace updater
