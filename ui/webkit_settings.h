#pragma once
// Settings of the web engine behind a wxWebView that wx does not expose. On GTK the engine is WebKitGTK,
// whose settings object and GObject properties are looked up at run time, so the program needs no WebKit
// or GLib headers.

class wxWebView;

// Turns off the script markup of the pages the view shows (script elements and on* attributes are
// dropped while parsing) and the opening of windows by scripts; scripts that the program itself runs in
// the page still work. True when the engine confirms the change.
bool disablePageScripts(wxWebView &view);
