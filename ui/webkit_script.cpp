#include "ui/webkit_script.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <wx/webview.h>

namespace {

struct WebKitScriptApi {
    // WebKitGTK 2.40 and later; the older call is kept by WebKit for the versions before.
    using Evaluate = void (*)(void *webView, const char *script, ssize_t length, const char *world,
                              const char *sourceUri, void *cancellable, void *callback, void *data);
    using Run = void (*)(void *webView, const char *script, void *cancellable, void *callback, void *data);

    Evaluate evaluate = reinterpret_cast<Evaluate>(dlsym(RTLD_DEFAULT, "webkit_web_view_evaluate_javascript"));
    Run run = reinterpret_cast<Run>(dlsym(RTLD_DEFAULT, "webkit_web_view_run_javascript"));
};

} // namespace

bool runScriptWithoutAnswer(wxWebView &view, const std::string &script)
{
#ifdef __WXGTK__
    static const WebKitScriptApi api;
    void *webView = view.GetNativeBackend();
    if (webView == nullptr)
        return false;
    if (api.evaluate != nullptr) {
        api.evaluate(webView, script.data(), static_cast<ssize_t>(script.size()), nullptr, nullptr, nullptr,
                     nullptr, nullptr);
        return true;
    }
    if (api.run != nullptr) {
        api.run(webView, script.c_str(), nullptr, nullptr, nullptr);
        return true;
    }
    return false;
#else
    (void)view;
    (void)script;
    return false;
#endif
}
