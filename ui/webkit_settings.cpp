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

// The calls that set the network session's proxy (WebKitGTK 2.32 and later).
struct WebKitProxyApi {
    using DataManagerOf = void *(*)(void *webView);
    using NewSettings = void *(*)(const char *defaultProxyUri, const char *const *ignoreHosts);
    using FreeSettings = void (*)(void *settings);
    using SetProxy = void (*)(void *manager, int mode, void *settings);

    DataManagerOf dataManagerOf =
        reinterpret_cast<DataManagerOf>(dlsym(RTLD_DEFAULT, "webkit_web_view_get_website_data_manager"));
    NewSettings newSettings =
        reinterpret_cast<NewSettings>(dlsym(RTLD_DEFAULT, "webkit_network_proxy_settings_new"));
    FreeSettings freeSettings =
        reinterpret_cast<FreeSettings>(dlsym(RTLD_DEFAULT, "webkit_network_proxy_settings_free"));
    SetProxy setProxy = reinterpret_cast<SetProxy>(
        dlsym(RTLD_DEFAULT, "webkit_website_data_manager_set_network_proxy_settings"));

    bool ok() const { return dataManagerOf && newSettings && freeSettings && setProxy; }
};

// WebKitNetworkProxyMode
constexpr int kProxyModeDefault = 0;
constexpr int kProxyModeCustom = 2;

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

bool setWebProxy(wxWebView &view, const std::optional<std::string> &proxyUri)
{
#ifdef __WXGTK__
    static const WebKitProxyApi api;
    void *webView = view.GetNativeBackend();
    if (!api.ok() || webView == nullptr)
        return false;
    void *manager = api.dataManagerOf(webView);
    if (manager == nullptr)
        return false;
    if (!proxyUri) {
        api.setProxy(manager, kProxyModeDefault, nullptr);
        return true;
    }
    void *settings = api.newSettings(proxyUri->c_str(), nullptr);
    if (settings == nullptr)
        return false;
    api.setProxy(manager, kProxyModeCustom, settings);
    api.freeSettings(settings);
    return true;
#else
    (void)view;
    (void)proxyUri;
    return false;
#endif
}
