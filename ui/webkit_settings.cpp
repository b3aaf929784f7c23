#include "ui/webkit_settings.h"

#include <dlfcn.h>

#include <wx/webview.h>

namespace {

// The GObject and WebKit calls, found in the process (the web view has loaded both already).
struct WebKitApi {
    using GetSet = void (*)(void *object, const char *firstProperty, ...);
    using GetSettings = void *(*)(void *webView);

    GetSet get = reinterpret_cast<GetSet>(dlsym(RTLD_DEFAULT, "g_object_get"));
    GetSet set = reinterpret_cast<GetSet>(dlsym(RTLD_DEFAULT, "g_object_set"));
    // Owned by the view: no reference to drop.
    GetSettings settingsOf =
        reinterpret_cast<GetSettings>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_settings"));

    bool ok() const { return get != nullptr && set != nullptr && settingsOf != nullptr; }
};

} // namespace

bool disablePageScripts(wxWebView &view)
{
#ifdef __WXGTK__
    static const WebKitApi api;
    void *webView = view.GetNativeBackend();
    if (!api.ok() || webView == nullptr)
        return false;
    void *settings = api.settingsOf(webView);
    if (settings == nullptr)
        return false;
    const int no = 0; // gboolean FALSE
    api.set(settings, "enable-javascript-markup", no, "javascript-can-open-windows-automatically", no,
            "enable-html5-local-storage", no, nullptr);
    int markup = 1;
    api.get(settings, "enable-javascript-markup", &markup, nullptr);
    return markup == 0;
#else
    (void)view;
    return false;
#endif
}
