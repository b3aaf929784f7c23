// A Secret Service that never answers, as one waiting for an unlock or an "allow access?" prompt looks to
// its clients: it owns org.freedesktop.secrets on the session bus it is given and drops every method call
// addressed to it, so each request waits for a reply that never comes. Prints "ready" once it owns the
// name; runs until it is killed.
//
// Usage: silent_secret_service <bus address>
#include <gio/gio.h>

#include <cstdio>

namespace {

GDBusMessage *dropMethodCalls(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

void onNameAcquired(GDBusConnection *, const gchar *, gpointer)
{
    std::puts("ready");
    std::fflush(stdout);
}

void onNameLost(GDBusConnection *, const gchar *, gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop *>(loop));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: silent_secret_service <bus address>\n", stderr);
        return 2;
    }
    GError *error = nullptr;
    GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
        argv[1],
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "silent_secret_service: %s\n", error->message);
        g_error_free(error);
        return 1;
    }
    g_dbus_connection_add_filter(bus, dropMethodCalls, nullptr, nullptr);
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_bus_own_name_on_connection(bus, "org.freedesktop.secrets", G_BUS_NAME_OWNER_FLAGS_NONE, onNameAcquired,
                                 onNameLost, loop, nullptr);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_object_unref(bus);
    return 1;
}
