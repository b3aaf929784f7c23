/*
 * Hands the script to WebKitGTK with no callback, so no result is gathered and the call does not
 * wait.
 */
#include "ui/webkit_script.h"

#include "ui/webkit_view.h"

#include <webkit2/webkit2.h>

bool runScriptWithoutAnswer(wxWebView &view, const std::string &script)
{
    WebKitWebView *webView = webKitViewOf(view);
    if (webView == nullptr)
        return false;
#if WEBKIT_CHECK_VERSION(2, 40, 0)
    webkit_web_view_evaluate_javascript(webView, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
#else
    webkit_web_view_run_javascript(webView, script.c_str(), nullptr, nullptr, nullptr);
#endif
    return true;
}
