/*
 * Records, for each watched WebKit view, whether each navigation it is asked to allow came from a
 * user gesture. A single process-wide emission hook on "decide-policy" is installed when the first
 * watcher is made. It looks the emitting view up in a shared map and, for navigation and
 * new-window decisions only, stores the address and its gesture flag in that view's
 * WebKitNavigationGestures. The owner then reads each entry once with take().
 */
#include "ui/webkit_navigation.h"

#include "ui/webkit_view.h"

#include <map>

#include <webkit2/webkit2.h>

namespace {

// The views being watched, by their WebKit view; the hook runs on the UI thread only, as they do.
std::map<WebKitWebView *, WebKitNavigationGestures *> &watched()
{
    static std::map<WebKitWebView *, WebKitNavigationGestures *> views;
    return views;
}

// Runs for every "decide-policy" emission of every web view: (view, decision, decision type).
gboolean onDecidePolicy(GSignalInvocationHint *, guint count, const GValue *params, gpointer)
{
    // With too few arguments there is nothing to read: the emission is ignored and the hook is
    // kept.
    if (count < 3)
        return TRUE;
    // Views without a watcher are ignored.
    const auto found = watched().find(static_cast<WebKitWebView *>(g_value_get_object(&params[0])));
    if (found == watched().end())
        return TRUE;
    const auto type = static_cast<WebKitPolicyDecisionType>(g_value_get_enum(&params[2]));
    // Response decisions are not navigations and carry no gesture flag.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return TRUE;
    auto *decision = static_cast<WebKitNavigationPolicyDecision *>(g_value_get_object(&params[1]));
    WebKitNavigationAction *action =
        decision != nullptr ? webkit_navigation_policy_decision_get_navigation_action(decision) : nullptr;
    WebKitURIRequest *request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
    const char *uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    if (uri != nullptr)
        found->second->record(uri, webkit_navigation_action_is_user_gesture(action) != FALSE);
    return TRUE; // keep the hook
}

bool installHook()
{
    // Tried once per process, even when it fails; every later watcher gets the same answer.
    static const bool installed = [] {
        const guint signal = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
        return signal != 0 && g_signal_add_emission_hook(signal, 0, onDecidePolicy, nullptr, nullptr) != 0;
    }();
    return installed;
}

} // namespace

WebKitNavigationGestures::WebKitNavigationGestures(wxWebView &view)
{
    WebKitWebView *webView = webKitViewOf(view);
    if (webView == nullptr || !installHook())
        return;
    webView_ = webView;
    // A second watcher for the same view replaces the first one in the map.
    watched()[webView_] = this;
    active_ = true;
}

WebKitNavigationGestures::~WebKitNavigationGestures()
{
    if (active_)
        watched().erase(webView_);
}

std::optional<bool> WebKitNavigationGestures::take(const std::string &url)
{
    const auto found = gestures_.find(url);
    if (found == gestures_.end())
        return std::nullopt;
    const bool gesture = found->second;
    // Erased so that each recorded navigation is answered only once.
    gestures_.erase(found);
    return gesture;
}
