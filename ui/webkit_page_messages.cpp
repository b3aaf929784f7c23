/*
 * Connects a named WebKit script message handler to a C++ receiver for as long as a
 * WebKitPageMessages lives. The constructor registers the name and connects to the matching
 * detailed signal, with this object as the data. onScriptMessage turns string messages into UTF-8
 * text and calls receive(). The destructor disconnects, unregisters the name and drops the
 * reference the constructor took.
 */
#include "ui/webkit_page_messages.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace {

void onScriptMessage(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer data)
{
    JSCValue *value = webkit_javascript_result_get_js_value(result);
    // Only string values are passed on; any other message is dropped.
    if (value == nullptr || !jsc_value_is_string(value))
        return;
    // The converted text is freed with g_free when the function returns.
    const std::unique_ptr<char, decltype(&g_free)> text(jsc_value_to_string(value), g_free);
    if (text)
        static_cast<const WebKitPageMessages *>(data)->receive(text.get());
}

} // namespace

WebKitPageMessages::WebKitPageMessages(wxWebView &view, std::string name, Receiver receiver)
    : name_(std::move(name)), receiver_(std::move(receiver))
{
    WebKitWebView *webView = webKitViewOf(view);
    if (webView == nullptr)
        return;
    WebKitUserContentManager *manager = webkit_web_view_get_user_content_manager(webView);
    // If registration fails, nothing is connected and signal_ stays 0, so active() is false and
    // the destructor does nothing.
    if (manager == nullptr ||
        !webkit_user_content_manager_register_script_message_handler(manager, name_.c_str()))
        return;
    // Held, so that the handler can be taken away whenever this ends.
    manager_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
    const std::string signal = "script-message-received::" + name_;
    signal_ = g_signal_connect(manager, signal.c_str(), G_CALLBACK(onScriptMessage), this);
}

WebKitPageMessages::~WebKitPageMessages()
{
    if (signal_ == 0)
        return;
    g_signal_handler_disconnect(manager_, signal_);
    webkit_user_content_manager_unregister_script_message_handler(manager_, name_.c_str());
    g_object_unref(manager_);
}
