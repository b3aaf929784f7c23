#pragma once
// Messages the program's own scripts in a page send back to the program: a named script message handler
// of the view's WebKit content manager (window.webkit.messageHandlers.<name>.postMessage(text) in the
// page). Only scripts reach it, and the page's own script markup is off in the views that use it, so what
// arrives was sent by a script the program ran; its text is still checked by the receiver.
#include "ui/webkit_view.h"

typedef struct _WebKitUserContentManager WebKitUserContentManager;

#include <functional>
#include <string>

class WebKitPageMessages {
public:
    using Receiver = std::function<void(const std::string &text)>;

    // Registers the handler; the receiver is called on the user-interface thread, inside the engine's
    // callback, with each message's text.
    WebKitPageMessages(wxWebView &view, std::string name, Receiver receiver);
    ~WebKitPageMessages();
    WebKitPageMessages(const WebKitPageMessages &) = delete;
    WebKitPageMessages &operator=(const WebKitPageMessages &) = delete;

    // Whether the handler is in place (false without a WebKit view).
    bool active() const { return signal_ != 0; }
    const std::string &name() const { return name_; }

    // Called by the engine's signal.
    void receive(const std::string &text) const { receiver_(text); }

private:
    WebKitUserContentManager *manager_ = nullptr;
    std::string name_;
    Receiver receiver_;
    unsigned long signal_ = 0;
};
