#include "ui/webkit_settings.h"

#include "ui/webkit_view.h"

#include <webkit2/webkit2.h>

bool disablePageScripts(wxWebView &view)
{
    WebKitWebView *webView = webKitViewOf(view);
    // Owned by the view: no reference to drop.
    WebKitSettings *settings = webView != nullptr ? webkit_web_view_get_settings(webView) : nullptr;
    if (settings == nullptr)
        return false;
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_html5_local_storage(settings, FALSE);
    return webkit_settings_get_enable_javascript_markup(settings) == FALSE;
}

bool setWebProxy(wxWebView &view, const std::optional<std::string> &proxyUri)
{
    WebKitWebView *webView = webKitViewOf(view);
    WebKitWebsiteDataManager *manager =
        webView != nullptr ? webkit_web_view_get_website_data_manager(webView) : nullptr;
    if (manager == nullptr)
        return false;
    if (!proxyUri) {
        webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                               nullptr);
        return true;
    }
    WebKitNetworkProxySettings *settings = webkit_network_proxy_settings_new(proxyUri->c_str(), nullptr);
    if (settings == nullptr)
        return false;
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           settings);
    webkit_network_proxy_settings_free(settings);
    return true;
}
