/*
 * Finds the session bus address from the environment, or else from the per-user runtime socket. It
 * then connects to exactly that address, with a watchdog thread that cancels the synchronous
 * handshake once the deadline passes. Nothing here starts a bus.
 */
#include "foundation/zk/session_bus.h"

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

std::string sessionBusAddress()
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
        std::error_code error;
        // The error_code overload makes a failed check count as "no socket" instead of throwing.
        if (std::filesystem::exists(socket, error))
            return "unix:path=" + socket.string();
    }
    return {};
}

GDBusConnection *connectSessionBus(int deadlineMs, std::string &error)
{
    const std::string address = sessionBusAddress();
    if (address.empty()) {
        error = "no session bus";
        return nullptr;
    }
    // The handshake is synchronous; a watchdog cancels it when the bus does not answer in time.
    GCancellable *cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    // The thread waits up to deadlineMs for done. If the wait times out, it cancels, and the
    // handshake then fails. If the handshake ends first, done is set under the mutex and notified
    // before join, so the thread exits at once.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(deadlineMs), [&] { return done; }))
            g_cancellable_cancel(cancellable);
    });
    GError *raw = nullptr;
    // The message-bus flag makes the connection introduce itself to the bus, giving it a unique
    // name so that it can own names and receive calls.
    GDBusConnection *connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, &raw);
    {
        const std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_one();
    watchdog.join();
    g_object_unref(cancellable);
    if (!connection) {
        // The message is copied into the string before the GError is freed.
        error = raw ? raw->message : "unknown error";
        if (raw)
            g_error_free(raw);
    }
    return connection;
}
