#pragma once
// The WebKitGTK view behind a wxWebView (wx on GTK shows its web views with WebKitGTK), for the calls wx
// does not offer: ui/webkit_settings, ui/webkit_script and ui/webkit_navigation make them.

class wxWebView;
typedef struct _WebKitWebView WebKitWebView;

// The view's WebKit view; null when it has none (not created yet, or another engine).
WebKitWebView *webKitViewOf(wxWebView &view);
