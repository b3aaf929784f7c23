/*
 * Reaches past wx to the WebKitGTK view's settings and website data manager. Through them it turns
 * off page script markup and smooth scrolling and sets the network proxy. It also puts the
 * engine's data and cache folders under the program's own by renaming the program for a while.
 * Each call returns false or does nothing when the view has no WebKit view.
 */
#include "ui/webkit_settings.h"

#include "ui/webkit_view.h"

#include "platform/xdg_paths.h"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>
#include <system_error>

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
    // Read back so the caller learns whether the engine really took the change.
    return webkit_settings_get_enable_javascript_markup(settings) == FALSE;
}

void scrollWithoutGliding(wxWebView &view)
{
    WebKitWebView *webView = webKitViewOf(view);
    WebKitSettings *settings = webView != nullptr ? webkit_web_view_get_settings(webView) : nullptr;
    if (settings != nullptr)
        webkit_settings_set_enable_smooth_scrolling(settings, FALSE);
}

bool setWebProxy(wxWebView &view, const std::optional<std::string> &proxyUri)
{
    WebKitWebView *webView = webKitViewOf(view);
    WebKitWebsiteDataManager *manager =
        webView != nullptr ? webkit_web_view_get_website_data_manager(webView) : nullptr;
    if (manager == nullptr)
        return false;
    // With no address, WebKit's default mode is used, which follows the system's proxy settings.
    if (!proxyUri) {
        webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_DEFAULT,
                                                               nullptr);
        return true;
    }
    WebKitNetworkProxySettings *settings = webkit_network_proxy_settings_new(proxyUri->c_str(), nullptr);
    // When no settings object is made, the session is left as it was.
    if (settings == nullptr)
        return false;
    webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           settings);
    webkit_network_proxy_settings_free(settings);
    return true;
}

WebEngineFolderScope::WebEngineFolderScope()
{
    namespace fs = std::filesystem;
    // Only the first scope in the process does anything. Later ones leave the name and the folders
    // alone, and their destructors restore nothing because programName_ stays unset.
    static bool placed = false;
    if (placed)
        return;
    placed = true;
    const std::string folder = std::string(zandrel::platform::kApplicationFolderName) + "/webkit";
    for (const char *base : {g_get_user_data_dir(), g_get_user_cache_dir()}) {
        // Folders made here are the user's alone; one that exists keeps its mode.
        const fs::path path = fs::path(base) / folder;
        // The parent is made first, so it also gets owner-only mode when it is new. With the data
        // dir as base, base/<application folder> and then base/<application folder>/webkit are
        // made.
        for (const fs::path &made : {path.parent_path(), path}) {
            std::error_code error;
            // create_directories is true only when it made the folder, so an existing folder keeps
            // its mode; errors are ignored.
            if (fs::create_directories(made, error))
                fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace, error);
        }
    }
    const char *name = g_get_prgname();
    // An unset name is stored as empty, so the destructor can put back null.
    programName_ = name != nullptr ? name : "";
    // The engine names its folders after the program, so with this name they land inside the
    // program's own folder.
    g_set_prgname(folder.c_str());
}

WebEngineFolderScope::~WebEngineFolderScope()
{
    if (programName_)
        g_set_prgname(programName_->empty() ? nullptr : programName_->c_str());
}
