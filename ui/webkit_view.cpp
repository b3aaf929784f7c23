/*
 * Checks the GObject type of the native backend before casting it to a WebKit view; otherwise it
 * gives null.
 */
#include "ui/webkit_view.h"

#include <webkit2/webkit2.h>
#include <wx/webview.h>

WebKitWebView *webKitViewOf(wxWebView &view)
{
    auto *native = static_cast<GObject *>(view.GetNativeBackend());
    return native != nullptr && WEBKIT_IS_WEB_VIEW(native) ? WEBKIT_WEB_VIEW(native) : nullptr;
}
