/*
 * Keeps one key in the Secret Service through libsecret, as the single item matched by the
 * "purpose" attribute under a fixed schema. Lookup, store and clear each return at once when no
 * session bus address is set; otherwise they build a BoundedCall, start the libsecret request with
 * its cancellable and onFinished, block in wait() on the call's private context, and get the
 * answer through the matching finish function. A timeout source on that context cancels the
 * request when the deadline passes. Each BoundedCall raises a process-wide counter.
 */
#include "platform/secret_service_key.h"

#include <atomic>
#include <cstdlib>
#include <libsecret/secret.h>

namespace zandrel::platform {

namespace {

const SecretSchema *keySchema()
{
    // Static, so the pointer handed to libsecret stays valid for every call; the entry with a null
    // name ends the attribute list.
    static const SecretSchema schema = {
        "org.example.zandrel.SecretKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char *kPurpose = "stored passwords";

std::atomic<std::uint64_t> &questions()
{
    // Allocated and never deleted, so no destructor runs for it at exit.
    static std::atomic<std::uint64_t> *count = new std::atomic<std::uint64_t>(0);
    return *count;
}

bool hasSessionBus()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // An unset and an empty address both mean no bus, so no BoundedCall is made and nothing is
    // counted.
    return address != nullptr && *address != '\0';
}

// One asynchronous libsecret call run to its end on a main context of this thread's own, cancelled when
// the deadline passes first. The context is pushed as the thread's default, so libsecret's and GDBus's
// replies are dispatched here and nowhere else (the window's loop is never touched).
class BoundedCall {
public:
    explicit BoundedCall(std::chrono::milliseconds deadline)
        : context_(g_main_context_new()), cancellable_(g_cancellable_new())
    {
        // Counted here, so every call that passed the bus check counts once, whatever it answers.
        questions().fetch_add(1, std::memory_order_relaxed);
        // Pushed before the request starts, so libsecret attaches its replies to this context.
        g_main_context_push_thread_default(context_);
        timeout_ = g_timeout_source_new(static_cast<guint>(deadline.count()));
        g_source_set_callback(timeout_, &BoundedCall::onDeadline, this, nullptr);
        g_source_attach(timeout_, context_);
    }
    ~BoundedCall()
    {
        // The timer goes before the drain below, so onDeadline cannot run while the object is torn
        // down.
        g_source_destroy(timeout_);
        g_source_unref(timeout_);
        // Whatever the cancelled request still delivers is dispatched before the context goes.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
        g_object_unref(cancellable_);
        if (error_ != nullptr)
            g_error_free(error_);
    }
    BoundedCall(const BoundedCall &) = delete;
    BoundedCall &operator=(const BoundedCall &) = delete;

    GCancellable *cancellable() const { return cancellable_; }
    static void onFinished(GObject *, GAsyncResult *result, gpointer self)
    {
        auto *call = static_cast<BoundedCall *>(self);
        // Takes a reference of its own, which finish() releases.
        call->result_ = G_ASYNC_RESULT(g_object_ref(result));
        call->finished_ = true;
    }
    // Runs the context until the call finished (cancelled or not); the result is then kept for finish().
    void wait()
    {
        // A cancelled request still completes through onFinished, so this loop ends at the latest
        // shortly after the deadline.
        while (!finished_)
            g_main_context_iteration(context_, TRUE);
    }
    template <typename Finish> auto finish(Finish finishCall)
    {
        auto value = finishCall(result_, &error_);
        g_object_unref(result_);
        result_ = nullptr;
        return value;
    }
    bool failed() const { return error_ != nullptr; }
    bool timedOut() const { return timedOut_; }

private:
    static gboolean onDeadline(gpointer self)
    {
        auto *call = static_cast<BoundedCall *>(self);
        call->timedOut_ = true;
        g_cancellable_cancel(call->cancellable_);
        return G_SOURCE_REMOVE;
    }

    GMainContext *context_;
    GCancellable *cancellable_;
    GSource *timeout_ = nullptr;
    GAsyncResult *result_ = nullptr;
    GError *error_ = nullptr;
    bool finished_ = false;
    bool timedOut_ = false;
};

} // namespace

KeyringAnswer lookupKeyringKey(std::string &encodedKey, std::chrono::milliseconds deadline)
{
    if (!hasSessionBus())
        return KeyringAnswer::Unavailable;
    BoundedCall call(deadline);
    secret_password_lookup(keySchema(), call.cancellable(), &BoundedCall::onFinished, &call, "purpose",
                           kPurpose, nullptr);
    call.wait();
    gchar *found = call.finish(secret_password_lookup_finish);
    // Checked before failed(): cancelling sets an error too. An answer that arrived despite the
    // timer still counts as Found.
    if (call.timedOut() && found == nullptr)
        return KeyringAnswer::TimedOut;
    if (call.failed())
        return KeyringAnswer::Unavailable;
    // No value and no error: the service answered and holds no item.
    if (found == nullptr)
        return KeyringAnswer::Missing;
    encodedKey = found;
    // The text is copied into encodedKey before libsecret's buffer is freed.
    secret_password_free(found);
    return KeyringAnswer::Found;
}

bool storeKeyringKey(const std::string &encodedKey, std::chrono::milliseconds deadline)
{
    if (!hasSessionBus())
        return false;
    BoundedCall call(deadline);
    secret_password_store(keySchema(), SECRET_COLLECTION_DEFAULT, "Zandrel: key of stored passwords",
                          encodedKey.c_str(), call.cancellable(), &BoundedCall::onFinished, &call, "purpose",
                          kPurpose, nullptr);
    call.wait();
    // TRUE only when the service stored it; a cancelled or refused store gives false.
    return call.finish(secret_password_store_finish) == TRUE;
}

bool clearKeyringKey(std::chrono::milliseconds deadline)
{
    if (!hasSessionBus())
        return false;
    BoundedCall call(deadline);
    secret_password_clear(keySchema(), call.cancellable(), &BoundedCall::onFinished, &call, "purpose",
                          kPurpose, nullptr);
    call.wait();
    // FALSE also when no item matched, so false means none was removed.
    return call.finish(secret_password_clear_finish) == TRUE;
}

std::uint64_t keyringQuestionCount()
{
    return questions().load(std::memory_order_relaxed);
}

} // namespace zandrel::platform
