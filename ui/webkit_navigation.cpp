#include "ui/webkit_navigation.h"

#include <cstdint>
#include <dlfcn.h>
#include <map>

#include <wx/webview.h>

namespace {

// GLib's GValue as laid out on every platform GLib supports: the type, then two 8-byte data words.
struct GValueLayout {
    std::size_t type;
    std::uint64_t data[2];
};
static_assert(sizeof(GValueLayout) == 24);

// WebKit's policy decision types that carry a navigation action.
constexpr int kNavigationAction = 0;
constexpr int kNewWindowAction = 1;

struct GLibWebKitApi {
    using HookFunc = int (*)(void *hint, unsigned count, const GValueLayout *params, void *data);
    using GetType = std::size_t (*)();
    using Lookup = unsigned (*)(const char *name, std::size_t type);
    using AddHook = unsigned long (*)(unsigned signal, unsigned detail, HookFunc hook, void *data, void *destroy);
    using ValueGetPointer = void *(*)(const GValueLayout *value);
    using ValueGetInt = int (*)(const GValueLayout *value);
    using Getter = void *(*)(void *object);
    using Flag = int (*)(void *object);
    using Text = const char *(*)(void *object);

    template <typename F> static F find(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name)); }

    GetType webViewType = find<GetType>("webkit_web_view_get_type");
    Lookup lookup = find<Lookup>("g_signal_lookup");
    AddHook addHook = find<AddHook>("g_signal_add_emission_hook");
    ValueGetPointer valueObject = find<ValueGetPointer>("g_value_get_object");
    ValueGetInt valueEnum = find<ValueGetInt>("g_value_get_enum");
    Getter actionOf = find<Getter>("webkit_navigation_policy_decision_get_navigation_action");
    Flag isUserGesture = find<Flag>("webkit_navigation_action_is_user_gesture");
    Getter requestOf = find<Getter>("webkit_navigation_action_get_request");
    Text uriOf = find<Text>("webkit_uri_request_get_uri");

    bool ok() const
    {
        return webViewType && lookup && addHook && valueObject && valueEnum && actionOf && isUserGesture &&
               requestOf && uriOf;
    }
};

const GLibWebKitApi &api()
{
    static const GLibWebKitApi instance;
    return instance;
}

// The views being watched, by their WebKit view; the hook runs on the UI thread only, as they do.
std::map<void *, WebKitNavigationGestures *> &watched()
{
    static std::map<void *, WebKitNavigationGestures *> views;
    return views;
}

int onDecidePolicy(void *, unsigned count, const GValueLayout *params, void *)
{
    if (count < 3)
        return 1;
    const GLibWebKitApi &glib = api();
    const auto found = watched().find(glib.valueObject(&params[0]));
    if (found == watched().end())
        return 1;
    const int type = glib.valueEnum(&params[2]);
    if (type != kNavigationAction && type != kNewWindowAction)
        return 1;
    void *action = glib.actionOf(glib.valueObject(&params[1]));
    void *request = action != nullptr ? glib.requestOf(action) : nullptr;
    const char *uri = request != nullptr ? glib.uriOf(request) : nullptr;
    if (uri != nullptr)
        found->second->record(uri, glib.isUserGesture(action) != 0);
    return 1; // keep the hook
}

bool installHook()
{
    static const bool installed = [] {
        const GLibWebKitApi &glib = api();
        if (!glib.ok())
            return false;
        const unsigned signal = glib.lookup("decide-policy", glib.webViewType());
        return signal != 0 && glib.addHook(signal, 0, onDecidePolicy, nullptr, nullptr) != 0;
    }();
    return installed;
}

} // namespace

WebKitNavigationGestures::WebKitNavigationGestures(wxWebView &view)
{
#ifdef __WXGTK__
    webView_ = view.GetNativeBackend();
    if (webView_ != nullptr && installHook()) {
        watched()[webView_] = this;
        active_ = true;
    }
#else
    (void)view;
#endif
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
    gestures_.erase(found);
    return gesture;
}
