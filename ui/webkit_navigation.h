#pragma once
// Whether a navigation of a web view was started by the user. wx does not say on GTK (its navigation
// event carries no kind there), so this asks WebKit: an emission hook on the view's "decide-policy"
// signal, which runs before wx's handler, records for each address the view is about to load whether
// WebKit counts it as a user gesture (a click or a key press, not a script or a redirect).
#include "ui/webkit_view.h"

#include <map>
#include <optional>
#include <string>

class WebKitNavigationGestures {
public:
    explicit WebKitNavigationGestures(wxWebView &view);
    ~WebKitNavigationGestures();
    WebKitNavigationGestures(const WebKitNavigationGestures &) = delete;
    WebKitNavigationGestures &operator=(const WebKitNavigationGestures &) = delete;

    // Whether the hook is in place; without it, nothing is known.
    bool active() const { return active_; }
    // Whether the latest navigation to the address was a user gesture (taken: asked once); nothing when
    // WebKit was not asked about that address.
    std::optional<bool> take(const std::string &url);

    // Called by the hook.
    void record(const std::string &url, bool userGesture) { gestures_[url] = userGesture; }

private:
    WebKitWebView *webView_ = nullptr;
    bool active_ = false;
    std::map<std::string, bool> gestures_;
};
