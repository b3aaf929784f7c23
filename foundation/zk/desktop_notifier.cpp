/*
 * Shows tray balloons as notifications of the session bus's notification service through GDBus.
 * DesktopNotifier holds a shared State with the bus connection, a cancellable and the last
 * notification id. show() first asks the service synchronously for its capabilities, connecting on
 * first use, then sends Notify without waiting and passes the last id so that the new notification
 * replaces the previous one. The reply reaches State in onSent only through a weak reference, so a
 * notifier destroyed meanwhile is not touched, and destroying State cancels the calls still
 * pending.
 */
#include "foundation/zk/desktop_notifier.h"

#include "foundation/log_file.h"
#include "foundation/tray_rules.h"
#include "foundation/zk/session_bus.h"

#include <gio/gio.h>

namespace {

// The same string serves as bus name and interface name, which is why both calls below pass it
// twice.
constexpr const char *kName = "org.freedesktop.Notifications";
constexpr const char *kPath = "/org/freedesktop/Notifications";
// How long the window's thread waits for the service to say what it reads; a service started on demand
// that takes longer counts as missing for this balloon.
constexpr int kAskDeadlineMs = 1000;
// How long a sent notification may take to be answered before its reply is given up.
constexpr int kSendDeadlineMs = 5000;

} // namespace

struct DesktopNotifier::State {
    std::string appName;
    GDBusConnection *connection = nullptr;
    GCancellable *cancellable = g_cancellable_new();
    unsigned lastId = 0;
    // The service was found missing and this was logged; cleared when it answers again.
    bool missingLogged = false;

    ~State()
    {
        // Cancelled before the unref so that pending Notify calls end with G_IO_ERROR_CANCELLED,
        // which onSent does not log.
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        if (connection)
            g_object_unref(connection);
    }

    void reportMissing(const std::string &why)
    {
        // Keeps the log to one line per outage: every later failure returns here until ask gets an
        // answer and clears the flag.
        if (missingLogged)
            return;
        missingLogged = true;
        if (LogFile *log = LogFile::instance())
            log->logError("No desktop notification service (%s): balloons are not shown", why);
    }

    // Whether the service is there; `markup` tells whether it reads markup in bodies.
    bool ask(bool &markup)
    {
        if (!connection) {
            std::string failure;
            connection = connectSessionBus(kAskDeadlineMs, failure);
            if (!connection) {
                reportMissing(failure);
                return false;
            }
        }
        GError *raw = nullptr;
        GVariant *reply = g_dbus_connection_call_sync(connection, kName, kPath, kName, "GetCapabilities",
                                                      nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE,
                                                      kAskDeadlineMs, nullptr, &raw);
        if (!reply) {
            reportMissing(raw ? raw->message : "no answer");
            if (raw)
                g_error_free(raw);
            return false;
        }
        // Cleared on any answer so that a later loss of the service is logged again.
        missingLogged = false;
        markup = false;
        GVariantIter *capabilities = nullptr;
        g_variant_get(reply, "(as)", &capabilities);
        const gchar *capability = nullptr;
        while (g_variant_iter_loop(capabilities, "&s", &capability))
            markup = markup || std::string_view(capability) == "body-markup";
        g_variant_iter_free(capabilities);
        g_variant_unref(reply);
        return true;
    }

    static void onSent(GObject *source, GAsyncResult *result, gpointer data)
    {
        // `data` is a weak reference: the notifier may be gone by now.
        auto *weak = static_cast<std::weak_ptr<State> *>(data);
        const std::shared_ptr<State> state = weak->lock();
        // Each Notify call allocates one weak_ptr and this callback runs once per call, so it is
        // deleted here whether or not the call worked.
        delete weak;
        GError *raw = nullptr;
        GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
        if (reply) {
            // The id is stored only while the notifier lives; the next show() passes it back so
            // that the service replaces that notification.
            if (state)
                g_variant_get(reply, "(u)", &state->lastId);
            g_variant_unref(reply);
            return;
        }
        // Cancelled calls are not logged; any other failure counts as the service missing, logged
        // once just as in ask.
        const bool cancelled = g_error_matches(raw, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (state && !cancelled)
            state->reportMissing(raw->message);
        g_error_free(raw);
    }
};

DesktopNotifier::DesktopNotifier(std::string appName) : state_(std::make_shared<State>())
{
    state_->appName = std::move(appName);
}

DesktopNotifier::~DesktopNotifier() = default;

bool DesktopNotifier::show(std::string_view text, std::string_view title, unsigned iconFlags,
                           unsigned seconds)
{
    bool markup = false;
    if (!state_->ask(markup))
        return false;
    const BalloonNotice notice = balloonNotice(text, title, iconFlags, seconds, markup);
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Arguments in order: sender name, the id to replace (0 before any reply, so a fresh
    // notification), icon, summary, body, no actions, no hints, and timeout in milliseconds.
    GVariant *parameters =
        g_variant_new("(susss@as@a{sv}i)", state_->appName.c_str(), state_->lastId, notice.iconName.c_str(),
                      notice.summary.c_str(), notice.body.c_str(), g_variant_builder_end(&actions),
                      g_variant_builder_end(&hints), notice.timeoutMs);
    g_dbus_connection_call(state_->connection, kName, kPath, kName, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kSendDeadlineMs,
                           state_->cancellable, &State::onSent, new std::weak_ptr<State>(state_));
    return true;
}

unsigned DesktopNotifier::lastId() const
{
    return state_->lastId;
}
