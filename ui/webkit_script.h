#pragma once
// Running the program's own scripts in a wxWebView's page without wx's round trip: on GTK the text goes to
// WebKitGTK as UTF-8, once, and the call returns at once. wx's RunScript copies a script into wide text,
// wraps it into a string for eval and waits for the answer, which for a script that carries a large piece
// of page (the headline page's items) costs more than the page itself.

#include <string>

class wxWebView;

// Sends the script to the page to be run after everything sent before it; its result is not wanted. False
// when the engine offers no such call (the caller then runs it through wx).
bool runScriptWithoutAnswer(wxWebView &view, const std::string &script);
